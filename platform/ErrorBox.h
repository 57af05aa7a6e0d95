#pragma once
// The standard error box of our class library: title "Error", the system's
// error icon, the message unchanged (line breaks start new lines), one "OK"
// button that is both the default and the cancel button, centred on the
// screen and modal to the whole program. Returns when the user closes it.
#include <string>

namespace platform {

void ShowErrorBox(const std::wstring& message);

}  // namespace platform
