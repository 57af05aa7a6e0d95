#include "batch/run/EngineIdentity.h"

#include <windows.h>

#include "engine/DllEngine.h"

namespace batch {
namespace {

// The registry view of a process of `bits`.
REGSAM ViewOf(unsigned bits) { return bits == 32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

// A key's default text value in the view of `bits` (one to expand comes
// expanded); empty when there is none.
std::wstring DefaultValue(const std::wstring& key, unsigned bits) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE | ViewOf(bits), &opened) != ERROR_SUCCESS)
        return std::wstring();
    wchar_t value[2048];
    DWORD size = sizeof value;
    const LSTATUS read = RegGetValueW(opened, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, value, &size);
    RegCloseKey(opened);
    return read == ERROR_SUCCESS ? std::wstring(value) : std::wstring();
}

// The program of a LocalServer32 command line: quoted, or up to the first blank.
std::wstring ProgramOf(const std::wstring& command) {
    if (!command.empty() && command[0] == L'"') return command.substr(1, command.find(L'"', 1) - 1);
    return command.substr(0, command.find(L' '));
}

// A 32-bit system has no 64-bit view: the flag that names it is ignored there.
bool HasView(unsigned bits) {
    if (bits == 32 || sizeof(void*) == 8) return true;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::wstring RegisteredServer(const std::wstring& progId, unsigned bits) {
    if (!HasView(bits)) return std::wstring();
    std::wstring clsid = DefaultValue(progId + L"\\CLSID", bits);
    // A version-independent ProgID names its current version.
    if (clsid.empty()) {
        const std::wstring current = DefaultValue(progId + L"\\CurVer", bits);
        if (!current.empty()) clsid = DefaultValue(current + L"\\CLSID", bits);
    }
    if (clsid.empty()) return std::wstring();
    const std::wstring inproc = DefaultValue(L"CLSID\\" + clsid + L"\\InprocServer32", bits);
    if (!inproc.empty()) return inproc;
    return ProgramOf(DefaultValue(L"CLSID\\" + clsid + L"\\LocalServer32", bits));
}

}  // namespace

std::wstring DllEngineText(const std::wstring& progId, const std::wstring& dll, const std::wstring& version) {
    return progId + L" from " + dll + (version.empty() ? L"" : L" " + version);
}

std::wstring RegisteredEngineText(const std::wstring& progId, unsigned bits) {
    const std::wstring server = RegisteredServer(progId, bits);
    if (server.empty()) return progId + L" registered nowhere";
    const std::wstring version = engine::FileVersion(server);
    return progId + L" registered " + server + (version.empty() ? L"" : L" " + version);
}

bool IsRegistered(const std::wstring& progId, unsigned bits) { return !RegisteredServer(progId, bits).empty(); }

}  // namespace batch
