/*
 * Carries out start-up and the ordered shutdown, with app_ as the mark that shutdown is still due.
 */
#include "harness/window/ProgramScope.h"

#include "harness/window/Utest.h"

namespace harness {

ProgramScope::ProgramScope() : app_(std::make_unique<platform::TApplication>()) { app_->Initialize(); }

ProgramScope::~ProgramScope() { Shutdown(); }

TForm1& ProgramScope::CreateMainForm(const Identity& identity) { return app_->CreateForm(Form1, identity); }

void ProgramScope::Shutdown() {
    // After an explicit Shutdown app_ is null, so the destructor's call ends here.
    if (!app_) return;
    app_->DestroyForms();
    Form1 = nullptr;
    RekenDll.Clear();
    app_->Finalize();
    app_.reset();
}

}  // namespace harness
