/*
 * Runs the program's life on one thread: the constructor makes the hidden window, CreateForm feeds
 * AdoptForm, and Run pumps messages until WM_QUIT. Terminate sets a flag that is not cleared
 * again, so Run works once at most. Shutdown takes the forms first, then COM; both steps may be
 * repeated without effect.
 */
#include "platform/window/Application.h"

#include "platform/window/AppTitle.h"
#include "platform/window/DefaultErrorDisplay.h"
#include "platform/base/FormatSettings.h"
#include "platform/window/KeyboardNavigation.h"

namespace platform {

TApplication* Application = nullptr;

namespace {

const wchar_t* const kApplicationClass = L"platform.TApplication";

}  // namespace

TApplication::TApplication() : title_(TitleFromFileName(ProgramFileName())) {
    LoadFormatSettings();
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    WindowClassArgs cls;
    cls.className = kApplicationClass;
    cls.icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    WindowCreateArgs create;
    // A hidden top-level window (not a message-only one), so that the
    // system's broadcasts reach it.
    create.style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    create.caption = title_;
    create.x = GetSystemMetrics(SM_CXSCREEN) / 2;
    create.y = GetSystemMetrics(SM_CYSCREEN) / 2;
    create.width = 0;
    create.height = 0;
    CreateHandle(cls, create);
    // Set last, so the pointer stays null while the window is being created and if that throws.
    Application = this;
}

TApplication::~TApplication() {
    // Forms go before COM, so that interfaces they hold are released while COM is still up.
    DestroyForms();
    Finalize();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    if (!com_) com_ = std::make_unique<ComInit>();
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
    // The raw pointer is taken before the move below empties `form`.
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TApplication::Run(int showCommand) {
    if (!mainForm_ || terminated_) return;
    running_ = true;
    mainForm_->Show(showCommand);
    SetForegroundWindow(mainForm_->Handle());
    MSG msg;
    // Zero is WM_QUIT and -1 is an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // A key used for navigation is consumed here and must not be dispatched as well.
        if (TranslateNavigationKey(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    running_ = false;
    terminated_ = true;
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Posted again, because removing WM_QUIT here would leave the loop in Run waiting for
            // it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (TranslateNavigationKey(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void TApplication::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    // Before Run there is no loop to end; the flag alone makes Run return at once.
    if (running_) PostQuitMessage(0);
}

void TApplication::DestroyForms() {
    while (!forms_.empty()) forms_.pop_back();  // the last created goes first
    mainForm_ = nullptr;
}

void TApplication::Finalize() {
    if (com_) com_->Uninitialize();
}

void TApplication::ShowException(const Exception& e) { ShowDefaultError(e.Message()); }

LRESULT TApplication::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // RegisterWindowMessageW gives 0 on failure, which would otherwise match WM_NULL.
    if (message == WM_SETTINGCHANGE || (taskbarCreated_ != 0 && message == taskbarCreated_)) {
        RefreshFormatSettings();
        return DefaultHandler(message, wParam, lParam);
    }
    if (message == WM_CLOSE) {
        // Closing is left to the main form. Returning 0 without the default handler keeps this
        // window alive, as default handling of WM_CLOSE would destroy it.
        if (mainForm_)
            mainForm_->Close();
        else
            Terminate();
        return 0;
    }
    return DefaultHandler(message, wParam, lParam);
}

}  // namespace platform
