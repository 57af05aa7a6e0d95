/*
 * Installs a hook for the current thread that waits for a dialog box to be activated. CbtProc
 * moves the first such box through CentreOnScreen and then drops the hook, so later boxes stay
 * where they are; the destructor drops it if no box came. Both work on t_hook, which each thread
 * has for itself.
 */
#include "platform/window/ScreenCentre.h"

namespace platform {
namespace {

thread_local UniqueHook t_hook;

bool IsDialogBox(HWND hwnd) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    return lstrcmpW(name, L"#32770") == 0;
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    // Read before the Reset below, which gives up the handle that CallNextHookEx is still passed.
    const HHOOK self = t_hook.Get();
    if (code == HCBT_ACTIVATE) {
        const HWND hwnd = reinterpret_cast<HWND>(wParam);
        if (IsDialogBox(hwnd)) {
            CentreOnScreen(hwnd);
            t_hook.Reset();
        }
    }
    return CallNextHookEx(self, code, wParam, lParam);
}

}  // namespace

void CentreOnScreen(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    // A box 400 pixels high on a screen of 1080 goes to y = 340; one taller than the screen gets a
    // negative y.
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CentreNextBoxOnScreen::CentreNextBoxOnScreen() {
    t_hook.Reset(SetWindowsHookExW(WH_CBT, &CbtProc, nullptr, GetCurrentThreadId()));
}

CentreNextBoxOnScreen::~CentreNextBoxOnScreen() { t_hook.Reset(); }

}  // namespace platform
