/*
 * Removes a case's earlier output or raw text when the reply shows that this run did not write it.
 * NoteEarlierRawTexts comes first, before the cases run, and sets rawLeft from one listing per
 * folder. The scheduler calls RemoveStaleOutputs between a case's answer and its judging, and a
 * false rawLeft spares it the look for a raw text.
 */
#include "batch/run/StaleOutputs.h"

#include <windows.h>

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/Exception.h"
#include "platform/base/Handles.h"
#include "platform/base/LetterCase.h"

namespace batch {
namespace {

// Empty when the file is gone (or was never there).
std::wstring Remove(const wchar_t* what, const std::wstring& path) {
    if (DeleteFileW(path.c_str())) return std::wstring();
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::wstring();
    return std::wstring(what) + L" " + path + L" is not this run's and could not be removed: " +
           platform::SysErrorMessage(error);
}

using Names = std::unordered_set<std::wstring>;

// The raw texts in a folder, their names in lower case; none when it cannot be read.
std::optional<Names> RawTextsIn(const std::wstring& folder) {
    Names names;
    WIN32_FIND_DATAW data;
    const platform::UniqueFind find(FindFirstFileW((folder + L"\\*.raw.txt").c_str(), &data));
    if (!find) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return names;
        return std::nullopt;
    }
    do {
        names.insert(platform::LowerCase(data.cFileName));
    } while (FindNextFileW(find.Get(), &data));
    // FindNextFileW returns false at the end and on an error alike; a listing cut short could hide
    // a raw text, so it counts as unreadable.
    if (GetLastError() != ERROR_NO_MORE_FILES) return std::nullopt;
    return names;
}

}  // namespace

void NoteEarlierRawTexts(std::vector<Case>& cases) {
    std::unordered_map<std::wstring, std::optional<Names>> folders;
    for (Case& c : cases) {
        const std::wstring raw = RawOutputPath(c.output);
        const size_t slash = raw.find_last_of(L"\\/");
        if (slash == std::wstring::npos) continue;
        auto found = folders.try_emplace(platform::LowerCase(raw.substr(0, slash)));
        // Only a folder new to the map is read, and a failed read is not tried again; C:\Out and
        // c:\out share one entry.
        if (found.second) found.first->second = RawTextsIn(raw.substr(0, slash));
        const std::optional<Names>& names = found.first->second;
        c.rawLeft = !names || names->count(platform::LowerCase(raw.substr(slash + 1))) != 0;
    }
}

std::wstring RemoveStaleOutputs(const Case& c, const EngineReply& reply) {
    if (reply.kind == EngineReply::Kind::Cancelled) return std::wstring();
    std::wstring note;
    // After a crash, an engine error or an answer that is no XML, outputWritten is empty and the
    // output found there is older.
    if (reply.outputWritten.empty()) note = Remove(L"the earlier output", c.output);
    // An answer that is no XML but was kept has its path in rawOutput, and that text must stay.
    if (reply.rawOutput.empty() && c.rawLeft) {
        const std::wstring raw = Remove(L"the earlier raw text", RawOutputPath(c.output));
        if (!raw.empty()) note += (note.empty() ? L"" : L"; ") + raw;
    }
    return note;
}

}  // namespace batch
