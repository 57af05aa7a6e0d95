#pragma once
// What the test engine's binary (DLL or EXE) knows about itself: its path,
// its embedded type library, the count of live objects and the shutdown log.
#include <oaidl.h>

#include <string>

namespace rekentest {

// Full path of the module (DLL or EXE) this code is linked into.
std::wstring ModulePath();

// The type library embedded as resource TYPELIB 1 of this module.
HRESULT LoadOwnTypeLib(ITypeLib** lib);
HRESULT LoadEngineTypeInfo(ITypeInfo** info);

// Live objects and server locks; the DLL may unload when both are zero.
void ObjectCreated();
void ObjectDestroyed();
void LockModule();
void UnlockModule();
bool ModuleInUse();

// The EXE is told when its last object or lock is gone.
using LastReleaseHook = void (*)();
void SetLastReleaseHook(LastReleaseHook hook);

// Appends one line to the file named by REKENTEST_LOG, if any.
void LogLine(const wchar_t* text);

// Value of an environment variable; empty when unset. `set` tells them apart.
std::wstring EnvVar(const wchar_t* name, bool* set = nullptr);

}  // namespace rekentest
