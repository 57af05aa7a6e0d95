// The window base class destroys its own window: a derived class need not,
// and no message of the destruction reaches a half-destroyed object.
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/window/Application.h"

namespace {

// Records, for every message it gets, whether its own members were still whole.
class Probe : public platform::Window {
public:
    explicit Probe(std::vector<UINT>& late) : late_(late) {
        platform::WindowClassArgs cls;
        cls.className = L"test.Window.Probe";
        platform::WindowCreateArgs args;
        args.style = WS_OVERLAPPEDWINDOW;
        CreateHandle(cls, args);
    }
    // Nothing here: the base destroys the window.
    ~Probe() override { whole_ = false; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (!whole_) late_.push_back(message);
        return Window::HandleMessage(message, wParam, lParam);
    }

private:
    std::vector<UINT>& late_;
    bool whole_ = true;
};

TEST(Window, TheBaseDestroysTheWindowWithoutReachingTheDerivedObject) {
    std::vector<UINT> late;
    auto probe = std::make_unique<Probe>(late);
    const HWND hwnd = probe->Handle();
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(probe.get(), platform::Window::FromHandle(hwnd));
    ShowWindow(hwnd, SW_SHOWNORMAL);
    probe.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(late.empty()) << "first of " << late.size() << ": " << (late.empty() ? 0u : late[0]);
}

TEST(Window, AWindowDestroyedFromOutsideIsUnlinked) {
    std::vector<UINT> late;
    Probe probe(late);
    const HWND hwnd = probe.Handle();
    DestroyWindow(hwnd);
    EXPECT_EQ(nullptr, probe.Handle());
    EXPECT_EQ(nullptr, platform::Window::FromHandle(hwnd));
}

TEST(Window, AFormGoesWithItsControlsWindows) {
    auto app = std::make_unique<platform::TApplication>();
    platform::TForm* form = nullptr;
    app->CreateForm(form, platform::FormArgs{L"Weg", 300, 200});
    const HWND button = form->AddButton(platform::ControlArgs{L"Knop", 10, 10, 80, 25, L"Knop", 0}).Handle();
    const HWND text = form->AddStaticText(platform::ControlArgs{L"Tekst", 10, 50, 80, 20, L"Tekst", 0}).Handle();
    const HWND window = form->Handle();
    const HWND application = app->Handle();
    app.reset();
    for (HWND hwnd : {button, text, window, application}) EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
