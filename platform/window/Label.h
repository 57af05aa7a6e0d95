#pragma once
// TLabel: a text label painted by its form, without a window of its own.
// Background clMoneyGreen, the form's 10-point text font, the system's window
// text colour; it sizes itself to its text (an empty text measures as one
// blank, so an empty label keeps the height of a line).
#include "platform/window/Control.h"

namespace platform {

class TLabel : public TControl {
public:
    TLabel(TForm& parent, const ControlArgs& args);
    HFONT Font() const noexcept override;
    void Paint(HDC dc) const override;

protected:
    void AdjustBounds() override;
};

}  // namespace platform
