#pragma once
// The standard error box of our class library: title "Error", the system's
// error icon, the message unchanged (line breaks start new lines), one "OK"
// button that is both the default and the cancel button, centred on the
// screen and modal to the whole program. Returns when the user closes it.
#include <string>

namespace platform {

void ShowErrorBox(const std::wstring& message);

// The last word of a program that ends at once (a fault it cannot recover
// from): title "Error", the stop icon, one "OK" button, without an owner
// (the program's windows may be past answering), modal to the whole program
// and brought to the front. Returns when the user closes it.
void ShowFatalErrorBox(const std::wstring& message) noexcept;

}  // namespace platform
