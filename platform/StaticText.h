#pragma once
// TStaticText: a STATIC control in the form's background colour with the
// form's 10-point text font, sized to its text, without a border. It never
// takes the keyboard focus.
#include "platform/Control.h"
#include "platform/Handles.h"

namespace platform {

class TStaticText : public TControl {
public:
    TStaticText(TForm& parent, const ControlArgs& args);
    HWND Handle() const noexcept override { return hwnd_.Get(); }
    HFONT Font() const noexcept override;

protected:
    void AdjustBounds() override;
    void CaptionChanged() override;

private:
    UniqueWindow hwnd_;
};

}  // namespace platform
