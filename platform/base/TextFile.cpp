#include "platform/base/TextFile.h"

#include <windows.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Handles.h"
#include "platform/base/Utf8.h"

namespace platform {

std::string ReadFileBytes(const std::wstring& path) {
    const platform::UniqueFileHandle h(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) platform::RaiseFileError(L"open", path, L"CreateFileW", GetLastError());
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h.Get(), buffer, sizeof buffer, &got, nullptr))
            platform::RaiseFileError(L"read", path, L"ReadFile", GetLastError());
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

std::wstring ReadUtf8File(const std::wstring& path) {
    std::string bytes = ReadFileBytes(path);
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    return platform::FromUtf8(bytes);
}

void SaveUtf8File(const std::wstring& path, const std::wstring& text) { SaveFileBytes(path, platform::ToUtf8(text)); }

void SaveFileBytes(const std::wstring& path, const std::string& bytes) {
    platform::SaveReplacing(path, [&](const std::wstring& temp) {
        const platform::UniqueFileHandle h(
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h) platform::RaiseFileError(L"create", path, L"CreateFileW", GetLastError());
        DWORD written = 0;
        if (!WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            platform::RaiseFileError(L"write", path, L"WriteFile", GetLastError());
        if (written != bytes.size()) platform::RaiseFileError(L"write", path, L"WriteFile", ERROR_WRITE_FAULT);
    });
}

}  // namespace platform
