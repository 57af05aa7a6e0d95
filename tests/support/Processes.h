#pragma once
// The processes a test's program started.
#include <windows.h>

#include <vector>

namespace testsupport {

// The processes `parent` started that still run; with `exeName`, only those
// of that program file name.
std::vector<DWORD> ChildProcesses(DWORD parent, const wchar_t* exeName = nullptr);

// Ctrl+C as the system delivers it to a console program: a thread of its own
// started in the program at CtrlRoutine, which calls the program's handlers.
bool PressCtrlC(HANDLE process);

}  // namespace testsupport
