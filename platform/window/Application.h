#pragma once
// TApplication: the application object. It owns a hidden top-level window
// that owns every form (its handle is what engines get as the program's
// window), COM on the main thread as a single-threaded apartment, the forms,
// the run loop with dialog-style keys, the application title and the
// default error display. One instance per program; `Application` points at
// it while it lives.
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/ComInit.h"
#include "platform/base/Exception.h"
#include "platform/window/Form.h"
#include "platform/window/Window.h"

namespace platform {

class TApplication final : public Window {
public:
    // Creates the hidden application window, takes the title from the
    // program file's name and reads the format settings.
    TApplication();
    // Destroys what is left: forms, COM (when Initialize succeeded), window.
    ~TApplication() override;

    // The initialise step: CoInitialize(nullptr) on this thread; whether it
    // succeeded is remembered for Finalize. Does nothing else.
    void Initialize();
    bool ComInitialized() const noexcept { return com_ && com_->Succeeded(); }

    // Creates a form of class T, stores it in `reference`, then runs its
    // OnCreate. The first form created becomes the main form.
    template <class T, class... Args>
    T& CreateForm(T*& reference, Args&&... args) {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *form;
        reference = &ref;
        AdoptForm(std::move(form));
        ref.AfterConstruction();
        return ref;
    }
    TForm* MainForm() const noexcept { return mainForm_; }

    // Shows the main form with `showCommand` and handles messages until
    // Terminate (the main form's close).
    void Run(int showCommand = SW_SHOWNORMAL);
    void Terminate();
    bool Terminated() const noexcept { return terminated_; }
    // Handles the messages waiting in the queue, as the run loop does, and
    // returns when the queue is empty.
    void ProcessMessages();

    // Shutdown steps, each done once: the forms and their windows are
    // destroyed; COM is uninitialised when the initialise step succeeded.
    void DestroyForms();
    void Finalize();

    const std::wstring& Title() const noexcept { return title_; }
    // The default error display for `e`.
    void ShowException(const Exception& e);

private:
    void AdoptForm(std::unique_ptr<TForm> form);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::wstring title_;
    std::unique_ptr<ComInit> com_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    UINT taskbarCreated_ = 0;
    bool running_ = false;
    bool terminated_ = false;
};

// The application object while it lives, else null.
extern TApplication* Application;

}  // namespace platform
