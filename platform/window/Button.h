#pragma once
// TButton: a push button with the form's 8-point bold button font. It takes
// the keyboard focus and is in the Tab order; a click, Space or Enter on it
// runs OnClick.
#include "platform/window/WinControl.h"

namespace platform {

class TButton : public TWinControl {
public:
    TButton(TForm& parent, const ControlArgs& args);
    HFONT Font() const noexcept override;
    void Notify(WORD code) override;
};

}  // namespace platform
