#pragma once
// Owning VARIANT: cleared on destruction and before reuse.
#include <windows.h>
#include <oleauto.h>
#include <utility>

namespace platform {

class Variant {
public:
    Variant() noexcept { VariantInit(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    Variant(Variant&& o) noexcept {
        v_ = o.v_;
        VariantInit(&o.v_);
    }
    Variant& operator=(Variant&& o) noexcept {
        std::swap(v_, o.v_);
        return *this;
    }
    ~Variant() { VariantClear(&v_); }

    void Clear() noexcept { VariantClear(&v_); }
    VARIANT* Get() noexcept { return &v_; }
    const VARIANT* Get() const noexcept { return &v_; }
    // For out-parameters: clears what is held and hands out the slot.
    VARIANT* Put() noexcept {
        VariantClear(&v_);
        return &v_;
    }
    VARTYPE Type() const noexcept { return V_VT(&v_); }

private:
    VARIANT v_;
};

}  // namespace platform
