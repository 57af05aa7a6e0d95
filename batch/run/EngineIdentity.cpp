#include "batch/run/EngineIdentity.h"

#include <windows.h>

#include "engine/DllEngine.h"

namespace batch {
namespace {

// A key's default text value (one to expand comes expanded); empty when there is none.
std::wstring DefaultValue(const std::wstring& key) {
    wchar_t value[2048];
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::wstring();
    return value;
}

// The program of a LocalServer32 command line: quoted, or up to the first blank.
std::wstring ProgramOf(const std::wstring& command) {
    if (!command.empty() && command[0] == L'"') return command.substr(1, command.find(L'"', 1) - 1);
    return command.substr(0, command.find(L' '));
}

std::wstring RegisteredServer(const std::wstring& progId) {
    std::wstring clsid = DefaultValue(progId + L"\\CLSID");
    // A version-independent ProgID names its current version.
    if (clsid.empty()) {
        const std::wstring current = DefaultValue(progId + L"\\CurVer");
        if (!current.empty()) clsid = DefaultValue(current + L"\\CLSID");
    }
    if (clsid.empty()) return std::wstring();
    const std::wstring inproc = DefaultValue(L"CLSID\\" + clsid + L"\\InprocServer32");
    if (!inproc.empty()) return inproc;
    return ProgramOf(DefaultValue(L"CLSID\\" + clsid + L"\\LocalServer32"));
}

}  // namespace

std::wstring DllEngineText(const std::wstring& progId, const std::wstring& dll, const std::wstring& version) {
    return progId + L" from " + dll + (version.empty() ? L"" : L" " + version);
}

std::wstring RegisteredEngineText(const std::wstring& progId) {
    const std::wstring server = RegisteredServer(progId);
    if (server.empty()) return progId + L" registered nowhere";
    const std::wstring version = engine::FileVersion(server);
    return progId + L" registered " + server + (version.empty() ? L"" : L" " + version);
}

}  // namespace batch
