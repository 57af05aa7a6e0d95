/*
 * Registers and unregisters the two test engines: the DLL by calling its exported functions in
 * this process, the server by running its program with an option. Both are looked for in
 * ExeFolder(). g_registered keeps repeated registration in a process cheap, and failures are
 * thrown as exceptions. NoEngineScope leaves the registry alone and works through an environment
 * variable that the DLL reads.
 */
#include "tests/support/TestEngines.h"

#include <windows.h>

#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Process.h"
#include "tests/support/ScopedEnv.h"

namespace testsupport {
namespace {

// CLSID of "RekenTest.Lokaal", as rekentest.idl gives it.
const wchar_t kLokaalKey[] = L"CLSID\\{6C992050-DC4C-4B36-B327-23A66AC1CEE8}\\LocalServer32";

bool g_registered = false;

// Gives "" when the value is missing, is no string or does not fit. That differs from any expected
// command, so the caller then registers the server.
std::wstring ReadDefault(const wchar_t* key) {
    wchar_t buffer[1024];
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key, nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::wstring();
    return buffer;
}

using ServerFunction = HRESULT(STDAPICALLTYPE*)();

void CallDllFunction(const char* name) {
    const std::wstring path = ExeFolder() + L"RekenTest.dll";
    HMODULE dll = LoadLibraryW(path.c_str());
    if (dll == nullptr)
        throw platform::Exception(L"Cannot load " + path + L": " + platform::SysErrorMessage(GetLastError()));
    auto function = reinterpret_cast<ServerFunction>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    // A missing export becomes an HRESULT, so it takes the same path as a failed call, after the
    // DLL is released.
    const HRESULT hr = function != nullptr ? function() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    FreeLibrary(dll);
    if (FAILED(hr)) throw platform::EOleSysError(L"RekenTest.dll: " + platform::OleErrorMessage(hr), hr);
}

void RunServer(const wchar_t* option) {
    platform::ProcessStart start;
    start.exe = ExeFolder() + L"RekenTestServer.exe";
    start.args = {option};
    const platform::Process server(start);
    // The exit code is the server's only report here, so wait for it to end.
    server.Wait(INFINITE);
    if (server.ExitCode() != 0) throw platform::Exception(L"RekenTestServer.exe " + std::wstring(option) + L" failed");
}

}  // namespace

std::wstring ExeFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A path that does not fit is cut and n equals the buffer size. The size needed is not
        // given, so the buffer doubles: 260, 520, 1040.
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            // The + 1 keeps the separator: "C:\t\a.exe" gives "C:\t\".
            return path.substr(0, path.find_last_of(L"\\/") + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

void RegisterTestEngines() {
    if (g_registered) return;
    CallDllFunction("DllRegisterServer");
    // Starting a process is the slow part: skip it when the keys already
    // point at this build's server.
    const std::wstring expected = L"\"" + ExeFolder() + L"RekenTestServer.exe\"";
    if (ReadDefault(kLokaalKey) != expected) RunServer(L"/regserver");
    // Set last, so that a failed registration is tried again at the next call.
    g_registered = true;
}

void UnregisterTestEngines() {
    // Cleared first: even if a step below throws, the next RegisterTestEngines() does the work
    // again.
    g_registered = false;
    CallDllFunction("DllUnregisterServer");
    RunServer(L"/unregserver");
}

bool IsClassNotRegistered(HRESULT hr) { return hr == REGDB_E_CLASSNOTREG || hr == REGDB_E_KEYMISSING; }

NoEngineScope::NoEngineScope() {
    wchar_t buffer[64];
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(L"REKENTEST_AFWEZIG", buffer, 64);
    hadOld_ = n > 0 && n < 64;
    if (hadOld_) old_.assign(buffer, n);
    // "1" makes every copy of the DLL refuse; "B" would stop only the copy playing release B.
    SetEnvironmentVariableW(L"REKENTEST_AFWEZIG", L"1");
}

NoEngineScope::~NoEngineScope() { SetEnvironmentVariableW(L"REKENTEST_AFWEZIG", hadOld_ ? old_.c_str() : nullptr); }

}  // namespace testsupport
