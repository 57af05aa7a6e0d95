#pragma once
// The elapsed time of an engine call as the window shows it.
#include <chrono>
#include <cstdint>
#include <string>

namespace harness {

// Seconds with exactly two decimals ("0.00"), rounded half away from zero
// from the whole milliseconds: 1234 gives "1.23", 1235 "1.24".
std::wstring FormatElapsed(std::uint64_t milliseconds, wchar_t decimalSeparator);

// A monotonic stopwatch, unaffected by changes of the time of day.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    std::uint64_t ElapsedMilliseconds() const {
        const auto elapsed = std::chrono::steady_clock::now() - start_;
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    std::uint64_t ElapsedMicroseconds() const {
        const auto elapsed = std::chrono::steady_clock::now() - start_;
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    }

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace harness
