/*
 * Builds a hidden top-level window, owns its controls and routes the window's messages to them.
 * HandleMessage picks an On... handler, which finds the control by its window handle or, when
 * painting, walks controls_ and draws those that touch the area. Additions and size changes pass
 * through ContentChanged to scroller_, whose offset ContentSize reads back. A close request
 * arrives as WM_CLOSE in OnClose, which puts it off while busy_ is above zero; the last BusyScope
 * to end then sends it again.
 */
#include "platform/window/Form.h"

#include <algorithm>

#include "platform/window/Application.h"
#include "platform/window/Fonts.h"

namespace platform {
namespace {

const wchar_t* const kFormClass = L"platform.TForm";

}  // namespace

// scale_ measures windowFont_, so windowFont_ must stay declared before it in the class: members
// are initialised in declaration order, whatever the order of this list.
TForm::TForm(const FormArgs& args)
    : windowFont_(CreateFontFor(kWindowFont)),
      textFont_(CreateFontFor(kTextFont)),
      buttonFont_(CreateFontFor(kButtonFont)),
      scale_(TextHeight(windowFont_.Get())) {
    WindowClassArgs cls;
    cls.className = kFormClass;
    cls.style = CS_DBLCLKS;
    cls.background = GetSysColorBrush(COLOR_BTNFACE);
    cls.icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    WindowCreateArgs create;
    create.exStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
    create.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    create.caption = args.caption;
    create.width = args.width;
    create.height = args.height;
    // Centres the outer rectangle: on a screen 1920 wide, a form 696 wide starts at (1920 - 696) /
    // 2 = 612.
    create.x = (GetSystemMetrics(SM_CXSCREEN) - args.width) / 2;
    create.y = (GetSystemMetrics(SM_CYSCREEN) - args.height) / 2;
    create.parentOrOwner = Application ? Application->Handle() : nullptr;
    // Creating a window can send it messages at once, so this waits for the constructor body, when
    // scroller_, controls_ and the other members exist.
    CreateHandle(cls, create);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_.Get()), FALSE);
}

// The window goes first, while the controls are whole; the controls'
// windows go with it.
TForm::~TForm() { DestroyHandle(); }

// Takes ownership and then recomputes the scroll range, since the new control may reach beyond the
// others.
void TForm::Adopt(std::unique_ptr<TControl> control) {
    controls_.push_back(std::move(control));
    ContentChanged();
}

TControl* TForm::FindComponent(const std::wstring& name) const {
    // Names are not checked for duplicates on adding; the control added first wins.
    for (const auto& c : controls_)
        if (c->Name() == name) return c.get();
    return nullptr;
}

TControl* TForm::FindControl(HWND hwnd) const {
    // Without this, a null hwnd would match the first control whose Handle() is null.
    if (!hwnd) return nullptr;
    for (const auto& c : controls_)
        if (c->Handle() == hwnd) return c.get();
    return nullptr;
}

void TForm::AfterConstruction() {
    if (created_) return;
    // Set before the handler runs, so neither a nested call nor an exception leads to a second
    // OnCreate.
    created_ = true;
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (...) {
        HandleUncaughtException();
    }
}

void TForm::Show(int showCommand) {
    ShowWindow(Handle(), showCommand);
    UpdateWindow(Handle());
}

bool TForm::Visible() const noexcept { return Handle() && IsWindowVisible(Handle()); }

// Sent, not posted: OnClose has run by the time this returns, though a busy form has then only
// noted the request.
void TForm::Close() { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

TForm::BusyScope::BusyScope(TForm& form) noexcept : form_(form) { ++form_.busy_; }

TForm::BusyScope::~BusyScope() {
    // Scopes may nest, and only the outermost one acts on a waiting close. With two alive, the
    // inner one takes busy_ from 2 to 1 and returns here.
    if (--form_.busy_ > 0 || !form_.closePending_) return;
    // Cleared before closing, so that one request leads to one close.
    form_.closePending_ = false;
    // The window may have been destroyed during the work.
    if (form_.Handle()) form_.Close();
}

std::wstring TForm::Caption() const {
    const int length = GetWindowTextLengthW(Handle());
    // One extra character holds the terminating null that GetWindowTextW writes; the resize then
    // cuts the string to the characters really copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(Handle(), &text[0], length + 1)));
    return text;
}

void TForm::InvalidateClient(const RECT& r) {
    if (Handle()) InvalidateRect(Handle(), &r, TRUE);
}

SIZE TForm::ContentSize() const {
    SIZE size{0, 0};
    const POINT offset = ScrollOffset();
    for (const auto& c : controls_) {
        const RECT r = c->BoundsRect();
        // Bounds are relative to the scrolled client area, so the offset is added back: a right
        // edge at 300 with the content scrolled by 40 counts as 340. Otherwise the range would
        // shrink as the user scrolls.
        size.cx = std::max<LONG>(size.cx, r.right + offset.x);
        size.cy = std::max<LONG>(size.cy, r.bottom + offset.y);
    }
    return size;
}

void TForm::ContentChanged() {
    if (Handle()) scroller_.Update(Handle(), ContentSize());
}

void TForm::PaintControls(HDC dc, const RECT& area) const {
    for (const auto& c : controls_) {
        RECT r = c->BoundsRect(), overlap;
        if (IntersectRect(&overlap, &r, &area)) c->Paint(dc);
    }
}

void TForm::RestoreFocus() {
    // The saved window may have been destroyed since, and its handle value reused elsewhere, so it
    // must still exist and still be a descendant of this form.
    HWND target = savedFocus_ && IsWindow(savedFocus_) && IsChild(Handle(), savedFocus_) ? savedFocus_ : nullptr;
    // Falls back to the first control with a tab stop; if there is none, the focus stays where it
    // is.
    if (!target) target = GetNextDlgTabItem(Handle(), nullptr, FALSE);
    if (target) SetFocus(target);
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: return OnPaint();
        case WM_PRINTCLIENT: return OnPrintClient(reinterpret_cast<HDC>(wParam), lParam);
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR: return OnCtlColor(message, wParam, lParam);
        case WM_COMMAND: return OnCommand(wParam, lParam);
        case WM_NOTIFY: return OnNotify(wParam, lParam);
        case WM_SIZE: return OnSize(wParam, lParam);
        case WM_HSCROLL:
        case WM_VSCROLL: return OnScroll(message, wParam, lParam);
        case WM_ACTIVATE: return OnActivate(wParam);
        case WM_SETFOCUS: return OnSetFocus();
        case WM_CLOSE: return OnClose();
        default: return DefaultHandler(message, wParam, lParam);
    }
}

LRESULT TForm::OnPaint() {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(Handle(), &ps);
    // BeginPaint has already validated the update region, and rcPaint is its bounding rectangle;
    // controls outside it are skipped.
    PaintControls(dc, ps.rcPaint);
    EndPaint(Handle(), &ps);
    return 0;
}

// Drawing into a given DC (PrintWindow, snapshots): background and controls
// without a window.
LRESULT TForm::OnPrintClient(HDC dc, LPARAM flags) {
    RECT client{};
    GetClientRect(Handle(), &client);
    if (flags & PRF_ERASEBKGND) FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    PaintControls(dc, client);
    return 0;
}

// A child window asks for its colours: the control it belongs to answers when
// it colours itself; else a static window gets the form's colours (the
// window text on the button face) and any other the system's.
LRESULT TForm::OnCtlColor(UINT message, WPARAM wParam, LPARAM lParam) {
    const HDC dc = reinterpret_cast<HDC>(wParam);
    if (TControl* control = FindControl(reinterpret_cast<HWND>(lParam)))
        if (const HBRUSH brush = control->Colour(message, dc)) return reinterpret_cast<LRESULT>(brush);
    // Reached when no control matches or the control returns a null brush.
    if (message != WM_CTLCOLORSTATIC) return DefaultHandler(message, wParam, lParam);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // A system colour brush belongs to the system, so nobody has to delete it.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT TForm::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam == 0) return DefaultHandler(WM_COMMAND, wParam, lParam);  // menu or accelerator
    // The high word is the notification code; a command from a window that is no control of the
    // form is dropped.
    if (TControl* control = FindControl(reinterpret_cast<HWND>(lParam))) control->Notify(HIWORD(wParam));
    return 0;
}

LRESULT TForm::OnNotify(WPARAM wParam, LPARAM lParam) {
    if (auto* header = reinterpret_cast<NMHDR*>(lParam)) {
        LRESULT result = 0;
        if (TControl* control = FindControl(header->hwndFrom))
            if (control->Notified(*header, result)) return result;
    }
    return DefaultHandler(WM_NOTIFY, wParam, lParam);
}

LRESULT TForm::OnSize(WPARAM wParam, LPARAM lParam) {
    // A minimised window has no useful client size to fit the bars to.
    if (wParam != SIZE_MINIMIZED) ContentChanged();
    return DefaultHandler(WM_SIZE, wParam, lParam);
}

LRESULT TForm::OnScroll(UINT message, WPARAM wParam, LPARAM lParam) {
    if (lParam != 0) return DefaultHandler(message, wParam, lParam);  // a scroll bar control's
    scroller_.HandleScroll(Handle(), message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
    return 0;
}

// Keeps the focused control while the form is inactive and gives it back.
LRESULT TForm::OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        // If the focus is on no child, the previously saved one is kept.
        if (focus && IsChild(Handle(), focus)) savedFocus_ = focus;
    } else if (!HIWORD(wParam)) {
        // A nonzero high word means the window is minimised, and then the focus is left alone.
        RestoreFocus();
    }
    // The default handler is not called, because it would put the focus on the form itself.
    return 0;
}

LRESULT TForm::OnSetFocus() {
    // The form itself has received the focus, for instance by a SetFocus on it; it passes it on to
    // a control.
    RestoreFocus();
    return 0;
}

// The main form's close ends the program; any other form only hides.
LRESULT TForm::OnClose() {
    // A close during running work is only remembered; ~BusyScope repeats it.
    if (IsBusy()) {
        closePending_ = true;
        return 0;
    }
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else
        ShowWindow(Handle(), SW_HIDE);
    return 0;
}

}  // namespace platform
