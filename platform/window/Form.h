#pragma once
// TForm: a top-level window built hidden from a layout table, owned by the
// application window. Its controls keep their places on resize; scroll bars
// appear when the window is smaller than its controls. Controls without a
// window of their own (value labels) paint themselves into the form's client
// area when the form paints; a windowed control gets what its window sends
// the form about itself (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*), and the form
// colours the controls that leave their colours to it. OnCreate runs once, when the whole window is
// built and before it is shown; an exception from it goes to the
// application's default error display and the window is completed all the
// same.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/window/Button.h"
#include "platform/window/Control.h"
#include "platform/window/FormScroller.h"
#include "platform/base/Handles.h"
#include "platform/window/Label.h"
#include "platform/window/Object.h"
#include "platform/window/Scaling.h"
#include "platform/window/StaticText.h"
#include "platform/window/Window.h"

namespace platform {

struct FormArgs {
    std::wstring caption;
    int width = 696;  // outer size, frame and title bar included
    int height = 480;
};

class TForm : public Window, public TObject {
public:
    explicit TForm(const FormArgs& args);
    ~TForm() override;

    // Building from the layout table, in creation order (which is also the
    // Tab order of the controls that take the focus). T is any control class
    // constructed from (TForm&, const ControlArgs&).
    template <class T>
    T& Add(const ControlArgs& args) {
        auto control = std::make_unique<T>(*this, args);
        T& ref = *control;
        Adopt(std::move(control));
        return ref;
    }
    TLabel& AddLabel(const ControlArgs& args) { return Add<TLabel>(args); }
    TStaticText& AddStaticText(const ControlArgs& args) { return Add<TStaticText>(args); }
    TButton& AddButton(const ControlArgs& args) { return Add<TButton>(args); }

    TControl* FindComponent(const std::wstring& name) const;
    TControl* FindControl(HWND hwnd) const;
    const std::vector<std::unique_ptr<TControl>>& Components() const noexcept { return controls_; }

    // Runs OnCreate once; called by whoever built the form, when it is whole.
    TNotifyEvent OnCreate;
    void AfterConstruction();

    void Show(int showCommand = SW_SHOWNORMAL);
    bool Visible() const noexcept;
    // As the close box.
    void Close();

    // Marks a handler's work as under way for as long as it lives. Work that
    // lets messages through (an engine with a message loop of its own) can
    // then be kept from starting again inside itself: IsBusy() says so, and a
    // request to close waits until the work has ended.
    class BusyScope {
    public:
        explicit BusyScope(TForm& form) noexcept;
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        TForm& form_;
    };
    bool IsBusy() const noexcept { return busy_ > 0; }
    std::wstring Caption() const;

    // Fonts (owned by the form): the window font, the text font of labels and
    // static texts, the bold button font.
    HFONT WindowFont() const noexcept { return windowFont_.Get(); }
    HFONT TextFont() const noexcept { return textFont_.Get(); }
    HFONT ButtonFont() const noexcept { return buttonFont_.Get(); }
    const Scaler& Scale() const noexcept { return scale_; }
    POINT ScrollOffset() const noexcept { return scroller_.Offset(); }

    // For the controls.
    int NextControlId() noexcept { return nextId_++; }
    void InvalidateClient(const RECT& r);
    void ContentChanged();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Adopt(std::unique_ptr<TControl> control);
    SIZE ContentSize() const;
    void PaintControls(HDC dc, const RECT& area) const;
    void RestoreFocus();

    // One handler per message; each returns what the window procedure returns.
    LRESULT OnPaint();
    LRESULT OnPrintClient(HDC dc, LPARAM flags);
    LRESULT OnCtlColor(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnScroll(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnActivate(WPARAM wParam);
    LRESULT OnSetFocus();
    LRESULT OnClose();

    UniqueFont windowFont_;
    UniqueFont textFont_;
    UniqueFont buttonFont_;
    Scaler scale_;
    FormScroller scroller_;
    std::vector<std::unique_ptr<TControl>> controls_;
    HWND savedFocus_ = nullptr;
    int nextId_ = 100;
    int busy_ = 0;
    bool closePending_ = false;
    bool created_ = false;
};

}  // namespace platform
