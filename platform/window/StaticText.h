#pragma once
// TStaticText: a STATIC control in the form's background colour with the
// form's 10-point text font, sized to its text, without a border. It never
// takes the keyboard focus.
#include "platform/window/WinControl.h"

namespace platform {

class TStaticText : public TWinControl {
public:
    TStaticText(TForm& parent, const ControlArgs& args);
    HFONT Font() const noexcept override;

protected:
    void AdjustBounds() override;
};

}  // namespace platform
