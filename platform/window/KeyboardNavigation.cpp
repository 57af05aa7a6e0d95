/*
 * Handles Tab and Enter for windows whose root is a TForm, before the message is dispatched. The
 * focused child is first asked through WM_GETDLGCODE which keys it wants, and that answer decides
 * between using the key and returning false to leave it to the child.
 */
#include "platform/window/KeyboardNavigation.h"

#include "platform/window/Form.h"

namespace platform {
namespace {

bool IsPushButton(UINT dialogCode) { return (dialogCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

}  // namespace

bool TranslateNavigationKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) return false;
    const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    // Windows of other kinds, such as system dialogs, keep their keys.
    if (!root || !dynamic_cast<TForm*>(Window::FromHandle(root))) return false;
    const bool fromChild = msg.hwnd != root;
    const UINT code =
        fromChild ? static_cast<UINT>(SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)))
                  : 0;
    if (code & DLGC_WANTALLKEYS) return false;
    if (msg.message == WM_CHAR) {
        // The key-down already did the work; keep the character from beeping.
        if (msg.wParam == L'\t' && !(code & DLGC_WANTTAB)) return true;
        if (msg.wParam == L'\r' && fromChild && IsPushButton(code)) return true;
        return false;
    }
    switch (msg.wParam) {
        case VK_TAB: {
            // Ctrl+Tab and Alt+Tab are not navigation here; a negative GetKeyState means the key
            // is down.
            if ((code & DLGC_WANTTAB) || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
            const bool backwards = GetKeyState(VK_SHIFT) < 0;
            // With the focus on the form itself there is no starting control, so the search begins
            // at the first or last one.
            const HWND next = GetNextDlgTabItem(root, fromChild ? msg.hwnd : nullptr, backwards);
            if (next) {
                SetFocus(next);
                // Windows can hide focus rectangles until the keyboard is used; this makes them
                // visible.
                SendMessageW(root, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
            }
            return true;
        }
        case VK_RETURN:
            // A disabled button is not clicked, and Enter in other controls goes through to them.
            if (fromChild && IsPushButton(code) && IsWindowEnabled(msg.hwnd)) {
                SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
                return true;
            }
            return false;
        default: return false;
    }
}

}  // namespace platform
