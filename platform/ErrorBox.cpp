/*
 * Shows a message box under the active window, or the application's window when there is none.
 */
#include "platform/ErrorBox.h"

#include <windows.h>

#include "platform/Application.h"
#include "platform/ScreenCentre.h"
#include "platform/TaskModal.h"

namespace platform {

void ShowErrorBox(const std::wstring& message) {
    TaskModalScope modal;
    HWND owner = modal.ActiveWindow();
    if (!owner && Application) owner = Application->Handle();
    // Must be set up before the box opens, as it acts on the next one.
    CentreNextBoxOnScreen centre;
    MessageBoxW(owner, message.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace platform
