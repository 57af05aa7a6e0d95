/*
 * Reads a whole UTF-8 file into a wide string and writes one back. Writing encodes the text first
 * and then hands SaveReplacing a callback that fills the temporary file it is given. A file that
 * cannot be opened, created or fully written throws EInOutError with the system's message.
 */
#include "batch/TextFile.h"

#include <windows.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Utf8.h"

namespace batch {

std::wstring ReadUtf8File(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw platform::EInOutError(L"Cannot open file \"" + path + L"\". " +
                                    platform::SysErrorMessage(GetLastError()));
    // Decoded only once all bytes are in: a character of several bytes may straddle two reads of
    // 65536.
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(h);
    // Left in, the byte order mark would become the text's first character.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    return platform::FromUtf8(bytes);
}

void SaveUtf8File(const std::wstring& path, const std::wstring& text) {
    const std::string bytes = platform::ToUtf8(text);
    platform::SaveReplacing(path, [&](const std::wstring& temp) {
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            throw platform::EInOutError(L"Cannot create file \"" + path + L"\". " +
                                        platform::SysErrorMessage(GetLastError()));
        DWORD written = 0;
        const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        // Taken before CloseHandle, which may change the thread's last error.
        const DWORD error = GetLastError();
        CloseHandle(h);
        if (!ok || written != bytes.size())
            throw platform::EInOutError(L"Cannot write file \"" + path + L"\". " + platform::SysErrorMessage(error));
    });
}

}  // namespace batch
