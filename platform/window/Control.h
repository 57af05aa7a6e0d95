#pragma once
// The components on a form. Each is built from a small creation-arguments
// struct (its row of the form's layout table); the form owns it. Positions
// and sizes are given in design pixels and scaled by the form.
#include <windows.h>

#include <functional>
#include <string>

#include "platform/window/Object.h"

namespace platform {

class TForm;

// One row of a form's layout table.
struct ControlArgs {
    std::wstring name;
    int left = 0, top = 0;      // design pixels in the client area
    int width = 0, height = 0;  // design pixels
    std::wstring caption;
    int tag = 0;
};

// An event handler; the argument is the control that raised the event.
using TNotifyEvent = std::function<void(TObject* sender)>;

class TControl : public TObject {
public:
    const std::wstring& Name() const noexcept { return name_; }
    int Tag() const noexcept { return tag_; }
    const std::wstring& Caption() const noexcept { return caption_; }
    // Sets the text, re-sizes an auto-sizing control and repaints it.
    void SetCaption(const std::wstring& caption);

    // Place in the form's client area as it shows now (scrolling included).
    int Left() const noexcept;
    int Top() const noexcept;
    int Width() const noexcept { return bounds_.right - bounds_.left; }
    int Height() const noexcept { return bounds_.bottom - bounds_.top; }
    RECT BoundsRect() const noexcept;

    // The control's own window; null for controls the form paints.
    virtual HWND Handle() const noexcept { return nullptr; }
    // The font the control draws its text with (owned by the form).
    virtual HFONT Font() const noexcept = 0;

    TNotifyEvent OnClick;
    // Runs OnClick with this control as the sender.
    void Click();

    // What the form passes on to the control, so that the form needs to know
    // no control kind. A windowed control gets what its window sends the form
    // about itself:
    // - Notify: the notification code of its WM_COMMAND;
    // - Notified: its WM_NOTIFY. True when the control took it, with `result`
    //   what the form answers; false leaves it to the form, which answers 0;
    // - Colour: its WM_CTLCOLORSTATIC, WM_CTLCOLORBTN, WM_CTLCOLOREDIT,
    //   WM_CTLCOLORLISTBOX or WM_CTLCOLORSCROLLBAR (`message`). A control
    //   that colours itself sets its colours into `dc` and returns the brush
    //   of its background (which it owns); null takes the form's colours:
    //   the window text on the button face for WM_CTLCOLORSTATIC, the
    //   system's for the others.
    // A control without a window paints itself into the form's client area
    // (`dc`) when its place needs painting.
    virtual void Notify(WORD /*code*/) {}
    virtual bool Notified(NMHDR& /*header*/, LRESULT& /*result*/) { return false; }
    virtual HBRUSH Colour(UINT /*message*/, HDC /*dc*/) { return nullptr; }
    virtual void Paint(HDC /*dc*/) const {}

    TForm& Parent() const noexcept { return parent_; }

protected:
    TControl(TForm& parent, const ControlArgs& args);
    // The rectangle in content coordinates (scroll position 0), scaled.
    const RECT& ContentBounds() const noexcept { return bounds_; }
    void SetContentBounds(const RECT& bounds);
    // A control that sizes itself to its text gives its size here.
    virtual void AdjustBounds() {}
    virtual void CaptionChanged() {}

private:
    TForm& parent_;
    std::wstring name_;
    std::wstring caption_;
    int tag_;
    RECT bounds_{};
};

}  // namespace platform
