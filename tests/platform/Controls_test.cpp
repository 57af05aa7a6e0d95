// The form and its controls: the form passes each control its own
// notifications and painting, whatever the control's class, so a control kind
// the form has never heard of works on it unchanged.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/window/Application.h"
#include "platform/window/Form.h"
#include "platform/window/WinControl.h"

namespace {

// A windowed control kind of the test's own: a check box that records the
// notification codes its window sends.
class CheckBox : public platform::TWinControl {
public:
    CheckBox(platform::TForm& parent, const platform::ControlArgs& args)
        : TWinControl(parent, args, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX | BS_NOTIFY, parent.TextFont()) {}
    HFONT Font() const noexcept override { return Parent().TextFont(); }
    void Notify(WORD code) override { codes.push_back(code); }
    std::vector<WORD> codes;
};

// A painted control kind of the test's own: a red square.
class RedSquare : public platform::TControl {
public:
    RedSquare(platform::TForm& parent, const platform::ControlArgs& args) : TControl(parent, args) {}
    HFONT Font() const noexcept override { return Parent().TextFont(); }
    void Paint(HDC dc) const override {
        ++paints;
        const RECT r = BoundsRect();
        const HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    mutable int paints = 0;
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<platform::TApplication>();
        app->CreateForm(form, platform::FormArgs{L"Besturing", 400, 300});
    }
    COLORREF PrintedPixel(int x, int y) {
        RECT client{};
        GetClientRect(form->Handle(), &client);
        const HDC screen = GetDC(nullptr);
        const HDC memory = CreateCompatibleDC(screen);
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        const HGDIOBJ old = SelectObject(memory, bitmap);
        SendMessageW(form->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
        const COLORREF pixel = GetPixel(memory, x, y);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return pixel;
    }

    std::unique_ptr<platform::TApplication> app;
    platform::TForm* form = nullptr;
};

TEST_F(ControlsTest, ANewWindowedKindGetsItsOwnNotifications) {
    CheckBox& box = form->Add<CheckBox>(platform::ControlArgs{L"Vinkje", 10, 10, 120, 20, L"Vinkje", 0});
    ASSERT_NE(nullptr, box.Handle());
    EXPECT_EQ(form->Handle(), GetParent(box.Handle()));
    EXPECT_EQ(reinterpret_cast<LRESULT>(form->TextFont()), SendMessageW(box.Handle(), WM_GETFONT, 0, 0));
    SendMessageW(box.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(BST_CHECKED, SendMessageW(box.Handle(), BM_GETCHECK, 0, 0));
    ASSERT_FALSE(box.codes.empty());
    EXPECT_EQ(BN_CLICKED, box.codes.back());
    box.SetCaption(L"Ander");
    wchar_t text[16] = {};
    GetWindowTextW(box.Handle(), text, 16);
    EXPECT_STREQ(L"Ander", text);
}

TEST_F(ControlsTest, OnlyAButtonTurnsItsNotificationIntoAClick) {
    int clicks = 0;
    platform::TButton& button = form->AddButton(platform::ControlArgs{L"Knop", 10, 10, 80, 25, L"Knop", 0});
    platform::TStaticText& text = form->AddStaticText(platform::ControlArgs{L"Tekst", 10, 50, 80, 20, L"Tekst", 0});
    button.OnClick = [&](platform::TObject*) { ++clicks; };
    text.OnClick = [&](platform::TObject*) { ++clicks; };
    // STN_CLICKED has the value of BN_CLICKED: a click on the text is no button click.
    const auto command = [&](platform::TControl& control, WORD code) {
        const WPARAM w = MAKEWPARAM(GetDlgCtrlID(control.Handle()), code);
        return SendMessageW(form->Handle(), WM_COMMAND, w, reinterpret_cast<LPARAM>(control.Handle()));
    };
    EXPECT_EQ(0, command(text, STN_CLICKED));
    EXPECT_EQ(0, clicks);
    EXPECT_EQ(0, command(button, BN_DOUBLECLICKED));
    EXPECT_EQ(0, clicks);
    EXPECT_EQ(0, command(button, BN_CLICKED));
    EXPECT_EQ(1, clicks);
}

TEST_F(ControlsTest, APaintedKindPaintsItselfWhereItStands) {
    RedSquare& square = form->Add<RedSquare>(platform::ControlArgs{L"Rood", 20, 20, 30, 30, L"", 0});
    EXPECT_EQ(nullptr, square.Handle());
    const RECT r = square.BoundsRect();
    EXPECT_EQ(RGB(255, 0, 0), PrintedPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), PrintedPixel(r.right + 2, r.bottom + 2));
    EXPECT_GE(square.paints, 1);
    // Painting an area away from it leaves it out.
    form->Show();
    UpdateWindow(form->Handle());
    const int before = square.paints;
    RECT away{r.right + 20, r.bottom + 20, r.right + 40, r.bottom + 40};
    InvalidateRect(form->Handle(), &away, TRUE);
    UpdateWindow(form->Handle());
    EXPECT_EQ(before, square.paints);
    InvalidateRect(form->Handle(), &r, TRUE);
    UpdateWindow(form->Handle());
    EXPECT_EQ(before + 1, square.paints);
}

}  // namespace
