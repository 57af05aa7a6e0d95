/*
 * Converts text to UTF-8 and moves whole files to and from byte strings in one call each, telling
 * failure by a marker text or by false.
 */
#include "tests/support/FileBytes.h"

#include <windows.h>

#include "platform/base/Utf8.h"

namespace testsupport {

std::string Utf8(const std::wstring& text) { return platform::ToUtf8(text); }

std::string ReadBytes(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes(GetFileSize(h, nullptr), '\0');
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(h);
    // Cut to what was really read, so a failed read gives an empty string and not a run of zero
    // bytes.
    bytes.resize(read);
    return bytes;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    // A write that stops short counts as a failure too.
    return ok && written == bytes.size();
}

}  // namespace testsupport
