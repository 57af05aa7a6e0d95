/*
 * Creates the child window from the bounds and caption that TControl already holds, and passes
 * later caption changes on to it.
 */
#include "platform/window/WinControl.h"

#include "platform/base/Exception.h"
#include "platform/window/Form.h"

namespace platform {

TWinControl::TWinControl(TForm& parent, const ControlArgs& args, const wchar_t* windowClass, DWORD style, HFONT font)
    : TControl(parent, args) {
    const RECT r = BoundsRect();
    // For a child window the menu argument carries the control's identifier.
    hwnd_.Reset(CreateWindowExW(0, windowClass, Caption().c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, parent.Handle(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent.NextControlId())),
                                GetModuleHandleW(nullptr), nullptr));
    if (!hwnd_) {
        // Read before the message strings are built, since their allocations could change the
        // thread's last error.
        const DWORD error = GetLastError();
        throw OSError(L"Cannot create control " + Name(), L"CreateWindowExW", error);
    }
    // A new control draws in the system font until it is told otherwise.
    SendMessageW(hwnd_.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void TWinControl::CaptionChanged() { SetWindowTextW(hwnd_.Get(), Caption().c_str()); }

}  // namespace platform
