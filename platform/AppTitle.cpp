/*
 * Finds the running program's file name and turns a path into a short title.
 */
#include "platform/AppTitle.h"

#include <windows.h>

#include <vector>

namespace platform {

std::wstring TitleFromFileName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Cuts at the first dot, not the last, and leaves the first character's case alone:
    // C:\bin\TESTQEL.v2.exe gives Testqel.
    const size_t dot = name.find(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    if (name.size() > 1) CharLowerBuffW(&name[1], static_cast<DWORD>(name.size() - 1));
    return name;
}

std::wstring ProgramFileName() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::wstring();
        // A path that does not fit is cut and the returned length equals the buffer size, so only
        // a smaller length is complete; otherwise the buffer doubles and the call is repeated.
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
