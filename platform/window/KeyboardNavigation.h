#pragma once
// Dialog-style keys for our forms, applied by the run loop before a message
// is dispatched: Tab and Shift+Tab move the focus between the controls that
// have a tab stop, in creation order; Enter presses the focused push button
// (Space is the button's own). Returns true when the message was used.
#include <windows.h>

namespace platform {

bool TranslateNavigationKey(const MSG& msg);

}  // namespace platform
