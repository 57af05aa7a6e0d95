#include "tests/support/FileAliases.h"

#include <windows.h>

#include <vector>

#include "platform/base/Handles.h"
#include "platform/base/Utf8.h"

namespace testsupport {
namespace {

// Wine's own export: the host's path of a Windows path (existing or not).
// Its memory is the process heap's.
std::wstring UnixPath(const std::wstring& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    const auto unixName =
        kernel32
            ? reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")))
            : nullptr;
    if (!unixName) return std::wstring();
    char* name = unixName(path.c_str());
    if (!name) return std::wstring();
    const std::wstring out = platform::FromUtf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Starts a host program under Wine (Wine starts a host executable by its Z:
// path). Its handle does not tell when it ends: the caller waits for its effect.
void StartHost(const std::wstring& program, const std::wstring& arguments) {
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring exe = L"Z:" + program;
    for (wchar_t& c : exe)
        if (c == L'/') c = L'\\';
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    if (!CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return;
    const platform::UniqueKernelHandle process(info.hProcess), thread(info.hThread);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Waits up to 10 s for `path` to exist (or to be gone).
bool WaitFor(const std::wstring& path, bool exists) {
    for (int i = 0; i < 500; ++i) {
        if (Exists(path) == exists) return true;
        Sleep(20);
    }
    return false;
}

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

}  // namespace

std::wstring ShortPath(const std::wstring& path) {
    std::vector<wchar_t> out(32768, L'\0');
    const DWORD n = GetShortPathNameW(path.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (n == 0 || n >= out.size()) return std::wstring();
    const std::wstring shortPath(out.data(), n);
    return shortPath == path ? std::wstring() : shortPath;
}

std::wstring OtherDrivePath(const std::wstring& path) {
    std::wstring host = UnixPath(path);
    if (host.empty() || host[0] != L'/') return std::wstring();
    for (wchar_t& c : host)
        if (c == L'/') c = L'\\';
    return L"Z:" + host;
}

FolderLink::FolderLink(const std::wstring& link, const std::wstring& target, bool folder)
    : link_(link), folder_(folder) {
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (Exists(link)) return;  // not ours to remove afterwards
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && Exists(link)) {
        made_ = true;
        return;
    }
    const std::wstring hostLink = UnixPath(link), hostTarget = UnixPath(target);
    if (hostLink.empty() || hostTarget.empty()) return;
    host_ = true;
    StartHost(L"/bin/ln", L"-s " + Quoted(hostTarget) + L" " + Quoted(hostLink));
    made_ = WaitFor(link, true);
}

FolderLink::~FolderLink() {
    if (!made_) return;
    if (host_) {
        StartHost(L"/bin/rm", Quoted(UnixPath(link_)));
        WaitFor(link_, false);
    } else if (folder_) {
        RemoveDirectoryW(link_.c_str());
    } else {
        DeleteFileW(link_.c_str());
    }
}

}  // namespace testsupport
