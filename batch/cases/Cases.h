#pragma once
// The cases of a run: found in folders (searched recursively), given as
// single input files, or listed in a tab-separated case list (*.tsv).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace batch {

struct Case {
    std::wstring name;  // the input's path relative to its folder or list, for reports
    std::wstring input;
    std::wstring hist1;  // empty: none
    std::wstring hist2;
    std::wstring expected;  // the expected output's path (the file may not exist)
    // The result code the case must give: its list line's code column, else
    // the number in its code file, else the run's --code, else 0.
    std::optional<long> listCode;
    std::optional<long> fileCode;
    std::wstring codeFile;  // "<input name>.expected-code" beside the input
    std::wstring output;    // where the run writes the output
    std::wstring origin;    // for messages: the input's path, or "<list>, line N"
    // A raw text of an earlier run may lie beside the output; false where the
    // output folder was looked into and holds none (NoteEarlierRawTexts).
    bool rawLeft = true;
    size_t position = 0;  // its place among every case found, in path order
    // The folder of the argument that found it (a folder, a list's folder, a
    // single file's folder): its rules files lie from there down to the input's folder.
    std::wstring root;
    size_t rules = 0;  // the set of rules in force for it (RulesInForce::sets)
};

// "Run_out.xml" -> "Run_out.raw.txt": where an output that is not XML is kept as it came.
std::wstring RawOutputPath(const std::wstring& output);

// A file that is not an input of its own: an output or a companion.
bool IsCompanionFile(const std::wstring& fileName);

// Finds the cases of every argument (folder, .xml file or .tsv list), with
// histories looked up beside the inputs when `histories` is set. The result
// is in path order. Every line of a list is a case of its own; an input that
// two arguments reach (a folder and a file in it, by any of their names) is
// one case, and a folder reached twice is searched once. Outputs go
// beside the inputs, or under `outFolder` mirroring the inputs' relative
// paths (CheckWrittenFiles sees that none lands on a kept file); writes
// nothing. Throws platform::Exception for an argument that does
// not exist, or a folder, list or code file that cannot be read or holds no
// result code.
std::vector<Case> FindCases(const std::vector<std::wstring>& arguments, bool histories, const std::wstring& outFolder);

// The same cases with their outputs under `to` where they were under `from`,
// at the same place below it: engine B's outputs of --against beside A's.
std::vector<Case> WithOutputsMoved(std::vector<Case> cases, const std::wstring& from, const std::wstring& to);

// Makes the outputs' folders where they are missing (under --out). Throws
// platform::Exception for one that cannot be made.
void MakeOutputFolders(const std::vector<Case>& cases);

// "a\b.xml" from "C:\x\a\b.xml" and "C:\x"; the full path when it does not lie under it.
std::wstring RelativePath(const std::wstring& path, const std::wstring& folder);

// The absolute form of a path.
std::wstring FullPath(const std::wstring& path);

}  // namespace batch
