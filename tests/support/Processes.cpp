#include "tests/support/Processes.h"

#include <tlhelp32.h>

#include <cwchar>

#include "platform/base/Exception.h"

namespace testsupport {

platform::Process StartProcess(const platform::ProcessStart& start) {
    try {
        return platform::Process(start);
    } catch (const platform::EOSError&) {
        Sleep(500);
        return platform::Process(start);
    }
}

std::vector<DWORD> ChildProcesses(DWORD parent, const wchar_t* exeName) {
    std::vector<DWORD> children;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return children;
    PROCESSENTRY32W e{};
    // Process32FirstW fails unless dwSize is set beforehand.
    e.dwSize = sizeof e;
    for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
        if (e.th32ParentProcessID == parent && (!exeName || _wcsicmp(e.szExeFile, exeName) == 0))
            children.push_back(e.th32ProcessID);
    CloseHandle(snap);
    return children;
}

bool PressCtrlC(HANDLE process) {
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    if (!routine) return false;
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, routine, reinterpret_cast<void*>(CTRL_C_EVENT), 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

}  // namespace testsupport
