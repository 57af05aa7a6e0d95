/*
 * Wraps a system STATIC window whose size follows its text: the constructor creates the window,
 * gives it the form's text font and then fits the bounds to the caption.
 */
#include "platform/StaticText.h"

#include "platform/Exception.h"
#include "platform/Fonts.h"
#include "platform/Form.h"

namespace platform {

TStaticText::TStaticText(TForm& parent, const ControlArgs& args) : TControl(parent, args) {
    const RECT r = BoundsRect();
    // SS_NOTIFY makes the control send its clicks to the parent as WM_COMMAND.
    hwnd_.Reset(CreateWindowExW(0, L"STATIC", Caption().c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOTIFY,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, parent.Handle(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent.NextControlId())),
                                GetModuleHandleW(nullptr), nullptr));
    if (!hwnd_) throw Exception(L"Cannot create static text " + Name());
    SendMessageW(hwnd_.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    AdjustBounds();
}

HFONT TStaticText::Font() const noexcept { return Parent().TextFont(); }

void TStaticText::CaptionChanged() {
    // Without a window there is nothing to update; the constructor passes the caption when it
    // creates one.
    if (hwnd_) SetWindowTextW(hwnd_.Get(), Caption().c_str());
}

void TStaticText::AdjustBounds() {
    // The text's extent plus two border widths on each side.
    const SIZE text = TextExtent(Font(), Caption());
    const RECT& b = ContentBounds();
    // Keeps the top left corner and replaces the size: a text of 50 by 13 with 1 pixel borders
    // gives 54 by 17.
    SetContentBounds(RECT{b.left, b.top, b.left + text.cx + 4 * GetSystemMetrics(SM_CXBORDER),
                          b.top + text.cy + 4 * GetSystemMetrics(SM_CYBORDER)});
}

}  // namespace platform
