#pragma once
// The worker side: a copy of the runner that creates the engine once and runs
// the cases the runner sends, one after another, as the window would. What
// they say to each other is in Protocol.h.
#include <string>

#include "harness/run/RunIdentity.h"

namespace batch {

// Runs the worker on the runner's pipe of this name; returns the exit code.
// With `dll`, the engine comes straight from that DLL instead of the registration.
int RunWorker(const harness::RunIdentity& identity, const std::wstring& pipeName, wchar_t decimalSeparator,
              const std::wstring& dll);

}  // namespace batch
