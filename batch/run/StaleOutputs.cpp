#include "batch/run/StaleOutputs.h"

#include <windows.h>

#include "platform/base/Exception.h"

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

}  // namespace

std::wstring RemoveStaleOutputs(const Case& c, const EngineReply& reply) {
    if (reply.kind == EngineReply::Kind::Cancelled) return std::wstring();
    std::wstring note;
    if (reply.outputWritten.empty()) note = Remove(L"the earlier output", c.output);
    if (reply.rawOutput.empty()) {
        const std::wstring raw = Remove(L"the earlier raw text", RawOutputPath(c.output));
        if (!raw.empty()) note += (note.empty() ? L"" : L"; ") + raw;
    }
    return note;
}

}  // namespace batch
