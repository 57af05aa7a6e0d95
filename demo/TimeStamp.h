#pragma once
// When a calculation ran, as real engines stamp their output.
#include <string>

namespace demo {

// The machine's local time now, ISO 8601 to the second: "2027-01-04T10:15:30".
std::wstring LocalTimeStamp();

}  // namespace demo
