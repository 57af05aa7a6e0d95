// The main window of the three programs as built: caption, outer size and
// place, every component with its class, caption, place, size, font and Tag,
// the Tab order and first focus, the label colour, scrolling and resizing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "harness/window/UtestLayout.h"
#include "platform/window/Colors.h"
#include "tests/harness/FormFixture.h"
#include "tests/support/TestEngines.h"
#include "tests/support/UiDriver.h"

namespace {

using formtest::AppScope;
using harness::Identity;

using harness::ControlKind;
using harness::LayoutRow;

// The layout table (harness/UtestLayout.cpp) is the one source of the places
// and sizes; the tests check that the window is built from it. What the
// design fixes beyond the table's numbers is pinned here: the captions and
// Tags the user sees, which value label belongs to which caption text, the
// reading order from top to bottom, and the top-left anchors.
struct Pinned {
    std::vector<std::pair<const wchar_t*, const wchar_t*>> captions;  // name, caption
    // Pairs by which the layout test checks that each value label stands beside the right caption
    // text.
    std::vector<std::pair<const wchar_t*, const wchar_t*>> rows;      // caption text, its value label
    // Only components that lie strictly below one another may be in this list, since each top is
    // compared with the one before.
    std::vector<const wchar_t*> topToBottom;
};

// For the program with histories. "Invoer  XML:" has two blanks here and one in the other
// programs; the captions are compared exactly.
const Pinned kQelPinned{
    {{L"Button1", L"Select XML"},
     {L"Button4", L"Select XML"},
     {L"Button5", L"Select XML"},
     {L"Button2", L"Bereken uitvoer"},
     {L"StaticText1", L"Versie DLL"},
     {L"StaticText2", L"Invoer  XML:"},
     {L"StaticText6", L"Historie1 XML:"},
     {L"StaticText7", L"Historie2 XML:"},
     {L"StaticText3", L"Uitvoer XML:"},
     {L"StaticText4", L"Foutcode"},
     {L"StaticText5", L"Rekentijd"}},
    {{L"StaticText1", L"LblVersie"},
     {L"StaticText2", L"LblInput"},
     {L"StaticText6", L"LblHist1"},
     {L"StaticText7", L"LblHist2"},
     {L"StaticText3", L"LblUitvoer"},
     {L"StaticText4", L"LblFoutcode"},
     {L"StaticText5", L"LblReken"}},
    {L"StaticText1", L"Button1", L"Button4", L"Button5", L"Button2", L"StaticText3", L"StaticText4", L"StaticText5"},
};

// Shared by the two programs without histories, whose captions and order are the same.
const Pinned kDovZepPinned{
    {{L"Button1", L"Kies een xml"},
     {L"Button2", L"Bereken uitvoer"},
     {L"StaticText1", L"Versie DLL"},
     {L"StaticText2", L"Invoer XML:"},
     {L"StaticText3", L"Uitvoer XML:"},
     {L"StaticText4", L"Foutcode"},
     {L"StaticText5", L"Rekentijd"}},
    {{L"StaticText1", L"LblVersie"},
     {L"StaticText2", L"LblInvoer"},
     {L"StaticText3", L"LblUitvoer"},
     {L"StaticText4", L"LblFoutcode"},
     {L"StaticText5", L"LblReken"}},
    {L"StaticText1", L"Button1", L"StaticText2", L"Button2", L"StaticText3", L"StaticText4", L"StaticText5"},
};

const Pinned& PinnedFor(const Identity& id) { return id.hasHistories ? kQelPinned : kDovZepPinned; }

// Gives a reference into the layout table. An unknown name is recorded as a failure and the test
// goes on with an empty row.
const LayoutRow& RowOf(const Identity& id, const std::wstring& name) {
    for (const LayoutRow& row : harness::LayoutFor(id))
        if (row.args.name == name) return row;
    ADD_FAILURE() << "no row " << testing::PrintToString(name);
    // Static, because the reference must stay valid after the return.
    static const LayoutRow none{};
    return none;
}

// Independent measuring: a font made here, not the form's.
struct Measure {
    // Made in the constructor and deleted in the destructor. A copy would delete the same font
    // twice, so objects of this type are not to be copied.
    HFONT font;
    // Expects a height as Points gives it. A negative height asks for the size of the characters,
    // a positive one for the size of the whole line cell.
    explicit Measure(int height, bool bold = false) {
        font = CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           L"MS Sans Serif");
    }
    ~Measure() { DeleteObject(font); }
    SIZE Extent(const std::wstring& text) const {
        HDC dc = GetDC(nullptr);
        // The old font is put back before the device context is released, so that our font is no
        // longer in use when the destructor deletes it.
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return size;
    }
    // The height of a whole text line, ascent and descent together, which does not depend on any
    // particular text.
    int TextHeight() const {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return tm.tmHeight;
    }
};

int PixelsPerInch() {
    HDC dc = GetDC(nullptr);
    const int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return ppi;
}
// 8 and 10 points: -11 and -13 pixels at 96 pixels per inch.
int Points(int points) { return -MulDiv(points, PixelsPerInch(), 72); }

using testsupport::ClassOf;
using testsupport::TextOf;
// A null or invalid handle leaves the structure all zero, so the comparisons of face name and
// height then fail.
LOGFONTW FontOf(HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    return lf;
}
// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    // GetWindowRect gives screen coordinates. The 2 makes the call convert both corners of the
    // rectangle.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class LayoutTest : public ::testing::TestWithParam<const Identity*> {
protected:
    void SetUp() override {
        testsupport::RegisterTestEngines();
        // The engine answers its default version.
        SetEnvironmentVariableW(L"REKENTEST_VERSIE", nullptr);
        // The window is created after the engine is registered and its version is set, because the
        // version label is already filled when the window has been built.
        form = &scope.CreateMainForm(*GetParam());
        // The measured line height of the 8 point font on this machine. Scaled uses it to turn the
        // places in the layout table into pixels.
        scale = Measure(Points(8)).TextHeight();
    }
    // The table is designed for a line height of 13. At 13 a left of 40 stays 40; at 16 it becomes
    // 40 * 16 / 13, rounded to 49.
    int Scaled(int design) const { return MulDiv(design, scale, 13); }
    void ShowAndSettle() {
        // Showing, activating and painting take several messages, so they are handled for about
        // 200 milliseconds before a test looks at the window.
        form->Show(SW_SHOWNORMAL);
        SetForegroundWindow(form->Handle());
        for (int i = 0; i < 20; ++i) {
            scope.App().ProcessMessages();
            Sleep(10);
        }
    }
    void Resize(int width, int height) {
        // The sizes are those of the outer window. The flags keep its place and its order among
        // other windows and do not activate it.
        SetWindowPos(form->Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        scope.App().ProcessMessages();
    }
    // Keyboard tests need the foreground, which other test programs running
    // at the same time may take away: `steps` runs again, up to a few times,
    // until it ran from start to end with this window in the foreground.
    template <class Steps>
    bool WithForeground(Steps steps) {
        // Test programs that do the same back off for a random while, so
        // that one of them wins.
        srand(GetCurrentProcessId());
        // Gives up after 40 seconds, so a machine that never hands over the foreground makes the
        // test fail instead of hang.
        const ULONGLONG end = GetTickCount64() + 40000;
        while (GetTickCount64() < end) {
            if (BringToForeground()) {
                // May run more than once, so the steps must reset whatever they collect and must
                // not rely on the state an earlier attempt left.
                steps();
                scope.App().ProcessMessages();
                // Tested after the steps as well. If the foreground was lost on the way, keys may
                // have gone elsewhere and the attempt does not count.
                if (GetForegroundWindow() == form->Handle()) return true;
            }
            // Waits between 100 and 999 milliseconds.
            Sleep(100 + rand() % 900);
        }
        return false;
    }
    bool BringToForeground() {
        const ULONGLONG end = GetTickCount64() + 500;
        while (GetTickCount64() < end) {
            // The system may refuse this call without harm, so it is repeated for up to half a
            // second until the window really is in front.
            SetForegroundWindow(form->Handle());
            scope.App().ProcessMessages();
            // Both are needed: the first is about the whole desktop, the second about this
            // thread's own active window.
            if (GetForegroundWindow() == form->Handle() && GetActiveWindow() == form->Handle()) return true;
            Sleep(20);
        }
        return false;
    }
    std::vector<RECT> ChildRects() const {
        std::vector<RECT> rects;
        // Labels have no window, so their rectangle comes from the component; all others are
        // measured on the real window. The order is that of the components, so two lists can be
        // compared index by index.
        for (const auto& c : form->Components())
            rects.push_back(c->Handle() ? ChildRect(c->Handle()) : c->BoundsRect());
        return rects;
    }

    AppScope scope;
    TForm1* form = nullptr;
    int scale = 13;
};

TEST_P(LayoutTest, WindowHasItsCaptionSizeAndPlace) {
    const HWND hwnd = form->Handle();
    EXPECT_EQ(GetParam()->caption, TextOf(hwnd));
    EXPECT_EQ(GetParam()->caption, form->Caption());
    EXPECT_FALSE(IsWindowVisible(hwnd)) << "built hidden";
    RECT r{};
    GetWindowRect(hwnd, &r);
    // The outer size is fixed at 696 by 480 and, unlike the controls, not scaled with the font.
    EXPECT_EQ(696, r.right - r.left);
    EXPECT_EQ(480, r.bottom - r.top);
    // Centred on the primary screen: with a width of 1920 the left edge is at (1920 - 696) / 2 =
    // 612.
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 696) / 2, r.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - 480) / 2, r.top);
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    // The mask is compared with itself, so every bit of the style must be set. A test for non-zero
    // would accept any one of them.
    EXPECT_EQ(static_cast<LONG>(WS_OVERLAPPEDWINDOW), style & static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(nullptr, GetMenu(hwnd));
    EXPECT_EQ(scope.App().Handle(), GetWindow(hwnd, GW_OWNER)) << "owned by the application window";
    // The system keeps one brush per system colour, so equal handles mean the same colour.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(GetSysColorBrush(COLOR_BTNFACE)), GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND));
    const LOGFONTW lf = FontOf(form->WindowFont());
    EXPECT_STREQ(L"MS Sans Serif", lf.lfFaceName);
    EXPECT_EQ(Points(8), lf.lfHeight);
    EXPECT_EQ(FW_NORMAL, lf.lfWeight);
    EXPECT_EQ(DEFAULT_CHARSET, lf.lfCharSet);

    ShowAndSettle();
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // Measured again, because showing the window must not change its size.
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(696, r.right - r.left);
    EXPECT_EQ(480, r.bottom - r.top);
}

TEST_P(LayoutTest, TheLayoutKeepsWhatTheDesignFixes) {
    const Identity& id = *GetParam();
    const Pinned& pinned = PinnedFor(id);
    for (const auto& [name, caption] : pinned.captions) {
        const LayoutRow& row = RowOf(id, name);
        EXPECT_EQ(caption, row.args.caption) << testing::PrintToString(std::wstring(name));
        // Compared as strings: the names are plain pointers, and comparing those would compare
        // addresses.
        const bool select = name == std::wstring(L"Button4") || name == std::wstring(L"Button5");
        // Button4 must have Tag 1, Button5 Tag 2 and everything else in the list 0. The select
        // buttons share a handler, so the Tag tells it which field to fill.
        EXPECT_EQ(select ? (name == std::wstring(L"Button4") ? 1 : 2) : 0, row.args.tag) << "the select target";
    }
    for (const LayoutRow& row : harness::LayoutFor(id)) {
        if (row.kind == ControlKind::Label) {
            EXPECT_EQ(L"", row.args.caption) << "value labels start empty";
        }
    }
    // A value label stands on its caption text's row, to the right of it.
    for (const auto& [textName, labelName] : pinned.rows) {
        const platform::ControlArgs& text = RowOf(id, textName).args;
        const platform::ControlArgs& label = RowOf(id, labelName).args;
        SCOPED_TRACE(testing::PrintToString(std::wstring(labelName)));
        EXPECT_EQ(ControlKind::Label, RowOf(id, labelName).kind);
        // The label's top may lie anywhere from the text's top up to, but not including, its
        // bottom. For a text at 72 with a height of 20 that is 72 to 91.
        EXPECT_GE(label.top, text.top);
        EXPECT_LT(label.top, text.top + text.height);
        EXPECT_GE(label.left, text.left + text.width);
    }
    // Read from top to bottom, and the top-left corner where the design puts it.
    for (size_t i = 1; i < pinned.topToBottom.size(); ++i)
        EXPECT_LT(RowOf(id, pinned.topToBottom[i - 1]).args.top, RowOf(id, pinned.topToBottom[i]).args.top) << i;
    EXPECT_EQ(40, RowOf(id, L"StaticText1").args.left);
    EXPECT_EQ(24, RowOf(id, L"StaticText1").args.top);
    EXPECT_EQ(40, RowOf(id, L"Button1").args.left);
    EXPECT_EQ(72, RowOf(id, L"Button1").args.top);
    // Only the left edge is fixed here; how far down the button stands follows from the order
    // checked above.
    EXPECT_EQ(40, RowOf(id, L"Button2").args.left);
    // The select buttons share one handler; the compute button has its own.
    for (const LayoutRow& row : harness::LayoutFor(id)) {
        const std::wstring& name = row.args.name;
        // Decided by name first and by kind second, so any further button in the table is expected
        // to be a select button.
        const harness::ClickHandler wanted = name == L"Button2"                ? harness::ClickHandler::Button2Click
                                             : row.kind == ControlKind::Button ? harness::ClickHandler::Button1Click
                                                                               : harness::ClickHandler::None;
        EXPECT_EQ(wanted, row.onClick) << testing::PrintToString(name);
    }
}

TEST_P(LayoutTest, EveryComponentAsTheLayoutSays) {
    const std::vector<LayoutRow>& expected = harness::LayoutFor(*GetParam());
    // Stops here when the counts differ, since the loop below pairs rows and components by their
    // index.
    ASSERT_EQ(expected.size(), form->Components().size());
    const Measure text(Points(10)), button(Points(8), true);
    const int border = GetSystemMetrics(SM_CXBORDER), borderY = GetSystemMetrics(SM_CYBORDER);
    for (size_t i = 0; i < expected.size(); ++i) {
        const platform::ControlArgs& e = expected[i].args;
        // The components are in the order of the table's rows; a change of that order in one of
        // the two breaks every comparison below.
        const platform::TControl& c = *form->Components()[i];
        SCOPED_TRACE(testing::Message() << "component " << i);
        EXPECT_EQ(e.name, c.Name());
        EXPECT_EQ(e.tag, c.Tag());
        // After start-up the version label shows the engine's version.
        const std::wstring caption = e.name == L"LblVersie" ? L"RekenTest 1.0" : e.caption;
        EXPECT_EQ(caption, c.Caption());
        // Place is compared for every kind. Size is handled per kind, because labels and caption
        // texts measure their own text and only buttons take it from the table.
        EXPECT_EQ(Scaled(e.left), c.Left());
        EXPECT_EQ(Scaled(e.top), c.Top());
        LOGFONTW lf{};
        // Each branch also fills lf from its own component, for the font checks that follow the
        // switch.
        switch (expected[i].kind) {
            case ControlKind::Label: {
                EXPECT_NE(nullptr, dynamic_cast<const platform::TLabel*>(&c));
                EXPECT_EQ(nullptr, c.Handle()) << "painted by the form";
                // Sized to its text; an empty caption measures as one blank.
                const SIZE size = text.Extent(caption.empty() ? L" " : caption);
                // The exact text size without a margin.
                EXPECT_EQ(size.cx, c.Width());
                EXPECT_EQ(size.cy, c.Height());
                lf = FontOf(c.Font());
                EXPECT_EQ(Points(10), lf.lfHeight);
                EXPECT_EQ(FW_NORMAL, lf.lfWeight);
                break;
            }
            case ControlKind::StaticText: {
                EXPECT_NE(nullptr, dynamic_cast<const platform::TStaticText*>(&c));
                ASSERT_NE(nullptr, c.Handle());
                EXPECT_EQ(L"static", [&] {
                    // Class names differ in case between versions of the controls, so they are
                    // compared in lower case.
                    std::wstring s = ClassOf(c.Handle());
                    for (auto& ch : s) ch = towlower(ch);
                    return s;
                }());
                EXPECT_EQ(e.caption, TextOf(c.Handle()));
                const SIZE size = text.Extent(e.caption);
                // The text plus two border widths on each side: with a border of 1 pixel, a text
                // 60 wide gives a control of 64.
                EXPECT_EQ(size.cx + 4 * border, c.Width());
                EXPECT_EQ(size.cy + 4 * borderY, c.Height());
                // The component's own numbers could be right while the window stands elsewhere, so
                // the real window is measured too.
                const RECT r = ChildRect(c.Handle());
                EXPECT_EQ(c.Left(), r.left);
                EXPECT_EQ(c.Top(), r.top);
                EXPECT_EQ(c.Width(), r.right - r.left);
                EXPECT_EQ(c.Height(), r.bottom - r.top);
                const LONG style = GetWindowLongW(c.Handle(), GWL_STYLE);
                EXPECT_EQ(0, style & WS_TABSTOP);
                // The margin in the size above is therefore empty space and not a visible border,
                // in the plain style or the extended one.
                EXPECT_EQ(0, style & (WS_BORDER | SS_SUNKEN));
                EXPECT_EQ(0, GetWindowLongW(c.Handle(), GWL_EXSTYLE) & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
                // The font still belongs to the control and is only read here, so it must not be
                // deleted.
                lf = FontOf(reinterpret_cast<HFONT>(SendMessageW(c.Handle(), WM_GETFONT, 0, 0)));
                EXPECT_EQ(Points(10), lf.lfHeight);
                EXPECT_EQ(FW_NORMAL, lf.lfWeight);
                break;
            }
            case ControlKind::Button: {
                EXPECT_NE(nullptr, dynamic_cast<const platform::TButton*>(&c));
                ASSERT_NE(nullptr, c.Handle());
                EXPECT_EQ(L"button", [&] {
                    std::wstring s = ClassOf(c.Handle());
                    for (auto& ch : s) ch = towlower(ch);
                    return s;
                }());
                EXPECT_EQ(e.caption, TextOf(c.Handle()));
                EXPECT_EQ(Scaled(e.width), c.Width());
                EXPECT_EQ(Scaled(e.height), c.Height());
                const RECT r = ChildRect(c.Handle());
                // The place and size of the real window, which must agree with the component's
                // values tested just before.
                EXPECT_EQ(Scaled(e.left), r.left);
                EXPECT_EQ(Scaled(e.top), r.top);
                EXPECT_EQ(Scaled(e.width), r.right - r.left);
                EXPECT_EQ(Scaled(e.height), r.bottom - r.top);
                const LONG style = GetWindowLongW(c.Handle(), GWL_STYLE);
                EXPECT_NE(0, style & WS_TABSTOP);
                // The button kind shares its bits with other styles, so it has to be masked out
                // before it is compared.
                EXPECT_EQ(BS_PUSHBUTTON, style & BS_TYPEMASK);
                lf = FontOf(reinterpret_cast<HFONT>(SendMessageW(c.Handle(), WM_GETFONT, 0, 0)));
                EXPECT_EQ(Points(8), lf.lfHeight);
                EXPECT_EQ(FW_BOLD, lf.lfWeight);
                (void)button;
                break;
            }
        }
        // The same for every component, whichever branch filled lf.
        EXPECT_STREQ(L"MS Sans Serif", lf.lfFaceName);
        EXPECT_EQ(DEFAULT_CHARSET, lf.lfCharSet);
        EXPECT_EQ(0, lf.lfItalic);
    }
}

TEST_P(LayoutTest, FieldsAreBoundByName) {
    const bool q = GetParam()->hasHistories;
    // The field and the lookup by name must give the same object. Two nulls would also be equal,
    // which is why the loop below tests for null separately.
    EXPECT_EQ(form->FindComponent(L"LblVersie"), form->LblVersie);
    EXPECT_EQ(form->FindComponent(L"LblUitvoer"), form->LblUitvoer);
    EXPECT_EQ(form->FindComponent(L"LblFoutcode"), form->LblFoutcode);
    EXPECT_EQ(form->FindComponent(L"LblReken"), form->LblReken);
    EXPECT_EQ(form->FindComponent(L"Button1"), form->Button1);
    EXPECT_EQ(form->FindComponent(L"Button2"), form->Button2);
    for (auto* p : {static_cast<void*>(form->LblVersie), static_cast<void*>(form->LblUitvoer),
                    static_cast<void*>(form->LblFoutcode), static_cast<void*>(form->LblReken),
                    static_cast<void*>(form->Button1), static_cast<void*>(form->Button2),
                    static_cast<void*>(form->StaticText1), static_cast<void*>(form->StaticText5)})
        EXPECT_NE(nullptr, p);
    // Together with the next line: exactly one of the two input labels exists in each program.
    EXPECT_EQ(q, form->LblInput != nullptr);
    EXPECT_EQ(!q, form->LblInvoer != nullptr);
    // The components of the histories exist all together or not at all.
    for (auto* p : {static_cast<void*>(form->LblHist1), static_cast<void*>(form->LblHist2),
                    static_cast<void*>(form->Button4), static_cast<void*>(form->Button5),
                    static_cast<void*>(form->StaticText6), static_cast<void*>(form->StaticText7)})
        EXPECT_EQ(q, p != nullptr);
    // The same object and not just equal values: the form refers to the row it was created with.
    EXPECT_EQ(GetParam(), &TForm1Probe::Identity(*form));
    EXPECT_EQ(L"", TForm1Probe::InvoerPad(*form));
    EXPECT_EQ(L"", TForm1Probe::Hist1Pad(*form));
    EXPECT_EQ(L"", TForm1Probe::Hist2Pad(*form));
    // The global pointer and the application's main window are both set by the time the window has
    // been created.
    EXPECT_EQ(Form1, form);
    EXPECT_EQ(scope.App().MainForm(), form);
}

TEST_P(LayoutTest, ButtonsAreWiredToTheirHandlers) {
    EXPECT_TRUE(static_cast<bool>(form->Button1->OnClick));
    EXPECT_TRUE(static_cast<bool>(form->Button2->OnClick));
    if (GetParam()->hasHistories) {
        EXPECT_TRUE(static_cast<bool>(form->Button4->OnClick));
        EXPECT_TRUE(static_cast<bool>(form->Button5->OnClick));
    }
    // Labels and caption texts must stay without a handler, or a click on them would start an
    // action.
    for (const auto& c : form->Components()) {
        if (!dynamic_cast<const platform::TButton*>(c.get())) {
            EXPECT_FALSE(static_cast<bool>(c->OnClick));
        }
    }
}

TEST_P(LayoutTest, TabOrderAndFirstFocus) {
    const bool q = GetParam()->hasHistories;
    // The windows in creation order are the Tab order.
    std::vector<std::wstring> order;
    // Walks the child windows from the top down. Labels are painted by the form and have no
    // window, so they do not appear in this list.
    for (HWND child = GetWindow(form->Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        order.push_back(form->FindControl(child)->Name());
    const std::vector<std::wstring> expectedOrder =
        q ? std::vector<std::wstring>{L"Button1",     L"StaticText1", L"StaticText2", L"StaticText3",
                                      L"Button2",     L"StaticText4", L"StaticText5", L"StaticText6",
                                      L"StaticText7", L"Button4",     L"Button5"}
          : std::vector<std::wstring>{L"Button1", L"StaticText1", L"StaticText2", L"StaticText3",
                                      L"Button2", L"StaticText4", L"StaticText5"};
    EXPECT_EQ(expectedOrder, order);

    // The system's Tab walk over the window goes round the buttons only.
    std::vector<platform::TButton*> cycle{form->Button1, form->Button2};
    // Follows the creation order above with the caption texts left out, so Button4 and Button5
    // come after Button2.
    if (q) cycle = {form->Button1, form->Button2, form->Button4, form->Button5};
    // Without a starting control the walk gives the first one that can take the focus.
    EXPECT_EQ(form->Button1->Handle(), GetNextDlgTabItem(form->Handle(), nullptr, FALSE));
    for (size_t i = 0; i < cycle.size(); ++i) {
        const HWND next = cycle[(i + 1) % cycle.size()]->Handle();
        // Adding the size before subtracting 1 keeps the unsigned index from going below zero: for
        // i = 0 and four buttons it is 3, the last one.
        const HWND previous = cycle[(i + cycle.size() - 1) % cycle.size()]->Handle();
        EXPECT_EQ(next, GetNextDlgTabItem(form->Handle(), cycle[i]->Handle(), FALSE)) << i;
        EXPECT_EQ(previous, GetNextDlgTabItem(form->Handle(), cycle[i]->Handle(), TRUE)) << i;
    }

    // With the keyboard, while the window has the foreground.
    form->Show(SW_SHOWNORMAL);
    std::vector<HWND> focus;
    HWND firstFocus = nullptr;
    bool firstAttempt = true;
    // The focus is collected inside the steps and checked after them, so an attempt that lost the
    // foreground causes no failures of its own.
    ASSERT_TRUE(WithForeground([&] {
        if (firstAttempt) {
            // Read before anything moves the focus, and only in the first attempt; later ones
            // could no longer see where it was at opening.
            firstFocus = GetFocus();  // when the window opens
            firstAttempt = false;
        } else {
            SetFocus(form->Button1->Handle());  // a new attempt starts where the first did
        }
        // Drops what an interrupted attempt has collected, or the count below would be too high.
        focus.clear();
        focus.push_back(GetFocus());
        for (bool shift : {false, true}) {
            BYTE keys[256] = {};
            GetKeyboardState(keys);
            // Posted messages do not change the key state, so Shift is set in this thread's own
            // table. The high bit means that the key is down.
            keys[VK_SHIFT] = shift ? 0x80 : 0;
            SetKeyboardState(keys);
            for (size_t i = 0; i < cycle.size(); ++i) {
                // Posted and not sent, so that the key passes through the application's message
                // loop. It goes to whichever control has the focus at that moment.
                PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
                scope.App().ProcessMessages();
                focus.push_back(GetFocus());
            }
            // Shift is released again, or later tests in the same thread would find it pressed.
            keys[VK_SHIFT] = 0;
            SetKeyboardState(keys);
        }
    }));
    // The start, one round of Tab and one of Shift+Tab: 5 entries for two buttons, 9 for four.
    ASSERT_EQ(1 + 2 * cycle.size(), focus.size());
    EXPECT_EQ(form->Button1->Handle(), firstFocus) << "Button1 has the focus when the window opens";
    EXPECT_EQ(form->Button1->Handle(), focus[0]);
    for (size_t i = 1; i <= cycle.size(); ++i) {
        // With two buttons, focus[1] is Button2 and focus[2] is Button1 again; then, going back,
        // focus[3] is Button2 and focus[4] is Button1.
        EXPECT_EQ(cycle[i % cycle.size()]->Handle(), focus[i]) << "Tab " << i;
        EXPECT_EQ(cycle[(cycle.size() - i) % cycle.size()]->Handle(), focus[cycle.size() + i]) << "Shift+Tab " << i;
    }
}

TEST_P(LayoutTest, CaptionTextsNeverTakeTheFocus) {
    form->Show(SW_SHOWNORMAL);
    ASSERT_TRUE(WithForeground([&] {
        // The click is sent straight to the caption text's window, at a point just inside its
        // corner, so it does not depend on where the mouse is.
        SendMessageW(form->StaticText1->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageW(form->StaticText1->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        scope.App().ProcessMessages();
    }));
    EXPECT_NE(form->StaticText1->Handle(), GetFocus());
}

TEST_P(LayoutTest, EnterAndSpacePressTheFocusedButton) {
    form->Show(SW_SHOWNORMAL);
    std::vector<platform::TObject*> senders;
    // Replaces the form's own handler, so no computation starts and only the presses are recorded.
    form->Button2->OnClick = [&](platform::TObject* sender) { senders.push_back(sender); };
    ASSERT_TRUE(WithForeground([&] {
        // An attempt may be repeated, so the presses of an earlier one must not be counted.
        senders.clear();
        SetFocus(form->Button2->Handle());
        // Handled before Space is posted, so that the two presses are recorded in this order.
        PostMessageW(form->Button2->Handle(), WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(form->Button2->Handle(), WM_CHAR, L'\r', 1);
        scope.App().ProcessMessages();
        PostMessageW(form->Button2->Handle(), WM_KEYDOWN, VK_SPACE, 1);
        // A button acts when Space is released, not when it goes down. The high bits mark the
        // message as the release of a key that was down, as a real keyboard does.
        PostMessageW(form->Button2->Handle(), WM_KEYUP, VK_SPACE, 0xC0000001);
        scope.App().ProcessMessages();
    }));
    // One press for each key: a key that acted twice would be noticed as well as one that did
    // nothing.
    ASSERT_EQ(2u, senders.size());
    EXPECT_EQ(form->Button2, senders[0]);
    EXPECT_EQ(form->Button2, senders[1]);
    EXPECT_NE(nullptr, dynamic_cast<platform::TButton*>(senders[1]));
}

TEST_P(LayoutTest, LabelsArePaintedInMoneyGreen) {
    ShowAndSettle();
    form->LblReken->SetCaption(L"      ");  // blanks only: the whole label is background
    // Paints at once, so that the pixels read below show the new caption.
    UpdateWindow(form->Handle());
    const RECT r = form->LblReken->BoundsRect();
    // Makes sure that the middle of the label lies well inside it.
    ASSERT_GT(r.right - r.left, 4);
    HDC dc = GetDC(form->Handle());
    const COLORREF inside = GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Three pixels to the right of the label, where the form's own background must show.
    const COLORREF outside = GetPixel(dc, r.right + 3, (r.top + r.bottom) / 2);
    ReleaseDC(form->Handle(), dc);
    EXPECT_EQ(platform::clMoneyGreen, inside);
    // The colour is also given as plain numbers, so a changed constant does not go unnoticed.
    EXPECT_EQ(RGB(192, 220, 192), inside);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), outside);

    // The same drawn into a bitmap of our own, whatever covers the screen.
    RECT client{};
    GetClientRect(form->Handle(), &client);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made for the screen and not for the memory context, which starts out monochrome and would
    // give a bitmap without colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Asks the form to draw its background and its content into the bitmap. The labels have no
    // window, so the form must paint them here too.
    SendMessageW(form->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(RGB(192, 220, 192), GetPixel(memory, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(RGB(192, 220, 192), GetPixel(memory, r.left, r.top));
    // Right and bottom lie just outside a rectangle. The last pixel of the label is therefore one
    // less, and the pixel at (right, bottom) already belongs to the form.
    EXPECT_EQ(RGB(192, 220, 192), GetPixel(memory, r.right - 1, r.bottom - 1));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), GetPixel(memory, r.right, r.bottom));
    // The bitmap must be taken out of the context before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

TEST_P(LayoutTest, LabelSizesItselfToItsCaption) {
    const Measure text(Points(10));
    platform::TLabel& label = *form->LblUitvoer;
    // Kept to show that the label grows to the right only and its top-left corner stays in place.
    const int left = label.Left(), top = label.Top();
    label.SetCaption(L"C:\\Data\\Run_out.xml");
    EXPECT_EQ(L"C:\\Data\\Run_out.xml", label.Caption());
    EXPECT_EQ(text.Extent(L"C:\\Data\\Run_out.xml").cx, label.Width());
    EXPECT_EQ(text.TextHeight(), label.Height());
    EXPECT_EQ(left, label.Left());
    EXPECT_EQ(top, label.Top());
    // One blank wide and not zero, so an empty label still shows as a small coloured field.
    label.SetCaption(L"");
    EXPECT_EQ(text.Extent(L" ").cx, label.Width());
}

TEST_P(LayoutTest, ResizingMovesNothing) {
    ShowAndSettle();
    const std::vector<RECT> before = ChildRects();
    // Larger, smaller and back to the designed size. Each is compared with the first measurement,
    // so small shifts cannot add up unseen.
    for (auto size : {SIZE{900, 700}, SIZE{500, 420}, SIZE{696, 480}}) {
        Resize(size.cx, size.cy);
        const std::vector<RECT> after = ChildRects();
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_TRUE(EqualRect(&before[i], &after[i])) << "component " << i << " at " << size.cx << "x" << size.cy;
    }
    // Read after the last size in the list, which is the designed one.
    const LONG style = GetWindowLongW(form->Handle(), GWL_STYLE);
    EXPECT_EQ(0, style & (WS_HSCROLL | WS_VSCROLL)) << "everything fits at the designed size";
}

TEST_P(LayoutTest, ScrollBarsAppearWhenTheWindowIsSmallerThanItsControls) {
    ShowAndSettle();
    const std::vector<RECT> before = ChildRects();
    // Too small in both directions, so both bars are needed.
    Resize(160, 200);
    LONG style = GetWindowLongW(form->Handle(), GWL_STYLE);
    EXPECT_NE(0, style & WS_HSCROLL);
    EXPECT_NE(0, style & WS_VSCROLL);
    // Counts the components that moved, so the failure message gives a single number.
    EXPECT_EQ(0, [&] {
        const std::vector<RECT> now = ChildRects();
        int moved = 0;
        for (size_t i = 0; i < now.size(); ++i) moved += EqualRect(&before[i], &now[i]) ? 0 : 1;
        return moved;
    }()) << "a bar appearing moves nothing";

    // Scrolling moves the content; every component keeps its place in it.
    SendMessageW(form->Handle(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    // SB_LINEDOWN has the same value as SB_LINERIGHT, so here it scrolls one step to the right.
    SendMessageW(form->Handle(), WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    scope.App().ProcessMessages();
    const std::vector<RECT> scrolled = ChildRects();
    // The offset is how far the content has moved up and to the left. A control that stood at 40
    // must stand at 30 after an offset of 10.
    const POINT offset = form->ScrollOffset();
    EXPECT_GT(offset.x, 0);
    EXPECT_GT(offset.y, 0);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].left - offset.x, scrolled[i].left) << i;
        EXPECT_EQ(before[i].top - offset.y, scrolled[i].top) << i;
    }

    // Large again: the bars go and everything is back in its place.
    Resize(696, 480);
    // Read again, because the bars are switched by style bits and the value from before is out of
    // date.
    style = GetWindowLongW(form->Handle(), GWL_STYLE);
    EXPECT_EQ(0, style & WS_HSCROLL);
    EXPECT_EQ(0, style & WS_VSCROLL);
    // Compared with the places from before the scrolling, so the offset must have gone back to
    // zero along with the bars.
    const std::vector<RECT> after = ChildRects();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(EqualRect(&before[i], &after[i])) << "component " << i;
}

TEST_P(LayoutTest, OnlyAVerticalBarWhenOnlyTheHeightIsShort) {
    ShowAndSettle();
    // Only the height is reduced. The vertical bar takes some of the width, and that loss must not
    // bring up the horizontal bar as well.
    Resize(696, 200);
    const LONG style = GetWindowLongW(form->Handle(), GWL_STYLE);
    EXPECT_EQ(0, style & WS_HSCROLL);
    EXPECT_NE(0, style & WS_VSCROLL);
}

INSTANTIATE_TEST_SUITE_P(Variants, LayoutTest, ::testing::ValuesIn(formtest::kVariants), formtest::VariantName);

}  // namespace
