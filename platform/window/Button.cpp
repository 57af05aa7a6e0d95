/*
 * Builds a standard BUTTON window with the form's button font and turns its BN_CLICKED
 * notification into Click, ignoring other codes.
 */
#include "platform/window/Button.h"

#include "platform/window/Form.h"

namespace platform {

TButton::TButton(TForm& parent, const ControlArgs& args)
    : TWinControl(parent, args, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, parent.ButtonFont()) {}

HFONT TButton::Font() const noexcept { return Parent().ButtonFont(); }

void TButton::Notify(WORD code) {
    if (code == BN_CLICKED) Click();
}

}  // namespace platform
