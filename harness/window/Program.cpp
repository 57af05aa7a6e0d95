/*
 * Runs one program inside a ProgramScope, whose destructor still shuts down if a step throws.
 */
#include "harness/window/Program.h"

#include "harness/window/ProgramScope.h"

namespace harness {

int RunProgram(const Identity& identity, int showCommand) {
    ProgramScope program;
    program.CreateMainForm(identity);
    program.App().Run(showCommand);
    program.Shutdown();
    return 0;
}

}  // namespace harness
