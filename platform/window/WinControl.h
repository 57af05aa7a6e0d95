#pragma once
// TWinControl: a control with a child window of its own (a system window
// class such as BUTTON or STATIC) on the form. It creates the window at the
// control's place with the control's caption and font, keeps the window's
// text equal to the caption and destroys the window with the control.
#include "platform/window/Control.h"
#include "platform/base/Handles.h"

namespace platform {

class TWinControl : public TControl {
public:
    HWND Handle() const noexcept override { return hwnd_.Get(); }

protected:
    // `style` is added to WS_CHILD | WS_VISIBLE. Throws EOSError when the
    // system refuses the window.
    TWinControl(TForm& parent, const ControlArgs& args, const wchar_t* windowClass, DWORD style, HFONT font);
    void CaptionChanged() override;

private:
    UniqueWindow hwnd_;
};

}  // namespace platform
