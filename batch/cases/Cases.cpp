/*
 * Turns the arguments of a run into its final list of cases, each with its input, companion files,
 * output path and expected code. FindCases drives it: a folder is searched, a .tsv list is read
 * line by line, and another file becomes one case. The cases are then sorted by input path, inputs
 * reached twice are dropped, and only after that are positions, outputs and code files filled in,
 * since a position is an index into the finished vector. The folder search also fills Listings and
 * Searched, which the later steps use to look up companions and to tell files apart.
 */
#include "batch/cases/Cases.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/TextFile.h"
#include "batch/cases/WholeNumber.h"
#include "harness/run/RunPaths.h"
#include "platform/base/Exception.h"
#include "platform/base/FileIdentity.h"
#include "platform/base/Files.h"
#include "platform/base/Handles.h"
#include "platform/base/LetterCase.h"

namespace batch {
namespace {

// Only `s` is lowered, so `suffix` must be given in lower case.
bool EndsWithNoCase(const std::wstring& s, const std::wstring& suffix) {
    return s.size() >= suffix.size() && platform::LowerCase(s.substr(s.size() - suffix.size())) == suffix;
}

bool IsFolder(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The slash is cut too: "C:\x\Run.xml" gives "C:\x", and a bare file name gives an empty folder,
// which Join accepts.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// "C:\x\Run.xml" -> "C:\x\Run" + suffix: the companion files of an input.
std::wstring Companion(const std::wstring& input, const wchar_t* suffix) {
    // Four characters are cut without looking at them, the length of ".xml", so the caller must
    // pass an input with an extension of that length.
    return input.substr(0, input.size() - 4) + suffix;
}

std::wstring Join(const std::wstring& folder, const std::wstring& relative) {
    if (folder.empty()) return relative;
    if (folder.back() == L'\\' || folder.back() == L'/') return folder + relative;
    return folder + L"\\" + relative;
}

std::wstring WithoutTrailingSlash(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    // The length limit of 3 keeps the slash of a drive root: "C:\" stays as it is, while "C:\x\"
    // becomes "C:\x".
    return path;
}

// The files of the searched folders. Under Wine, asking for a file that is not
// there reads its whole folder, so a lookup per case would grow with the
// folder's size; the companions of found inputs are looked up here instead.
class Listings {
public:
    void Add(const std::wstring& folder, const std::wstring& name) {
        // Folder and name are both lowered here and in HasFile; the two must fold alike or a
        // listed file would not be found.
        files_[platform::LowerCase(WithoutTrailingSlash(folder))].insert(platform::LowerCase(name));
    }

    // Whether `path` is a file, when its folder was searched.
    std::optional<bool> HasFile(const std::wstring& path) const {
        const auto folder = files_.find(platform::LowerCase(WithoutTrailingSlash(FolderOf(path))));
        // No value means "not searched, ask the disk", which differs from false, "searched and not
        // there". Callers must keep the two apart.
        if (folder == files_.end()) return std::nullopt;
        return folder->second.count(platform::LowerCase(FileNameOf(path))) != 0;
    }

    // Creates the entry even for a folder without files, so that HasFile answers false for it and
    // not "unknown".
    void AddFolder(const std::wstring& folder) { files_[platform::LowerCase(WithoutTrailingSlash(folder))]; }

private:
    std::unordered_map<std::wstring, std::unordered_set<std::wstring>> files_;
};

// The folders searched so far, by identity: a folder reached twice (named
// twice through two names, inside another one named, or through a link back
// up) is searched once.
struct Searched {
    platform::FolderIdentities identities;
    std::unordered_set<std::wstring> folders;

    bool First(const std::wstring& folder) { return folders.insert(identities.Folder(folder)).second; }
};

// A folder that cannot be read fails the search: its cases would go missing
// without a word.
void Search(const std::wstring& folder, std::vector<std::wstring>& inputs, Listings& listings, Searched& searched) {
    // Must come before the folder is read: it ends the recursion when a link leads back to a
    // folder already being searched.
    if (!searched.First(folder)) return;
    listings.AddFolder(folder);
    WIN32_FIND_DATAW data;
    const platform::UniqueFind find(FindFirstFileW(Join(folder, L"*").c_str(), &data));
    if (!find)
        throw platform::OSError(L"Cannot read the folder \"" + folder + L"\"", L"FindFirstFileW", GetLastError());
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = Join(folder, name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Search(path, inputs, listings, searched);
            continue;
        }
        // Every file is listed, not just the inputs, because code files and histories are looked
        // up here later. Subfolders are left out, so a folder with a companion's name does not
        // count as that file.
        listings.Add(folder, name);
        if (EndsWithNoCase(name, L".xml") && !IsCompanionFile(name)) inputs.push_back(path);
    } while (FindNextFileW(find.Get(), &data));
    // FindNextFileW returns false both at the end and on a failure; only the last error tells a
    // complete listing from a broken one.
    if (GetLastError() != ERROR_NO_MORE_FILES)
        throw platform::OSError(L"Cannot read the folder \"" + folder + L"\"", L"FindNextFileW", GetLastError());
}

// The folder of `file` and those above it, where they are missing.
void MakeFolderFor(const std::wstring& file) {
    const size_t slash = file.find_last_of(L'\\');
    // Ends the recursion at the drive: in "C:\Run.xml" the last slash is at index 2, so there is
    // no folder to make.
    if (slash == std::wstring::npos || slash < 3) return;
    const std::wstring folder = file.substr(0, slash);
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    MakeFolderFor(folder);
    // The folder may have appeared since the check above, made by another process; that counts as
    // success.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw platform::OSError(L"Cannot create the output folder \"" + folder + L"\"", L"CreateDirectoryW",
                                GetLastError());
}

Case CaseOf(const std::wstring& input, const std::wstring& root, bool histories) {
    Case c;
    c.input = input;
    // An origin equal to the input marks a found case. FindCases and DropInputsFoundTwice tell it
    // by this from a list line, whose origin is "<list>, line <n>".
    c.origin = input;
    // With the root "C:\t", the input "C:\t\a\Run.xml" is named "a\Run.xml"; a file given by
    // itself has no root and gets its bare file name.
    c.name = root.empty() ? FileNameOf(input) : RelativePath(input, root);
    c.root = root.empty() ? FolderOf(input) : root;
    if (histories) {
        c.hist1 = Companion(input, L".hist1.xml");
        c.hist2 = Companion(input, L".hist2.xml");
    }
    c.expected = Companion(input, L".expected.xml");
    return c;
}

std::vector<std::wstring> SplitTabs(const std::wstring& line) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    // Empty fields are kept, because a column's meaning is its position: "a", two tabs and "b"
    // give "a", "" and "b".
    for (;;) {
        const size_t tab = line.find(L'\t', start);
        fields.push_back(line.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
        if (tab == std::wstring::npos) break;
        start = tab + 1;
    }
    // The \r is what a CRLF line end leaves on the last field, as ReadList splits at \n alone.
    for (auto& f : fields) {
        while (!f.empty() && (f.back() == L' ' || f.back() == L'\r')) f.pop_back();
        while (!f.empty() && f.front() == L' ') f.erase(f.begin());
    }
    return fields;
}

bool IsAbsolute(const std::wstring& p) {
    return (p.size() >= 2 && p[1] == L':') || (p.size() >= 2 && p[0] == L'\\' && p[1] == L'\\');
}

std::wstring Resolve(const std::wstring& folder, const std::wstring& path) {
    // An empty field means no file; joined to the folder it would turn into the folder's own path.
    if (path.empty()) return path;
    return FullPath(IsAbsolute(path) ? path : Join(folder, path));
}

// Columns are input, history 1, history 2, expected file and result code. Relative paths count
// from the list's folder, and the first bad line throws, so no partial list is returned.
std::vector<Case> ReadList(const std::wstring& list, bool histories) {
    const std::wstring folder = FolderOf(list);
    const std::wstring text = platform::ReadUtf8File(list);
    std::vector<Case> cases;
    size_t start = 0, lineNumber = 0;
    // `<=` lets the last line count without a line break: there `end` is the text's size and
    // `start` goes one past it, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        // Moved on before the `continue` below, or a blank or # line would be read again forever.
        start = end + 1;
        ++lineNumber;
        const size_t first = line.find_first_not_of(L" \t\r");
        if (first == std::wstring::npos || line[first] == L'#') continue;
        const auto f = SplitTabs(line);
        // A line may stop early: columns it lacks read as empty.
        auto field = [&f](size_t i) { return i < f.size() ? f[i] : std::wstring(); };
        const std::wstring where = list + L", line " + std::to_wstring(lineNumber);
        if (field(0).empty()) throw platform::Exception(where + L": no input file");
        Case c;
        c.origin = where;
        c.root = folder;
        c.input = Resolve(folder, field(0));
        c.name = field(0);
        if (histories) {
            c.hist1 = Resolve(folder, field(1));
            c.hist2 = Resolve(folder, field(2));
        }
        c.expected = field(3).empty() ? Companion(c.input, L".expected.xml") : Resolve(folder, field(3));
        if (!field(4).empty()) {
            const WholeNumber code = ParseWholeNumber(field(4));
            if (code.outOfRange)
                throw platform::Exception(where + L": the result code \"" + field(4) + L"\" is out of range (" +
                                          WholeNumberRange() + L")");
            if (!code.value) throw platform::Exception(where + L": the result code \"" + field(4) + L"\" is no number");
            c.listCode = code.value;
        }
        // Only the input has to exist at this point; the histories and the expected file are not
        // asked for.
        if (!platform::FileExists(c.input)) throw platform::Exception(where + L": no file \"" + c.input + L"\"");
        cases.push_back(std::move(c));
    }
    return cases;
}

// The part of a case's name that may be repeated under an output folder.
std::wstring MirroredName(const std::wstring& name) {
    // Keeps the output below the output folder: "..\x\Run.xml" is reduced to "Run.xml". Two dots
    // inside a name, as in "a\b..c.xml", also cost it its folders.
    if (IsAbsolute(name) || name.find(L"..") != std::wstring::npos) return FileNameOf(name);
    return name;
}

bool PathLess(const Case& a, const Case& b) {
    return CompareStringOrdinal(a.input.c_str(), -1, b.input.c_str(), -1, TRUE) == CSTR_LESS_THAN;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// One input that two arguments reach (a folder and a file in it, by any of
// its names) is one case, the first in path order; list lines are never merged.
void DropInputsFoundTwice(std::vector<Case>& cases, platform::FolderIdentities& identities) {
    std::unordered_set<std::wstring> found;
    size_t kept = 0;
    for (Case& c : cases) {
        const bool listLine = !SamePath(c.origin, c.input);
        // A list line skips the insert as well, so it does not push out a found case with the same
        // input.
        if (!listLine && !found.insert(identities.Of(c.input)).second) continue;
        // While nothing has been dropped, `c` is already in its place, and moving it onto itself
        // could lose its contents.
        if (&cases[kept] != &c) cases[kept] = std::move(c);
        ++kept;
    }
    cases.resize(kept);
}

// The number in a case's code file, when it has one: one whole number,
// blanks and line breaks around it allowed.
std::optional<long> ReadCodeFile(const std::wstring& path) {
    // No file means no code, but a file that is there must hold a number: an empty one is not
    // taken for a missing one.
    if (!platform::FileExists(path)) return std::nullopt;
    const std::wstring text = platform::ReadUtf8File(path);
    const size_t first = text.find_first_not_of(L" \t\r\n");
    const size_t last = text.find_last_not_of(L" \t\r\n");
    // Blank text is handled apart because substr from npos would throw.
    const std::wstring number = first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
    const WholeNumber code = ParseWholeNumber(number);
    if (code.outOfRange)
        throw platform::Exception(L"The code file \"" + path + L"\" holds " + number +
                                  L", out of the range of a result code (" + WholeNumberRange() + L")");
    if (!code.value) throw platform::Exception(L"The code file \"" + path + L"\" holds no whole number");
    return code.value;
}

}  // namespace

std::wstring RawOutputPath(const std::wstring& output) {
    // Searching for dots and slashes together finds a dot only in the file's own name:
    // "C:\a.b\Run" stops at the slash and becomes "C:\a.b\Run.raw.txt", while "Run.xml" becomes
    // "Run.raw.txt".
    const size_t dot = output.find_last_of(L".\\/");
    const bool extension = dot != std::wstring::npos && output[dot] == L'.';
    return (extension ? output.substr(0, dot) : output) + L".raw.txt";
}

bool IsCompanionFile(const std::wstring& fileName) {
    // Without this a folder search would take earlier outputs and companions, such as
    // "Run.hist1.xml", for inputs.
    for (const wchar_t* suffix : {L"_out.xml", L".hist1.xml", L".hist2.xml", L".expected.xml"})
        if (EndsWithNoCase(fileName, suffix)) return true;
    return false;
}

std::wstring FullPath(const std::wstring& path) {
    // The first call returns the size with the closing null, the second the length without it,
    // hence the resize.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring out(size, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), size, &out[0], nullptr);
    out.resize(written);
    while (out.size() > 3 && (out.back() == L'\\' || out.back() == L'/')) out.pop_back();
    return out;
}

std::wstring RelativePath(const std::wstring& path, const std::wstring& folder) {
    std::wstring base = folder;
    // The closing slash keeps "C:\tests" from matching "C:\tests2\a.xml".
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    // A path not below the folder comes back unchanged, which WithOutputsMoved relies on.
    if (path.size() > base.size() && CompareStringOrdinal(path.c_str(), static_cast<int>(base.size()), base.c_str(),
                                                          static_cast<int>(base.size()), TRUE) == CSTR_EQUAL)
        return path.substr(base.size());
    return path;
}

std::vector<Case> FindCases(const std::vector<std::wstring>& arguments, bool histories, const std::wstring& outFolder) {
    std::vector<Case> cases;
    Listings listings;
    Searched searched;
    for (const std::wstring& argument : arguments) {
        const std::wstring path = FullPath(argument);
        // Asked first, so a folder whose name ends in .tsv is searched and not read as a list.
        if (IsFolder(path)) {
            std::vector<std::wstring> inputs;
            Search(path, inputs, listings, searched);
            for (const auto& input : inputs) cases.push_back(CaseOf(input, path, histories));
        } else if (EndsWithNoCase(path, L".tsv") && platform::FileExists(path)) {
            for (Case& c : ReadList(path, histories)) cases.push_back(std::move(c));
        } else if (platform::FileExists(path)) {
            cases.push_back(CaseOf(path, std::wstring(), histories));
        } else {
            throw platform::Exception(L"No such file or folder: " + argument);
        }
    }
    // Stable, so list lines naming the same input keep the order they were given in.
    std::stable_sort(cases.begin(), cases.end(), PathLess);
    DropInputsFoundTwice(cases, searched.identities);
    const std::wstring outRoot = outFolder.empty() ? std::wstring() : FullPath(outFolder);
    for (Case& c : cases) {
        c.position = static_cast<size_t>(&c - cases.data());
        // The name rule works on the name alone, so a mirrored output keeps
        // the input's folders.
        c.output =
            outFolder.empty() ? harness::OutputPath(c.input) : Join(outRoot, harness::OutputPath(MirroredName(c.name)));
        c.codeFile = Companion(c.input, L".expected-code");
        // A list line's files are asked for one by one; a found input's
        // companions are in its folder's listing.
        const bool listLine = !SamePath(c.origin, c.input);
        // Both true and "unknown" lead to ReadCodeFile, which checks the disk itself; only a
        // certain false saves the lookup.
        if (listLine || listings.HasFile(c.codeFile) != false) c.fileCode = ReadCodeFile(c.codeFile);
        // A history that the listing lacks is none: the worker need not ask again.
        for (std::wstring* history : {&c.hist1, &c.hist2})
            if (!listLine && !history->empty() && listings.HasFile(*history) == false) history->clear();
    }
    return cases;
}

std::vector<Case> WithOutputsMoved(std::vector<Case> cases, const std::wstring& from, const std::wstring& to) {
    for (Case& c : cases) {
        const std::wstring below = RelativePath(c.output, from);
        // From "C:\out" to "C:\new", "C:\out\a\x.xml" becomes "C:\new\a\x.xml"; outputs elsewhere
        // stay where they are.
        if (below != c.output) c.output = to + L"\\" + below;
    }
    return cases;
}

void MakeOutputFolders(const std::vector<Case>& cases) {
    // Each folder is looked at once, however many cases it holds.
    std::set<std::wstring> made;
    // The folder is lowered only as the key; MakeFolderFor gets the output file's path and creates
    // the folder with its own letter case.
    for (const Case& c : cases)
        if (made.insert(platform::LowerCase(FolderOf(c.output))).second) MakeFolderFor(c.output);
}

}  // namespace batch
