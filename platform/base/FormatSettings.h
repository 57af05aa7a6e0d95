#pragma once
// The user's decimal separator as the program's format settings hold it.
// Read from the user-interface thread's locale at start-up and again when
// Windows broadcasts a change of its settings.

namespace platform {

// The current decimal separator (one character).
wchar_t DecimalSeparator();

// Reads the separator from the calling thread's locale: the locale's separator
// when it is a single character, else '.'.
void LoadFormatSettings();

// For WM_SETTINGCHANGE and the "TaskbarCreated" announcement: sets the
// thread's locale to the user's default, then reads the separator again.
void RefreshFormatSettings();

}  // namespace platform
