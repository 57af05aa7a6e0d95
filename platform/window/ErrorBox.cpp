/*
 * Shows a message in a system box titled "Error", either owned by a window of the program or, for
 * the fatal case, with no use of Application at all.
 */
#include "platform/window/ErrorBox.h"

#include <windows.h>

#include "platform/window/Application.h"
#include "platform/window/ScreenCentre.h"
#include "platform/window/TaskModal.h"

namespace platform {

void ShowErrorBox(const std::wstring& message) {
    TaskModalScope modal;
    HWND owner = modal.ActiveWindow();
    if (!owner && Application) owner = Application->Handle();
    CentreNextBoxOnScreen centre;
    MessageBoxW(owner, message.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

void ShowFatalErrorBox(const std::wstring& message) noexcept {
    // With a null owner, MB_TASKMODAL is what disables the calling thread's other top-level
    // windows.
    MessageBoxW(nullptr, message.c_str(), L"Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL | MB_SETFOREGROUND);
}

}  // namespace platform
