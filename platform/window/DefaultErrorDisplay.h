#pragma once
// The application's default error display, for an exception that leaves a
// handler: the system message box with the stop icon and one OK button, owned
// by the application window, titled with the application title, modal to the
// program. The program goes on after it.
#include <string>

namespace platform {

// The message with a full stop added when it is not empty and its last
// character sorts after '.'.
std::wstring DefaultErrorText(const std::wstring& message);

void ShowDefaultError(const std::wstring& message);

}  // namespace platform
