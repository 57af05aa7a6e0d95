/*
 * Keeps the names of the cases that did not pass in a text file and narrows a later run to them.
 * SaveFailedCases writes a first line that identifies the run, then one name a line; CasesToRerun
 * reads it back and refuses it unless that first line matches its own. Both build the line with
 * RunLine and the path with StateFilePath, so a change to either function makes existing files
 * unusable or unfound.
 */
#include "batch/RerunState.h"

#include <algorithm>

#include "batch/TextFile.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"

namespace batch {
namespace {

const wchar_t kFileName[] = L"RekenBatch.failed.txt";

std::wstring FolderOf(const std::wstring& path) {
    // Either kind of slash counts. A bare file name gives "." so that a file name can still be
    // appended.
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// The run's engine and its arguments as full paths, sorted: a run of the same
// folders named otherwise is the same run.
std::wstring RunLine(const Options& options) {
    std::vector<std::wstring> targets;
    for (const std::wstring& t : options.targets) targets.push_back(FullPath(t));
    std::sort(targets.begin(), targets.end());
    std::wstring line = L"# RekenBatch " + options.identity;
    // A tab cannot occur in a Windows file name, so paths with spaces stay apart.
    for (const std::wstring& t : targets) line += L"\t" + t;
    // A comparison's failures are not one engine's.
    if (!options.against.empty())
        line += L"\t--against\t" + (AgainstRegistered(options) ? options.against : FullPath(options.against));
    return line;
}

}  // namespace

std::wstring StateFilePath(const Options& options) {
    // The output folder wins when both options are given.
    if (!options.outFolder.empty()) return FullPath(options.outFolder) + L"\\" + kFileName;
    if (!options.junit.empty()) return FolderOf(FullPath(options.junit)) + L"\\" + kFileName;
    return std::wstring();
}

void SaveFailedCases(const Options& options, const std::vector<Case>& cases, const std::vector<CaseResult>& results) {
    if (StateFilePath(options).empty()) return;
    std::wstring text = RunLine(options) + L"\r\n";
    for (size_t i = 0; i < cases.size(); ++i)
        if (!results[i].finished || results[i].outcome != Outcome::Passed) text += cases[i].name + L"\r\n";
    SaveUtf8File(StateFilePath(options), text);
}

std::vector<Case> CasesToRerun(const Options& options, std::vector<Case> cases) {
    const std::wstring path = StateFilePath(options);
    if (path.empty())
        throw platform::Exception(L"--rerun-failed needs the --out folder or the --junit file of the run");
    if (!platform::FileExists(path))
        throw platform::Exception(L"--rerun-failed: no earlier run is known here (" + path + L")");
    const std::wstring text = ReadUtf8File(path);
    std::vector<std::wstring> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        // The last line may lack a line feed; its end is then the end of the text.
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    // The empty test guards the access to the first line.
    if (lines.empty() || lines[0] != RunLine(options))
        throw platform::Exception(L"--rerun-failed: the earlier run in " + path +
                                  L" was of another engine or other folders");
    const std::set<std::wstring> failed(lines.begin() + 1, lines.end());
    // Keeps the order of the given cases. A stored name that no longer matches a case is ignored,
    // and a case added since is not taken.
    cases.erase(std::remove_if(cases.begin(), cases.end(), [&failed](const Case& c) { return !failed.count(c.name); }),
                cases.end());
    return cases;
}

}  // namespace batch
