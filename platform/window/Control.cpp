/*
 * Keeps each control's rectangle in scaled content coordinates and subtracts the form's scroll
 * offset whenever a position is asked for. Scrolling therefore leaves the stored bounds alone: a
 * top of 200 with an offset of 50 reads as 150.
 */
#include "platform/window/Control.h"

#include "platform/window/Form.h"

namespace platform {

TControl::TControl(TForm& parent, const ControlArgs& args)
    : parent_(parent), name_(args.name), caption_(args.caption), tag_(args.tag) {
    const Scaler& scale = parent.Scale();
    bounds_.left = scale(args.left);
    bounds_.top = scale(args.top);
    bounds_.right = bounds_.left + scale(args.width);
    bounds_.bottom = bounds_.top + scale(args.height);
}

void TControl::SetCaption(const std::wstring& caption) {
    // Stored first, so that both hooks below see the new text.
    caption_ = caption;
    CaptionChanged();
    AdjustBounds();
}

int TControl::Left() const noexcept { return bounds_.left - parent_.ScrollOffset().x; }
int TControl::Top() const noexcept { return bounds_.top - parent_.ScrollOffset().y; }

RECT TControl::BoundsRect() const noexcept { return RECT{Left(), Top(), Left() + Width(), Top() + Height()}; }

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::SetContentBounds(const RECT& bounds) {
    // Taken before the change, since a control without a window must also have its old place
    // repainted.
    const RECT old = BoundsRect();
    bounds_ = bounds;
    if (const HWND hwnd = Handle()) {
        const RECT now = BoundsRect();
        // MoveWindow needs the scrolled position, not the content coordinates that were passed in.
        MoveWindow(hwnd, now.left, now.top, now.right - now.left, now.bottom - now.top, TRUE);
    } else {
        parent_.InvalidateClient(old);
        parent_.InvalidateClient(BoundsRect());
    }
    parent_.ContentChanged();
}

}  // namespace platform
