#pragma once
// Where the registered engine comes from, known before any case runs: the
// server file of its ProgID's class, so that the run's identity
// (batch/cases/RunSignature.h) tells a new registration from the one before.
#include <string>

namespace batch {

// The server of the ProgID's class in the registry view of a process of
// `bits` (32 or 64): the in-process one where there is one (as the engine is
// made), else the local server's program; empty without one.
std::wstring RegisteredServer(const std::wstring& progId, unsigned bits);

// Whether a process of `bits` finds a server of the ProgID's class.
bool IsRegistered(const std::wstring& progId, unsigned bits);

}  // namespace batch
