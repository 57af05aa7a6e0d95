#pragma once
// Named colours of the class library that our forms use.
#include <windows.h>

namespace platform {

inline constexpr COLORREF clMoneyGreen = RGB(192, 220, 192);

}  // namespace platform
