/*
 * Implements a top-level window that owns its child controls, paints the labels among them itself
 * and routes window messages to them. Adding a control or resizing the window recomputes the
 * content size and hands it to the scroller. HandleMessage is the centre: it handles painting,
 * button clicks, scrolling, focus and closing, and leaves the rest to the default handler. A close
 * request that arrives while a BusyScope is alive is remembered and carried out when the last
 * scope ends.
 */
#include "platform/Form.h"

#include <algorithm>

#include "platform/Application.h"
#include "platform/Fonts.h"

namespace platform {
namespace {

const wchar_t* const kFormClass = L"platform.TForm";

}  // namespace

// scale_ is measured from windowFont_. Members are initialised in the order of their declaration,
// so the font has to be declared before it.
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
    // WS_EX_CONTROLPARENT lets Tab navigation enter the children; WS_EX_APPWINDOW gives the form a
    // taskbar button although it may have an owner.
    create.exStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
    create.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    create.caption = args.caption;
    create.width = args.width;
    create.height = args.height;
    // Centres on the primary screen: a width of 800 on a 1920 pixel screen gives x = 560. A form
    // larger than the screen gets a negative position.
    create.x = (GetSystemMetrics(SM_CXSCREEN) - args.width) / 2;
    create.y = (GetSystemMetrics(SM_CYSCREEN) - args.height) / 2;
    create.parentOrOwner = Application ? Application->Handle() : nullptr;
    CreateHandle(cls, create);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_.Get()), FALSE);
}

// The controls go first, while the form's window still exists. Destroying a parent window also
// destroys its child windows, which would leave the controls holding dead handles.
TForm::~TForm() {
    controls_.clear();
    DestroyHandle();
}

// The form owns the control. The returned reference stays valid as more controls are added,
// because controls_ stores pointers and the object itself does not move.
TLabel& TForm::AddLabel(const ControlArgs& args) {
    auto control = std::make_unique<TLabel>(*this, args);
    TLabel& ref = *control;
    controls_.push_back(std::move(control));
    ContentChanged();
    return ref;
}

TStaticText& TForm::AddStaticText(const ControlArgs& args) {
    auto control = std::make_unique<TStaticText>(*this, args);
    TStaticText& ref = *control;
    controls_.push_back(std::move(control));
    ContentChanged();
    return ref;
}

TButton& TForm::AddButton(const ControlArgs& args) {
    auto control = std::make_unique<TButton>(*this, args);
    TButton& ref = *control;
    controls_.push_back(std::move(control));
    ContentChanged();
    return ref;
}

// With duplicate names the control added first wins; null when nothing matches.
TControl* TForm::FindComponent(const std::wstring& name) const {
    for (const auto& c : controls_)
        if (c->Name() == name) return c.get();
    return nullptr;
}

TControl* TForm::FindControl(HWND hwnd) const {
    // Without this test a null handle would match a control that has no window of its own.
    if (!hwnd) return nullptr;
    for (const auto& c : controls_)
        if (c->Handle() == hwnd) return c.get();
    return nullptr;
}

// The flag is set before the handler runs, so OnCreate runs at most once, even if it calls back
// into this method or throws.
void TForm::AfterConstruction() {
    if (created_) return;
    created_ = true;
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (...) {
        HandleUncaughtException();
    }
}

// UpdateWindow paints at once instead of waiting until the message queue is idle.
void TForm::Show(int showCommand) {
    ShowWindow(Handle(), showCommand);
    UpdateWindow(Handle());
}

bool TForm::Visible() const noexcept { return Handle() && IsWindowVisible(Handle()); }

// Sent, not posted: HandleMessage has dealt with the request by the time this returns.
void TForm::Close() { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

TForm::BusyScope::BusyScope(TForm& form) noexcept : form_(form) { ++form_.busy_; }

// Scopes nest by counting. With two open and a close pending, the inner one brings busy_ from 2 to
// 1 and does nothing; the outer one brings it to 0 and closes.
TForm::BusyScope::~BusyScope() {
    if (--form_.busy_ > 0 || !form_.closePending_) return;
    // Cleared before Close(), which re-enters HandleMessage at once and may set the flag again.
    form_.closePending_ = false;
    if (form_.Handle()) form_.Close();
}

std::wstring TForm::Caption() const {
    const int length = GetWindowTextLengthW(Handle());
    // One extra character for the terminator that GetWindowTextW writes; the resize then cuts the
    // string to the count really copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(Handle(), &text[0], length + 1)));
    return text;
}

void TForm::InvalidateClient(const RECT& r) {
    if (Handle()) InvalidateRect(Handle(), &r, TRUE);
}

// BoundsRect moves with scrolling, so the offset is added back. A control whose bottom is at 500
// after scrolling down by 120 counts as 620. Without controls the size is 0 by 0.
SIZE TForm::ContentSize() const {
    SIZE size{0, 0};
    const POINT offset = ScrollOffset();
    for (const auto& c : controls_) {
        const RECT r = c->BoundsRect();
        size.cx = std::max<LONG>(size.cx, r.right + offset.x);
        size.cy = std::max<LONG>(size.cy, r.bottom + offset.y);
    }
    return size;
}

void TForm::ContentChanged() {
    if (Handle()) scroller_.Update(Handle(), ContentSize());
}

void TForm::Paint() {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it the system would keep sending
    // WM_PAINT.
    const HDC dc = BeginPaint(Handle(), &ps);
    PaintLabels(dc, ps.rcPaint);
    EndPaint(Handle(), &ps);
}

void TForm::PaintLabels(HDC dc, const RECT& area) const {
    for (const auto& c : controls_) {
        if (const auto* label = dynamic_cast<const TLabel*>(c.get())) {
            RECT r = label->BoundsRect(), overlap;
            if (IntersectRect(&overlap, &r, &area)) label->Paint(dc);
        }
    }
}

// The saved window may have been destroyed since, so it is used only if it still exists inside
// this form. Otherwise the first tab stop gets the focus, and if there is none the focus stays
// where it is.
void TForm::RestoreFocus() {
    HWND target = savedFocus_ && IsWindow(savedFocus_) && IsChild(Handle(), savedFocus_) ? savedFocus_ : nullptr;
    if (!target) target = GetNextDlgTabItem(Handle(), nullptr, FALSE);
    if (target) SetFocus(target);
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_PRINTCLIENT: {
            // Drawing into a given DC (PrintWindow, snapshots): background and labels.
            const HDC dc = reinterpret_cast<HDC>(wParam);
            RECT client{};
            GetClientRect(Handle(), &client);
            if (lParam & PRF_ERASEBKGND) FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
            PaintLabels(dc, client);
            return 0;
        }
        // Static controls ask their parent for colours. The returned brush belongs to the system
        // and must not be deleted.
        case WM_CTLCOLORSTATIC: {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_COMMAND:
            if (lParam != 0 && HIWORD(wParam) == BN_CLICKED) {
                if (TControl* control = FindControl(reinterpret_cast<HWND>(lParam))) {
                    // The class test matters: a static control with SS_NOTIFY reports clicks with
                    // STN_CLICKED, which has the same value, 0, as BN_CLICKED. Such clicks end
                    // here without an action.
                    if (dynamic_cast<TButton*>(control)) control->Click();
                }
                return 0;
            }
            break;
        case WM_SIZE:
            // A minimised window has no useful client area to compute scroll ranges from.
            if (wParam != SIZE_MINIMIZED) ContentChanged();
            break;
        case WM_HSCROLL:
            // A zero lParam means the form's own scroll bar; a scroll bar control would pass its
            // handle.
            if (lParam == 0) {
                scroller_.HandleScroll(Handle(), SB_HORZ, LOWORD(wParam));
                return 0;
            }
            break;
        case WM_VSCROLL:
            if (lParam == 0) {
                scroller_.HandleScroll(Handle(), SB_VERT, LOWORD(wParam));
                return 0;
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus && IsChild(Handle(), focus)) savedFocus_ = focus;
            } else if (!HIWORD(wParam)) {
                RestoreFocus();
            }
            // Default handling would move the focus to the form itself and undo RestoreFocus.
            return 0;
        case WM_SETFOCUS:
            RestoreFocus();
            return 0;
        case WM_CLOSE:
            // Closing now would pull the form away from the code that is still running; ~BusyScope
            // repeats the request.
            if (IsBusy()) {
                closePending_ = true;
                return 0;
            }
            // Closing the main form ends the application. Any other form is only hidden, so its
            // object and controls live on and it can be shown again.
            if (Application && Application->MainForm() == this)
                Application->Terminate();
            else
                ShowWindow(Handle(), SW_HIDE);
            return 0;
        default:
            break;
    }
    return DefaultHandler(message, wParam, lParam);
}

}  // namespace platform
