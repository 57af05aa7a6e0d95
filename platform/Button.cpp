/*
 * Wraps a Windows push button whose place and caption come from TControl and whose font comes from
 * the form.
 */
#include "platform/Button.h"

#include "platform/Exception.h"
#include "platform/Form.h"

namespace platform {

TButton::TButton(TForm& parent, const ControlArgs& args) : TControl(parent, args) {
    const RECT r = BoundsRect();
    // The bounds are edges, while the call wants a width and height. For a child window the menu
    // argument carries the control's id.
    hwnd_.Reset(CreateWindowExW(0, L"BUTTON", Caption().c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, parent.Handle(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent.NextControlId())),
                                GetModuleHandleW(nullptr), nullptr));
    if (!hwnd_) throw Exception(L"Cannot create button " + Name());
    SendMessageW(hwnd_.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
}

HFONT TButton::Font() const noexcept { return Parent().ButtonFont(); }

void TButton::CaptionChanged() {
    // Without a window there is nothing to update; creation passes the current caption itself.
    if (hwnd_) SetWindowTextW(hwnd_.Get(), Caption().c_str());
}

}  // namespace platform
