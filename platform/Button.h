#pragma once
// TButton: a push button with the form's 8-point bold button font. It takes
// the keyboard focus and is in the Tab order; a click, Space or Enter on it
// runs OnClick.
#include "platform/Control.h"
#include "platform/Handles.h"

namespace platform {

class TButton : public TControl {
public:
    TButton(TForm& parent, const ControlArgs& args);
    HWND Handle() const noexcept override { return hwnd_.Get(); }
    HFONT Font() const noexcept override;

protected:
    void CaptionChanged() override;

private:
    UniqueWindow hwnd_;
};

}  // namespace platform
