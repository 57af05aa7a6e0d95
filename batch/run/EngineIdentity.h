#pragma once
// What names an engine in the rerun state, known before any case runs: its
// ProgID and where it comes from, with that file's version, so that a new
// release (or a new registration) is told from the one that ran before.
#include <string>

namespace batch {

// "DovReken.DovData from C:\e\DovReken.dll 2.1.0.0"; `dll` a full path.
std::wstring DllEngineText(const std::wstring& progId, const std::wstring& dll, const std::wstring& version);

// "DovReken.DovData registered C:\e\DovReken.dll 2.1.0.0": the server of the
// ProgID's class in the registry view of a process of `bits` (32 or 64), the
// in-process one where there is one (as the engine is made); "... registered
// nowhere" without one.
std::wstring RegisteredEngineText(const std::wstring& progId, unsigned bits);

// Whether a process of `bits` finds a server of the ProgID's class.
bool IsRegistered(const std::wstring& progId, unsigned bits);

}  // namespace batch
