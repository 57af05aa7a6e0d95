/*
 * Completes a message with a full stop where its last character calls for one and shows it in a
 * system message box; title and owner come from Application when it is set.
 */
#include "platform/window/DefaultErrorDisplay.h"

#include <windows.h>

#include "platform/window/AppTitle.h"
#include "platform/window/Application.h"
#include "platform/window/TaskModal.h"

namespace platform {

std::wstring DefaultErrorText(const std::wstring& message) {
    // "Disk full" gains a stop; "Done." and "Done!" stay as they are, since neither '.' nor '!'
    // sorts after '.'.
    if (!message.empty() && message.back() > L'.') return message + L'.';
    return message;
}

void ShowDefaultError(const std::wstring& message) {
    const std::wstring text = DefaultErrorText(message);
    const std::wstring title = Application ? Application->Title() : TitleFromFileName(ProgramFileName());
    const HWND owner = Application ? Application->Handle() : nullptr;
    TaskModalScope modal;
    MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace platform
