/*
 * Turns the verdicts of a run into a small tab-separated text and back, and works out from it
 * which cases a later run must take again. Saving goes lock, read and parse the earlier state,
 * merge, write; loading is a parse that throws where saving would start afresh. StateText and
 * ParseState must agree on the form, since each reads what the other defines. Engines and folders
 * are compared with letter case aside, but case names are compared exactly.
 */
#include "batch/cases/RerunState.h"

#include <windows.h>

#include <set>

#include "batch/cases/Cases.h"
#include "platform/base/TextFile.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Handles.h"
#include "platform/base/LetterCase.h"

namespace batch {
namespace {

// Part of the path StateFilePath gives, so another name here leaves the states of earlier runs
// unfound.
const wchar_t kFileName[] = L"RekenBatch.failed.txt";
// The first line; a file without it is of another form.
const wchar_t kFirstLine[] = L"RekenBatch rerun state 2";

// A bare file name gives ".", so that a file name can still be appended to the result.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// Takes both "\n" and "\r\n" ends. A line end at the very end of the text adds no empty last line:
// "a\r\nb\r\n" gives "a" and "b".
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Paths, ProgIDs and versions: letter case aside.
bool SameText(const std::wstring& a, const std::wstring& b) { return platform::LowerCase(a) == platform::LowerCase(b); }

}  // namespace

// Folders are left out here, so that ChooseRerun can report other engines and other folders apart.
bool SameOwnerEngines(const StateOwner& a, const StateOwner& b) {
    return SameText(a.engine, b.engine) && SameText(a.against, b.against);
}

std::wstring StateText(const RerunState& state) {
    std::wstring text = std::wstring(kFirstLine) + L"\r\nengine\t" + state.owner.engine + L"\r\n";
    // Left out with one engine; ParseState then leaves `against` empty, which compares equal to
    // such an owner again.
    if (!state.owner.against.empty()) text += L"against\t" + state.owner.against + L"\r\n";
    text += L"folders\t" + state.owner.folders + L"\r\n";
    // The map gives the entries in name order, so the same state always gives the same text.
    for (const auto& entry : state.passed) text += (entry.second ? L"pass\t" : L"fail\t") + entry.first + L"\r\n";
    return text;
}

std::optional<RerunState> ParseState(const std::wstring& text) {
    const std::vector<std::wstring> lines = SplitLines(text);
    // The first line must match exactly; a change to the form needs a new first line, or old files
    // would be read as new ones.
    if (lines.empty() || lines[0] != kFirstLine) return std::nullopt;
    RerunState state;
    bool engine = false, folders = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        if (line.empty()) continue;
        const size_t tab = line.find(L'\t');
        if (tab == std::wstring::npos) return std::nullopt;
        // Split at the first tab only, so a value may hold tabs itself.
        const std::wstring key = line.substr(0, tab), value = line.substr(tab + 1);
        if (key == L"pass" || key == L"fail") {
            // A name listed twice keeps its last entry.
            state.passed[value] = key == L"pass";
        } else if (key == L"engine") {
            state.owner.engine = value;
            engine = true;
        } else if (key == L"against") {
            state.owner.against = value;
        } else if (key == L"folders") {
            state.owner.folders = value;
            folders = true;
        } else {
            // An unknown key refuses the whole text rather than dropping a line that may matter.
            return std::nullopt;
        }
    }
    // `against` is not demanded, since a state of one engine has none.
    if (!engine || !folders) return std::nullopt;
    return state;
}

RerunState MergeState(const std::optional<RerunState>& earlier, const StateOwner& owner,
                      const std::vector<std::wstring>& found, const std::vector<CaseVerdict>& verdicts) {
    RerunState state;
    state.owner = owner;
    // Under another owner the earlier verdicts say nothing about these engines or folders, so the
    // new state starts with this run's verdicts alone.
    if (earlier && SameOwnerEngines(earlier->owner, owner) && SameText(earlier->owner.folders, owner.folders)) {
        const std::set<std::wstring> exists(found.begin(), found.end());
        for (const auto& entry : earlier->passed)
            if (exists.count(entry.first)) state.passed.insert(entry);
    }
    std::set<std::wstring> ran;
    for (const CaseVerdict& v : verdicts) {
        // The first verdict of a name overwrites the entry carried over; later ones can only lower
        // it. With an earlier fail and verdicts pass, pass the result is pass; with pass, fail,
        // pass it is fail.
        const bool first = ran.insert(v.name).second;
        bool& passed = state.passed[v.name];
        passed = first ? v.passed : passed && v.passed;
    }
    return state;
}

RerunChoice ChooseRerun(const RerunState& state, const StateOwner& owner, const std::vector<std::wstring>& found,
                        const std::vector<std::wstring>& selected) {
    RerunChoice choice;
    choice.otherEngines = !SameOwnerEngines(state.owner, owner);
    choice.otherFolders = !SameText(state.owner.folders, owner.folders);
    if (choice.otherEngines || choice.otherFolders) {
        // `missing` stays empty here: names from another owner's state would not be cases of this
        // run.
        choice.take.assign(selected.size(), true);
        return choice;
    }
    const std::set<std::wstring> exists(found.begin(), found.end());
    // Only failed entries count as missing; a passed case that is gone needs no rerun.
    for (const auto& entry : state.passed)
        if (!entry.second && !exists.count(entry.first)) choice.missing.push_back(entry.first);
    for (const std::wstring& name : selected) {
        const auto at = state.passed.find(name);
        // One entry per selected case, in the order of `selected`; a case without an entry counts
        // as not yet run and is taken.
        choice.take.push_back(at == state.passed.end() || !at->second);
    }
    return choice;
}

std::wstring OwnerText(const StateOwner& owner) {
    return owner.against.empty() ? owner.engine : L"A " + owner.engine + L", B " + owner.against;
}

std::wstring StateFilePath(const std::wstring& outFolder, const std::wstring& junit) {
    // The --out folder wins when both are given.
    if (!outFolder.empty()) return FullPath(outFolder) + L"\\" + kFileName;
    if (!junit.empty()) return FolderOf(FullPath(junit)) + L"\\" + kFileName;
    return std::wstring();
}

RerunState LoadState(const std::wstring& path) {
    if (!platform::FileExists(path))
        throw platform::Exception(L"--rerun-failed: there is no state of an earlier run here (" + path +
                                  L"); run without --rerun-failed first");
    std::optional<RerunState> state = ParseState(platform::ReadUtf8File(path));
    if (!state)
        throw platform::Exception(L"--rerun-failed: the state " + path +
                                  L" is of another form (an older RekenBatch's); run without --rerun-failed first");
    return *state;
}

namespace {

// Held while a run reads, merges and writes the state: shards that share an
// --out folder may end at the same time. The file goes when it is closed.
platform::UniqueFileHandle LockState(const std::wstring& path) {
    // A file of its own, so that the state file itself stays free to be read and replaced while
    // the lock is held.
    const std::wstring lock = path + L".lock";
    for (int attempt = 0;; ++attempt) {
        // Share mode 0 lets one handle at a time exist: a second open fails until the first is
        // closed. Windows deletes the file with that handle, also when the process dies, so no
        // stale lock stays behind.
        platform::UniqueFileHandle h(CreateFileW(lock.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (h) return h;
        const DWORD error = GetLastError();
        // Access denied is retried too, as Windows gives it for a file whose deletion is still
        // pending. After 600 waits of 50 ms, about 30 seconds, the error is raised; any other
        // error is raised at once.
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == 600)
            platform::RaiseFileError(L"lock", path, L"CreateFileW", error);
        Sleep(50);
    }
}

}  // namespace

void SaveState(const std::wstring& path, const StateOwner& owner, const std::vector<std::wstring>& found,
               const std::vector<CaseVerdict>& verdicts) {
    // Must be taken before the read below and held until the write is done. Otherwise two runs
    // could merge into the same earlier state, and the later write would lose the other's
    // verdicts.
    const platform::UniqueFileHandle lock = LockState(path);
    // A state of another form (an older RekenBatch's) is replaced.
    std::optional<RerunState> earlier;
    if (platform::FileExists(path)) earlier = ParseState(platform::ReadUtf8File(path));
    platform::SaveUtf8File(path, StateText(MergeState(earlier, owner, found, verdicts)));
}

}  // namespace batch
