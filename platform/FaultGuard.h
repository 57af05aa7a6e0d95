#pragma once
// Runs a call into foreign code (an in-process engine) so that an exception
// that nothing inside it handles (access violation, division by zero, illegal
// instruction, stack overflow, another runtime's exception...) ends the call
// instead of the process.
#include <windows.h>

#include <string>

namespace platform {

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
// call is guarded again; where that cannot be done, the process says so in
// a box and ends.
bool RunGuarded(void (*function)(void*), void* context, FaultInfo& fault) noexcept;

// "Access violation at address 6A1C2F3D in module 'X.dll'. Write of address 00000000";
// for a software exception "External exception E06D7363".
std::wstring FaultMessage(const FaultInfo& fault);

}  // namespace platform
