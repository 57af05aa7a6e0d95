#pragma once
// A harness program from start to end: the application's initialise step,
// the main window Form1 in the identity's variant, the run loop, then the
// shutdown: the window is destroyed, RekenDll released, COM uninitialised
// (only when its initialisation succeeded). Returns the exit code, 0.
#include "harness/window/Identity.h"

namespace harness {

int RunProgram(const Identity& identity, int showCommand);

}  // namespace harness
