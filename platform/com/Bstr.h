/*
 * Keeps one BSTR and frees it once: Attach and Detach pass ownership in and out, and Put lends the
 * slot to a call that fills it. Lengths come from the string's own prefix, so zeros inside a text
 * survive.
 */
#pragma once
// Owning automation string (BSTR). Null and empty both read as the empty text.
#include <oleauto.h>
#include <new>
#include <string>
#include <utility>

namespace platform {

class Bstr {
public:
    Bstr() noexcept = default;
    explicit Bstr(const std::wstring& text) : s_(Alloc(text.data(), text.size())) {}
    Bstr(const wchar_t* text, size_t length) : s_(Alloc(text, length)) {}
    static Bstr Attach(BSTR s) noexcept {
        Bstr b;
        b.s_ = s;
        return b;
    }
    Bstr(Bstr&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
    // Swapping leaves the old string with the source, which then owns it.
    Bstr& operator=(Bstr&& o) noexcept {
        std::swap(s_, o.s_);
        return *this;
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { Reset(); }

    void Reset() noexcept {
        if (BSTR s = std::exchange(s_, nullptr)) SysFreeString(s);
    }
    BSTR Get() const noexcept { return s_; }
    BSTR* Put() noexcept {
        // Freed first, as overwriting the slot would lose the old string.
        Reset();
        return &s_;
    }
    BSTR Detach() noexcept { return std::exchange(s_, nullptr); }
    std::wstring Text() const { return TextOf(s_); }
    // A borrowed BSTR's text; null is the empty text.
    static std::wstring TextOf(BSTR s) { return s ? std::wstring(s, SysStringLen(s)) : std::wstring(); }

private:
    static BSTR Alloc(const wchar_t* text, size_t length) {
        BSTR s = SysAllocStringLen(text, static_cast<UINT>(length));
        // Empty text still gets a zero-length BSTR, so null here means that the allocation failed.
        if (s == nullptr) throw std::bad_alloc();
        return s;
    }
    BSTR s_ = nullptr;
};

}  // namespace platform
