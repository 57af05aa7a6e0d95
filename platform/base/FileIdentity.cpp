#include "platform/base/FileIdentity.h"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/base/Handles.h"
#include "platform/base/LetterCase.h"

namespace platform {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The absolute form of a path, without a separator at its end (but a drive's root keeps its own).
std::wstring FullText(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring out = path;
    if (size != 0) {
        out.assign(size, L'\0');
        const DWORD written = GetFullPathNameW(path.c_str(), size, &out[0], nullptr);
        out.resize(written < size ? written : 0);
        if (out.empty()) out = path;
    }
    while (out.size() > 1 && IsSeparator(out.back()) && out[out.size() - 2] != L':') out.pop_back();
    return out;
}

// "C:\a\b" -> "C:\a" and "b"; "C:\a" -> "C:\" and "a"; false for a root.
bool Split(const std::wstring& path, std::wstring& folder, std::wstring& name) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 >= path.size()) return false;
    folder = path.substr(0, slash);
    name = path.substr(slash + 1);
    if (!folder.empty() && folder.back() == L':') folder += L'\\';
    // "\\server\share" and "\\?\C:" have nothing above them that a handle would name.
    return !folder.empty() && folder != path && folder.find_first_not_of(L"\\/?.") != std::wstring::npos;
}

std::wstring WithoutEndSeparator(std::wstring path) {
    while (!path.empty() && IsSeparator(path.back())) path.pop_back();
    return path;
}

// The final path of an open handle; none when the system gives no name in
// any of the forms asked (a volume without a drive letter gives its GUID form).
std::optional<std::wstring> FinalPath(HANDLE file) {
    const DWORD forms[] = {FILE_NAME_NORMALIZED | VOLUME_NAME_DOS, FILE_NAME_NORMALIZED | VOLUME_NAME_GUID,
                           FILE_NAME_OPENED | VOLUME_NAME_NT};
    for (const DWORD form : forms) {
        std::wstring out(MAX_PATH, L'\0');
        DWORD n = GetFinalPathNameByHandleW(file, &out[0], static_cast<DWORD>(out.size()), form);
        if (n >= out.size()) {
            out.assign(n + 1, L'\0');
            n = GetFinalPathNameByHandleW(file, &out[0], static_cast<DWORD>(out.size()), form);
        }
        if (n != 0 && n < out.size()) {
            out.resize(n);
            return out;
        }
    }
    return std::nullopt;
}

struct Opened {
    std::optional<std::wstring> final;
    bool missing = false;  // no such file or folder: its folder may say
};

// No access is asked, so no other program's sharing stands in the way; a
// folder opens only with backup semantics.
Opened Open(const std::wstring& path) {
    Opened opened;
    const UniqueFileHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        opened.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return opened;
    }
    opened.final = FinalPath(file.Get());
    return opened;
}

}  // namespace

std::wstring FileIdentity(const std::wstring& path) {
    const std::wstring full = FullText(path);
    std::wstring at = full, below;
    for (;;) {
        const Opened opened = Open(at);
        if (opened.final) return LowerCase(WithoutEndSeparator(*opened.final) + below);
        std::wstring folder, name;
        if (!opened.missing || !Split(at, folder, name)) return LowerCase(full);
        below = L"\\" + name + below;
        at = folder;
    }
}

std::wstring FileLook(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(FullText(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::wstring();
    return std::to_wstring(data.nFileSizeHigh) + L":" + std::to_wstring(data.nFileSizeLow) + L":" +
           std::to_wstring(data.ftLastWriteTime.dwHighDateTime) + L":" +
           std::to_wstring(data.ftLastWriteTime.dwLowDateTime);
}

std::wstring FolderIdentities::Of(const std::wstring& path) {
    const std::wstring full = FullText(path);
    std::wstring folder, name;
    // A short name is the system's to resolve; so is a root.
    if (!Split(full, folder, name) || name.find(L'~') != std::wstring::npos) return FileIdentity(full);
    return Folder(folder) + L"\\" + LowerCase(name);
}

const std::wstring& FolderIdentities::Folder(const std::wstring& folder) {
    const std::wstring key = LowerCase(FullText(folder));
    auto known = folders_.find(key);
    if (known == folders_.end()) known = folders_.emplace(key, WithoutEndSeparator(FileIdentity(folder))).first;
    return known->second;
}

}  // namespace platform
