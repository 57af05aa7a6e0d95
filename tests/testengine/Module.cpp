/*
 * Gives the engine's binary access to its own type library, its A or B side, environment variables
 * and a log file. Both type library loaders and the side check start from the module's path, so
 * they describe the binary this code runs in. LogLine asks EnvVar for its target on each call, so
 * nothing here keeps state between calls.
 */
#include "Module.h"

#include <windows.h>

#include <vector>

namespace rekentest {

std::wstring Side() {
    const std::wstring path = comserver::ModulePath();
    const std::wstring tail = L"-B.dll";
    // The size test comes first so the pointer can't land before the start of a short path. Case
    // is ignored: a path ending in "-b.DLL" also gives B.
    const bool b = path.size() >= tail.size() && _wcsicmp(path.c_str() + path.size() - tail.size(), tail.c_str()) == 0;
    return b ? L"B" : L"A";
}

HRESULT LoadOwnTypeLib(ITypeLib** lib) { return LoadTypeLibEx(comserver::ModulePath().c_str(), REGKIND_NONE, lib); }

HRESULT LoadEngineTypeInfo(ITypeInfo** info) {
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadOwnTypeLib(&lib);
    if (FAILED(hr)) return hr;
    // The interface is dual: GetTypeInfoOfGuid gives its dispatch side, whose
    // Invoke goes through the vtable part.
    static const GUID iid = {0xb89c4371, 0xf66c, 0x43e0, {0xba, 0x6e, 0x63, 0x6a, 0xbb, 0x43, 0xe6, 0x9c}};
    ITypeInfo* dispatchInfo = nullptr;
    hr = lib->GetTypeInfoOfGuid(iid, &dispatchInfo);
    lib->Release();
    if (FAILED(hr)) return hr;
    // ITypeInfo::Invoke calls through the vtable, so take the interface's
    // own (TKIND_INTERFACE) description of the dual pair.
    HREFTYPE ref = 0;
    ITypeInfo* vtableInfo = nullptr;
    // Index -1 asks a dual interface for its other half. If either step fails, the dispatch
    // description is returned instead; either way the caller owns one reference.
    if (SUCCEEDED(dispatchInfo->GetRefTypeOfImplType(-1, &ref)) &&
        SUCCEEDED(dispatchInfo->GetRefTypeInfo(ref, &vtableInfo))) {
        dispatchInfo->Release();
        *info = vtableInfo;
        return S_OK;
    }
    *info = dispatchInfo;
    return S_OK;
}

std::wstring EnvVar(const wchar_t* name, bool* set) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // A zero length means either unset or set but empty, and only the last error separates
        // them, so a stale code must be cleared first.
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            if (set != nullptr) *set = GetLastError() != ERROR_ENVVAR_NOT_FOUND;
            return std::wstring();
        }
        if (n < buffer.size()) {
            if (set != nullptr) *set = true;
            return std::wstring(buffer.data(), n);
        }
        // When the buffer is too small, n includes the terminator. A value of 300 characters
        // returns 301, and the next pass returns 300, which fits. Looping also covers a value that
        // grows in between.
        buffer.resize(n);
    }
}

void LogLine(const wchar_t* text) {
    const std::wstring path = EnvVar(L"REKENTEST_LOG");
    if (path.empty()) return;
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string line;
    for (const wchar_t* p = text; *p != 0; ++p) line += static_cast<char>(*p);  // the lines are ASCII
    line += "\r\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace rekentest
