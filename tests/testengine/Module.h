#pragma once
// What the test engine's binary (DLL or EXE) knows about itself: its embedded
// type library, the count of live objects and the shutdown log. The module's
// path and use count are the shared server module's (comserver).
#include <oaidl.h>

#include <string>

#include "comserver/Module.h"

namespace rekentest {

// The type library embedded as resource TYPELIB 1 of this module.
HRESULT LoadOwnTypeLib(ITypeLib** lib);
HRESULT LoadEngineTypeInfo(ITypeInfo** info);

// Live objects and server locks keep the module in use.
inline void ObjectCreated() { comserver::LockModule(); }
inline void ObjectDestroyed() { comserver::UnlockModule(); }
inline void LockModule() { comserver::LockModule(); }
inline void UnlockModule() { comserver::UnlockModule(); }

// Appends one line to the file named by REKENTEST_LOG, if any.
void LogLine(const wchar_t* text);

// Value of an environment variable; empty when unset. `set` tells them apart.
std::wstring EnvVar(const wchar_t* name, bool* set = nullptr);

// "A" or "B": which release of an engine this copy plays (a copy named
// *-B.dll plays B).
std::wstring Side();

}  // namespace rekentest
