#pragma once
// The worker side: a copy of the runner that creates the engine once and runs
// the cases the runner sends, one after another, as the window would.
//
// Conversation (one message per line, see Channel):
//   worker: HELLO <version> <version failure>  or  NOENGINE <message>
//   runner: RUN <input> <hist1> <hist2> <output>
//   worker: DONE <code> <milliseconds> <file written or empty>
//         | ERROR <message>
//         | FAULT <message>   (then the worker ends; its engine is not trusted any more)
// The runner closes the pipe to end the worker.
#include <string>

#include "harness/Identity.h"

namespace batch {

// Runs the worker on the runner's pipe of this name; returns the exit code.
int RunWorker(const harness::Identity& identity, const std::wstring& pipeName, wchar_t decimalSeparator);

}  // namespace batch
