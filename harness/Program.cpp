/*
 * Runs one program's window from start-up to exit code 0, and takes the forms and the engine down
 * before the application is finalised.
 */
#include "harness/Program.h"

#include "harness/Utest.h"
#include "platform/Application.h"

namespace harness {

int RunProgram(const Identity& identity, int showCommand) {
    platform::TApplication application;
    application.Initialize();
    application.CreateForm(Form1, identity);
    application.Run(showCommand);

    application.DestroyForms();
    Form1 = nullptr;
    // This global would otherwise hold its object past Finalize, until static destruction.
    RekenDll.Clear();
    application.Finalize();
    return 0;
}

}  // namespace harness
