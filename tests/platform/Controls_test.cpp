// The form and its controls: the form passes each control its own
// notifications (WM_COMMAND, WM_NOTIFY), colours and painting, whatever the
// control's class, so a control kind the form has never heard of works on it
// unchanged.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <vector>

#include "platform/base/Handles.h"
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

constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kNavy = RGB(0, 0, 128);

// A windowed control kind of the test's own that colours itself: navy text on
// yellow, with a brush of its own.
class YellowNote : public platform::TWinControl {
public:
    YellowNote(platform::TForm& parent, const platform::ControlArgs& args)
        : TWinControl(parent, args, L"STATIC", SS_LEFT, parent.TextFont()), brush_(CreateSolidBrush(kYellow)) {}
    HFONT Font() const noexcept override { return Parent().TextFont(); }
    HBRUSH Colour(UINT message, HDC dc) override {
        asked.push_back(message);
        SetTextColor(dc, kNavy);
        SetBkColor(dc, kYellow);
        return brush_.Get();
    }
    HBRUSH Brush() const noexcept { return brush_.Get(); }
    std::vector<UINT> asked;

private:
    platform::UniqueBrush brush_;
};

// A windowed control kind of the test's own from the common controls: an
// up-down control, which asks its parent with WM_NOTIFY (UDN_DELTAPOS) before
// each step. `Taking` says whether this kind takes the notification; when it
// does, it lets the step through or refuses it.
class Spinner : public platform::TWinControl {
public:
    Spinner(platform::TForm& parent, const platform::ControlArgs& args)
        : TWinControl(parent, args, UPDOWN_CLASSW, 0, parent.TextFont()) {
        SendMessageW(Handle(), UDM_SETRANGE32, 0, 10);
        SendMessageW(Handle(), UDM_SETPOS32, 0, 5);
    }
    HFONT Font() const noexcept override { return Parent().TextFont(); }
    bool Notified(NMHDR& header, LRESULT& result) override {
        codes.push_back(header.code);
        if (!taking || header.code != UDN_DELTAPOS) return false;
        deltas.push_back(reinterpret_cast<NMUPDOWN&>(header).iDelta);
        result = refusing ? TRUE : FALSE;
        return true;
    }
    int Position() const { return static_cast<int>(SendMessageW(Handle(), UDM_GETPOS32, 0, 0)); }
    // A press and release of the left button on the upper arrow.
    void ClickUp() {
        RECT r{};
        GetClientRect(Handle(), &r);
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 4);
        SendMessageW(Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(Handle(), WM_LBUTTONUP, 0, at);
    }
    bool taking = true;
    bool refusing = false;
    std::vector<UINT> codes;
    std::vector<int> deltas;
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<platform::TApplication>();
        app->CreateForm(form, platform::FormArgs{L"Besturing", 400, 300});
    }
    COLORREF PrintedPixel(int x, int y) { return PrintedPixel(form->Handle(), x, y); }
    // A pixel of the window's client area as the window draws it.
    static COLORREF PrintedPixel(HWND window, int x, int y) {
        RECT client{};
        GetClientRect(window, &client);
        const HDC screen = GetDC(nullptr);
        const HDC memory = CreateCompatibleDC(screen);
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        const HGDIOBJ old = SelectObject(memory, bitmap);
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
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

TEST_F(ControlsTest, ANewKindColoursItselfAndTheOthersKeepTheFormsColours) {
    YellowNote& note = form->Add<YellowNote>(platform::ControlArgs{L"Notitie", 10, 10, 120, 20, L"Let op", 0});
    platform::TStaticText& text = form->AddStaticText(platform::ControlArgs{L"Tekst", 10, 50, 120, 20, L"Gewoon", 0});
    platform::TButton& button = form->AddButton(platform::ControlArgs{L"Knop", 10, 90, 80, 25, L"Knop", 0});

    // As the windows draw themselves: the new kind on its own background, the
    // static text on the form's face.
    const struct {
        HWND window;
        COLORREF background;
    } drawn[] = {{note.Handle(), kYellow}, {text.Handle(), GetSysColor(COLOR_BTNFACE)}};
    for (const auto& d : drawn) {
        RECT r{};
        GetClientRect(d.window, &r);
        EXPECT_EQ(d.background, PrintedPixel(d.window, r.right - 2, r.bottom - 2));
    }
    ASSERT_FALSE(note.asked.empty());
    EXPECT_EQ(static_cast<UINT>(WM_CTLCOLORSTATIC), note.asked.back());

    // What the form answers each window's question, and the colours it leaves in the DC.
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const struct {
        UINT message;
        HWND window;
        HBRUSH brush;
        COLORREF textColour, background;
    } answers[] = {
        {WM_CTLCOLORSTATIC, note.Handle(), note.Brush(), kNavy, kYellow},
        {WM_CTLCOLORSTATIC, text.Handle(), GetSysColorBrush(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWTEXT),
         GetSysColor(COLOR_BTNFACE)},
        {WM_CTLCOLORSTATIC, nullptr, GetSysColorBrush(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWTEXT),
         GetSysColor(COLOR_BTNFACE)},
    };
    for (const auto& a : answers) {
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkColor(dc, RGB(4, 5, 6));
        const LRESULT brush =
            SendMessageW(form->Handle(), a.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(a.window));
        EXPECT_EQ(reinterpret_cast<LRESULT>(a.brush), brush);
        EXPECT_EQ(a.textColour, GetTextColor(dc));
        EXPECT_EQ(a.background, GetBkColor(dc));
    }
    // A button's colours stay the system's.
    EXPECT_EQ(DefWindowProcW(form->Handle(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(button.Handle())),
              SendMessageW(form->Handle(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(button.Handle())));
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_F(ControlsTest, ANewKindGetsItsOwnWmNotifyAndItsAnswerCounts) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    form->Show();
    const struct {
        bool taking, refusing;
        int position;  // after one step up from 5
    } cases[] = {{true, false, 6}, {true, true, 5}, {false, false, 6}};
    int top = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "taking " << c.taking << ", refusing " << c.refusing);
        Spinner& spinner = form->Add<Spinner>(platform::ControlArgs{L"Teller", 10, top, 20, 30, L"", 0});
        top += 40;
        spinner.taking = c.taking;
        spinner.refusing = c.refusing;
        spinner.ClickUp();
        EXPECT_EQ(c.position, spinner.Position());
        ASSERT_FALSE(spinner.codes.empty());
        EXPECT_EQ(static_cast<UINT>(UDN_DELTAPOS), spinner.codes.front());
        if (c.taking) {
            EXPECT_EQ(std::vector<int>{1}, spinner.deltas);
        }
    }
}

}  // namespace
