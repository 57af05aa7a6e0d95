#pragma once
// Runs a call into foreign code (an in-process engine) so that a hardware
// fault inside it (access violation, division by zero, illegal instruction,
// stack overflow...) ends the call instead of the process.
#include <windows.h>

#include <string>

namespace platform {

struct FaultInfo {
    DWORD code = 0;
    const void* address = nullptr;   // where it happened
    ULONG_PTR accessKind = 0;        // access violation: 0 read, 1 write, 8 execute
    const void* accessAddress = nullptr;
};

// Calls function(context) on this thread. Returns true when it returned
// normally; false when a hardware fault stopped it, with `fault` filled in.
// The faulting code's frames are abandoned (nothing in them is unwound), so
// `function` itself must hold no objects with destructors.
bool RunGuarded(void (*function)(void*), void* context, FaultInfo& fault) noexcept;

// "Access violation at address 6A1C2F3D in module 'X.dll'. Write of address 00000000"
std::wstring FaultMessage(const FaultInfo& fault);

}  // namespace platform
