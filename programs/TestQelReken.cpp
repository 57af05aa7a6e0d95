// Program entry of TestQelReken.
#include <windows.h>

#include "harness/Identity.h"
#include "harness/Program.h"

// Runs the shared harness with the kTestQelReken identity and returns its result.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    return harness::RunProgram(harness::kTestQelReken, showCommand);
}
