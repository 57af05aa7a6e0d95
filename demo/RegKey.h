/*
 * Closes the key it holds on destruction or reuse; moving transfers it, so no two objects close
 * the same key.
 */
#pragma once
// Owning registry key handle.
#include <windows.h>

#include <utility>

namespace demo {

class RegKey {
public:
    RegKey() noexcept = default;
    RegKey(RegKey&& o) noexcept : key_(std::exchange(o.key_, nullptr)) {}
    // Swapping leaves the old key to o, whose destructor closes it.
    RegKey& operator=(RegKey&& o) noexcept { std::swap(key_, o.key_); return *this; }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() { if (key_) RegCloseKey(key_); }

    HKEY Get() const noexcept { return key_; }
    HKEY* Put() noexcept {
        if (HKEY k = std::exchange(key_, nullptr)) RegCloseKey(k);
        return &key_;
    }

private:
    HKEY key_ = nullptr;
};

}  // namespace demo
