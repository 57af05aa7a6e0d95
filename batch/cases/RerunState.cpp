#include "batch/cases/RerunState.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <set>

#include "batch/cases/Cases.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Handles.h"
#include "platform/base/TextFile.h"

namespace batch {
namespace {

const wchar_t kFileName[] = L"RekenBatch.failed.txt";
// The first line names the form; this RekenBatch writes form 3.
const wchar_t kFormLine[] = L"RekenBatch rerun state ";
const unsigned kForm = 3;
// The last line: a file without it was cut short.
const wchar_t kEndLine[] = L"end";
const wchar_t kCutShort[] = L"is cut short: its last line, \"end\", is missing";
// More than any suite's state (some 200,000 cases): a larger file is not
// read, so that a hostile one cannot exhaust a 32-bit process's memory.
const LONGLONG kLargest = 16LL << 20;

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

// A line as a message quotes it: short, control characters shown as '?'.
std::wstring Quoted(const std::wstring& line) {
    std::wstring shown = line.substr(0, 60);
    for (wchar_t& c : shown)
        if (c < L' ') c = L'?';
    return L"\"" + shown + (line.size() > 60 ? L"...\"" : L"\"");
}

// The form number of a first line "RekenBatch rerun state N"; 0 when it is none.
unsigned FormOf(const std::wstring& line) {
    const size_t prefix = std::wcslen(kFormLine);
    if (line.compare(0, prefix, kFormLine) != 0 || line.size() == prefix || line.size() > prefix + 6) return 0;
    unsigned form = 0;
    for (size_t i = prefix; i < line.size(); ++i) {
        if (line[i] < L'0' || line[i] > L'9') return 0;
        form = form * 10 + static_cast<unsigned>(line[i] - L'0');
    }
    return form;
}

// The text of a state file, or why it is none to read.
struct FileText {
    std::optional<std::wstring> text;
    std::wstring problem;
};

// Reads the file; a file too large for a state is not read.
FileText ReadStateFile(const std::wstring& path) {
    {
        const platform::UniqueFileHandle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                       nullptr, OPEN_EXISTING, 0, nullptr));
        if (!h) platform::RaiseFileError(L"open", path, L"CreateFileW", GetLastError());
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(h.Get(), &size)) platform::RaiseFileError(L"read", path, L"GetFileSizeEx", GetLastError());
        if (size.QuadPart > kLargest)
            return {std::nullopt, L"is " + std::to_wstring(size.QuadPart) + L" bytes long, more than any rerun state"};
    }
    return {platform::ReadUtf8File(path), std::wstring()};
}

// The state of a file, or why it is none.
StateReading ReadState(const std::wstring& path) {
    FileText file = ReadStateFile(path);
    if (!file.text) return {std::nullopt, file.problem};
    return ParseState(*file.text);
}

}  // namespace

std::wstring StateText(const RerunState& state) {
    std::wstring text = kFormLine + std::to_wstring(kForm) + L"\r\n";
    for (const auto& [name, value] : state.signature.Pairs())
        text += L"run\t" + name + L"\t" + EscapeSignatureValue(value) + L"\r\n";
    for (const std::wstring& mark : state.unsaved) text += L"unsaved\t" + EscapeSignatureValue(mark) + L"\r\n";
    for (const auto& entry : state.passed)
        text += (entry.second ? L"pass\t" : L"fail\t") + EscapeSignatureValue(entry.first) + L"\r\n";
    return text + kEndLine + L"\r\n";
}

StateReading ParseState(const std::wstring& text) {
    const std::vector<std::wstring> lines = SplitLines(text);
    if (lines.empty()) return {std::nullopt, L"is empty"};
    const std::wstring& first = lines[0];
    const unsigned form = FormOf(first);
    // Form 1 began with "# RekenBatch <engine>"; forms 2 and up name themselves.
    if ((form > 0 && form < kForm) || first.compare(0, 13, L"# RekenBatch ") == 0)
        return {std::nullopt, L"is of another form (an older RekenBatch's)"};
    if (form > kForm)
        return {std::nullopt, L"is of another form (a newer RekenBatch's, rerun state " + std::to_wstring(form) + L")"};
    if (form != kForm) {
        if (lines.size() == 1 && std::wstring(kFormLine).compare(0, first.size(), first) == 0)
            return {std::nullopt, kCutShort};
        return {std::nullopt, L"is no rerun state: its first line is " + Quoted(first)};
    }
    RerunState state;
    std::vector<std::pair<std::wstring, std::wstring>> fields;
    std::set<std::wstring> named;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        const std::wstring where = L"line " + std::to_wstring(i + 1);
        if (line == kEndLine) {
            // Only an empty line may follow: the file's last line break.
            if (i + 1 < lines.size() && !(i + 2 == lines.size() && lines[i + 1].empty()))
                return {std::nullopt, L"goes on after its last line, \"end\" (" + where + L")"};
            state.signature = RunSignature::FromPairs(fields);
            return {state, std::wstring()};
        }
        const size_t tab = line.find(L'\t');
        const std::wstring key = line.substr(0, tab);
        std::wstring rest = tab == std::wstring::npos ? std::wstring() : line.substr(tab + 1);
        if (tab == std::wstring::npos || (key != L"run" && key != L"unsaved" && key != L"pass" && key != L"fail"))
            return {std::nullopt, L"is damaged: " + where + L" is " + Quoted(line)};
        std::wstring name;
        if (key == L"run") {
            const size_t second = rest.find(L'\t');
            if (second == std::wstring::npos || second == 0)
                return {std::nullopt, L"is damaged: " + where + L" is " + Quoted(line)};
            name = rest.substr(0, second);
            rest = rest.substr(second + 1);
        }
        const std::optional<std::wstring> value = UnescapeSignatureValue(rest);
        if (!value) return {std::nullopt, L"is damaged: " + where + L" is " + Quoted(line)};
        if (key == L"run") {
            if (!named.insert(name).second)
                return {std::nullopt, L"is damaged: " + where + L" names \"" + name + L"\" again"};
            fields.emplace_back(name, *value);
        } else if (key == L"unsaved") {
            state.unsaved.push_back(*value);
        } else if (!state.passed.emplace(*value, key == L"pass").second) {
            // One case's entry twice is no state we wrote: which of them holds is unknown.
            return {std::nullopt, L"is damaged: " + where + L" names the case " + Quoted(*value) + L" again"};
        }
    }
    return {std::nullopt, kCutShort};
}

RerunState MergeState(const std::optional<RerunState>& earlier, const RunSignature& signature,
                      const std::vector<std::wstring>& found, const std::vector<CaseVerdict>& verdicts) {
    RerunState state;
    state.signature = signature;
    if (earlier) {
        state.unsaved = earlier->unsaved;
        const RunSignature completed = signature.CompletedFrom(earlier->signature);
        if (!FirstSignatureDifference(completed, earlier->signature,
                                      {SignatureGroup::Engine, SignatureGroup::Folders, SignatureGroup::Judgement})) {
            state.signature = completed;
            const std::set<std::wstring> exists(found.begin(), found.end());
            for (const auto& entry : earlier->passed)
                if (exists.count(entry.first)) state.passed.insert(entry);
        }
    }
    std::set<std::wstring> ran;
    for (const CaseVerdict& v : verdicts) {
        const bool first = ran.insert(v.name).second;
        bool& passed = state.passed[v.name];
        passed = first ? v.passed : passed && v.passed;
    }
    return state;
}

RerunChoice ChooseRerun(const RerunState& state, const RunSignature& signature, const std::vector<std::wstring>& found,
                        const std::vector<std::wstring>& selected) {
    RerunChoice choice;
    choice.other = FirstSignatureDifference(
        signature, state.signature, {SignatureGroup::Engine, SignatureGroup::Folders, SignatureGroup::Judgement},
        L"now", L"in the state");
    choice.unsaved = !state.unsaved.empty();
    if (choice.other || choice.unsaved) {
        choice.take.assign(selected.size(), true);
        return choice;
    }
    const std::set<std::wstring> exists(found.begin(), found.end());
    for (const auto& entry : state.passed)
        if (!entry.second && !exists.count(entry.first)) choice.missing.push_back(entry.first);
    for (const std::wstring& name : selected) {
        const auto at = state.passed.find(name);
        choice.take.push_back(at == state.passed.end() || !at->second);
    }
    return choice;
}

std::wstring StateFilePath(const std::wstring& outFolder, const std::wstring& junit) {
    // The --out folder wins when both are given.
    if (!outFolder.empty()) return FullPath(outFolder) + L"\\" + kFileName;
    if (!junit.empty()) return FolderOf(FullPath(junit)) + L"\\" + kFileName;
    return std::wstring();
}

std::wstring StateLockPath(const std::wstring& statePath) {
    return statePath.empty() ? std::wstring() : statePath + L".lock";
}

RerunState LoadState(const std::wstring& path) {
    if (!platform::FileExists(path))
        throw platform::Exception(L"--rerun-failed: there is no state of an earlier run here (" + path +
                                  L"); run without --rerun-failed first");
    StateReading read = ReadState(path);
    if (!read.state)
        throw platform::Exception(L"--rerun-failed: the state " + path + L" " + read.problem +
                                  L"; run without --rerun-failed first");
    return *read.state;
}

namespace {

// How long a run waits for another's lock: a save takes milliseconds, so a
// lock held this long is another program's (or a run that hangs).
const DWORD kLockWaitMs = 30000;
const DWORD kLockSayMs = 1000;

// Held while a run reads, merges and writes the state: shards that share an
// --out folder may end at the same time. The file goes when it is closed.
platform::UniqueFileHandle LockState(const std::wstring& path, const LockWaiting& waiting) {
    const std::wstring lock = StateLockPath(path);
    const ULONGLONG began = GetTickCount64();
    bool said = false;
    for (;;) {
        platform::UniqueFileHandle h(CreateFileW(lock.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (h) return h;
        const DWORD error = GetLastError();
        // A lock being deleted refuses access for a moment.
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            platform::RaiseFileError(L"lock", path, L"CreateFileW", error);
        const ULONGLONG waited = GetTickCount64() - began;
        if (waited >= kLockWaitMs)
            throw platform::Exception(L"its lock " + lock + L" is held by another program (waited " +
                                      std::to_wstring(kLockWaitMs / 1000) + L" s)");
        if (!said && waited >= kLockSayMs && waiting) {
            waiting(lock);
            said = true;
        }
        Sleep(50);
    }
}

// An update of the state, whose failure names the state and says why.
void Updating(const std::wstring& path, const std::function<void()>& update) {
    try {
        update();
    } catch (const platform::Exception& e) {
        throw platform::Exception(L"the rerun state " + path + L" cannot be updated: " + e.Message());
    }
}

// The state in the file, if there is one to merge into; a file that is none
// (of another form, damaged) is replaced.
std::optional<RerunState> EarlierState(const std::wstring& path) {
    if (!platform::FileExists(path)) return std::nullopt;
    return ReadState(path).state;
}

// What names a run's mark: the machine, the process and the time.
std::wstring NewMarkId() {
    wchar_t machine[MAX_COMPUTERNAME_LENGTH + 1] = L"";
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(machine, &size)) machine[0] = L'\0';
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t text[96];
    std::swprintf(text, 96, L"%ls process %lu %04u-%02u-%02u %02u:%02u:%02u.%03u", machine, GetCurrentProcessId(),
                  now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

void Remove(std::vector<std::wstring>& marks, const std::wstring& mark) {
    marks.erase(std::remove(marks.begin(), marks.end(), mark), marks.end());
}

}  // namespace

StateMark MarkState(const std::wstring& path, const RunSignature& signature, const LockWaiting& waiting) {
    StateMark mark;
    // Without its folder there is no state to mistrust (the save then says why it cannot write one).
    const DWORD folder = GetFileAttributesW(FolderOf(path).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY)) return mark;
    Updating(path, [&] {
        const platform::UniqueFileHandle lock = LockState(path, waiting);
        std::optional<RerunState> state = EarlierState(path);
        if (!state) {
            state.emplace();
            state->signature = signature;
        }
        mark.id = NewMarkId();
        mark.before = state->unsaved;
        Remove(state->unsaved, mark.id);
        state->unsaved.push_back(mark.id);
        platform::SaveUtf8File(path, StateText(*state));
    });
    return mark;
}

void UnmarkState(const std::wstring& path, const StateMark& mark, const LockWaiting& waiting) {
    Updating(path, [&] {
        const platform::UniqueFileHandle lock = LockState(path, waiting);
        std::optional<RerunState> state = EarlierState(path);
        if (!state) return;
        Remove(state->unsaved, mark.id);
        platform::SaveUtf8File(path, StateText(*state));
    });
}

void SaveState(const std::wstring& path, const RunSignature& signature, const std::vector<std::wstring>& found,
               const std::vector<CaseVerdict>& verdicts, const StateMark& mark, const LockWaiting& waiting) {
    Updating(path, [&] {
        const platform::UniqueFileHandle lock = LockState(path, waiting);
        RerunState state = MergeState(EarlierState(path), signature, found, verdicts);
        Remove(state.unsaved, mark.id);
        // A run that took every case holds the whole truth: the updates that
        // runs before it failed to make are of no account any more.
        std::set<std::wstring> took;
        for (const CaseVerdict& v : verdicts) took.insert(v.name);
        const bool everyCase =
            std::all_of(found.begin(), found.end(), [&took](const std::wstring& name) { return took.count(name) > 0; });
        if (everyCase)
            for (const std::wstring& before : mark.before) Remove(state.unsaved, before);
        platform::SaveUtf8File(path, StateText(state));
    });
}

}  // namespace batch
