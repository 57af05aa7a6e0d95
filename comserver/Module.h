#pragma once
// The server module (the DLL or EXE this code is linked into): its file, and
// how many objects, factories and locks keep it in use.
#include <windows.h>

#include <string>

namespace comserver {

HMODULE ModuleHandle() noexcept;
// Full path of the module; empty when the system cannot tell.
std::wstring ModulePath();

void LockModule() noexcept;
void UnlockModule() noexcept;
bool ModuleInUse() noexcept;

// A local server is told when the last lock is gone, to end itself.
using LastReleaseHook = void (*)();
void SetLastReleaseHook(LastReleaseHook hook) noexcept;

}  // namespace comserver
