#pragma once
// The processes a test's program started.
#include <windows.h>

#include <vector>

#include "platform/base/Process.h"

namespace testsupport {

// Starts a program as platform::Process does, and once more after a failed
// start: under Wine about one start in a few thousand fails ("Internal
// error", the new process could not map its shared user data). Throws what
// the second start threw.
platform::Process StartProcess(const platform::ProcessStart& start);

// The processes `parent` started that still run; with `exeName`, only those
// of that program file name.
std::vector<DWORD> ChildProcesses(DWORD parent, const wchar_t* exeName = nullptr);

// Ctrl+C as the system delivers it to a console program: a thread of its own
// started in the program at CtrlRoutine, which calls the program's handlers.
bool PressCtrlC(HANDLE process);

}  // namespace testsupport
