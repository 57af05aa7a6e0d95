#pragma once
// Runs a call into foreign code (an in-process engine) so that an exception
// that nothing inside it handles (access violation, division by zero, illegal
// instruction, stack overflow, another runtime's exception...) ends the call
// instead of the process.
#include <windows.h>

#include <string>

namespace engine {

struct FaultInfo {
    DWORD code = 0;
    const void* address = nullptr;  // where it happened
    ULONG_PTR accessKind = 0;       // access violation: 0 read, 1 write, 8 execute
    const void* accessAddress = nullptr;
};

// Calls function(context) on this thread. Returns true when it returned
// normally; false when an exception left it that no handler inside it took,
// with `fault` filled in.
// The guard is an exception handler on its own frame, so every handler of
// the called code is asked first: what the engine handles itself (memory
// probes, its own structured handlers, its language's exceptions) never
// reaches the guard. The system unwinds the called code's frames before the
// guard returns; GCC-compiled frames run no destructors for a foreign
// exception, so `function` itself should hold no objects with destructors.
// After a stack overflow the stack's guard page is put back, so the next
// call is guarded again; where that cannot be done, the process gives its
// last-resort report (below) and ends.
bool RunGuarded(void (*function)(void*), void* context, FaultInfo& fault) noexcept;

// "Access violation at address 6A1C2F3D in module 'X.dll'. Write of address 00000000";
// for a software exception "External exception E06D7363".
std::wstring FaultMessage(const FaultInfo& fault);

// The last-resort report: after a stack overflow whose guard page cannot be
// put back, a second overflow would end the process without a word, so the
// guard ends it at once and says why first. The report gets the text
// ("Stack overflow at address ... .\nThe stack cannot be made safe again; the
// program ends now.") on the thread that faulted, back on the guard's frame.
// It may end the process itself (a worker tells its runner and exits with a
// code of its own); when it returns, the process ends with the fault's code.
// An exception from it is dropped.
//
// The default report writes the text as a UTF-8 line to the standard error
// stream, when the process has one, and to the debugger; it never waits for
// anybody, so a process without a user (a batch worker) is not held up. The
// window programs set platform::ShowFatalErrorBox, a box the user closes.
using LastResortReport = void (*)(const std::wstring& text);

// Sets the process's last-resort report and returns the one it replaces;
// null puts the default back. Any thread may call it at any time.
LastResortReport SetLastResortReport(LastResortReport report) noexcept;

// The default last-resort report, as described above.
void WriteLastResortReport(const std::wstring& text) noexcept;

}  // namespace engine
