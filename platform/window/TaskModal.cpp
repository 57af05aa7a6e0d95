/*
 * Disables the calling thread's windows on construction and reverses that on destruction, using
 * the list that DisableOne fills.
 */
#include "platform/window/TaskModal.h"

namespace platform {
namespace {

BOOL CALLBACK DisableOne(HWND hwnd, LPARAM context) {
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
        EnableWindow(hwnd, FALSE);
        // Only windows disabled here are listed, so one that was already disabled stays so
        // afterwards.
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(hwnd);
    }
    return TRUE;
}

}  // namespace

TaskModalScope::TaskModalScope() : active_(GetActiveWindow()), focus_(GetFocus()) {
    EnumThreadWindows(GetCurrentThreadId(), &DisableOne, reinterpret_cast<LPARAM>(&disabled_));
}

TaskModalScope::~TaskModalScope() {
    // Enabling comes first, because a disabled window cannot take the focus.
    for (HWND hwnd : disabled_)
        if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
    if (active_ && IsWindow(active_)) SetActiveWindow(active_);
    if (focus_ && IsWindow(focus_)) SetFocus(focus_);
}

}  // namespace platform
