/*
 * Creates a STATIC child window through TWinControl and then fits its size to the caption as
 * measured in the form's text font.
 */
#include "platform/window/StaticText.h"

#include "platform/window/Fonts.h"
#include "platform/window/Form.h"

namespace platform {

TStaticText::TStaticText(TForm& parent, const ControlArgs& args)
    : TWinControl(parent, args, L"STATIC", SS_LEFT | SS_NOTIFY, parent.TextFont()) {
    AdjustBounds();
}

HFONT TStaticText::Font() const noexcept { return Parent().TextFont(); }

void TStaticText::AdjustBounds() {
    // The text's extent plus two border widths on each side.
    const SIZE text = TextExtent(Font(), Caption());
    // The top left corner stays put; with borders 1 pixel wide, a text of 50 pixels gives a width
    // of 54.
    const RECT& b = ContentBounds();
    SetContentBounds(RECT{b.left, b.top, b.left + text.cx + 4 * GetSystemMetrics(SM_CXBORDER),
                          b.top + text.cy + 4 * GetSystemMetrics(SM_CYBORDER)});
}

}  // namespace platform
