#pragma once
// The lifetime of a harness program's parts, written once: the application
// object with COM, the main window Form1 and the engine RekenDll. Shutdown
// goes window, then engine, then COM, so the engine is always released before
// COM is uninitialised on the thread. The program entry and the tests both
// live inside one.
#include <memory>

#include "harness/window/Identity.h"
#include "platform/window/Application.h"

class TForm1;

namespace harness {

class ProgramScope {
public:
    // The application object and its initialise step (COM on this thread).
    ProgramScope();
    ~ProgramScope();
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

    platform::TApplication& App() { return *app_; }
    // Builds Form1 in the identity's variant and runs its FormCreate.
    TForm1& CreateMainForm(const Identity& identity);
    // Windows, engine, COM; once. The destructor does it when nobody did.
    void Shutdown();

private:
    std::unique_ptr<platform::TApplication> app_;
};

}  // namespace harness
