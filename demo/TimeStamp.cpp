/*
 * Formats the machine's local clock with zero-padded fields, so five past nine gives "09:05:00";
 * the text carries no UTC offset.
 */
#include "demo/TimeStamp.h"

#include <windows.h>

#include <cwchar>

namespace demo {

std::wstring LocalTimeStamp() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[32] = {};
    std::swprintf(text, sizeof text / sizeof text[0], L"%04u-%02u-%02uT%02u:%02u:%02u", unsigned{now.wYear},
                  unsigned{now.wMonth}, unsigned{now.wDay}, unsigned{now.wHour}, unsigned{now.wMinute},
                  unsigned{now.wSecond});
    return text;
}

}  // namespace demo
