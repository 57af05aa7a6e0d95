#pragma once
// The argument block of one Invoke. It owns the strings it made; by-reference
// strings are owned by their slot, which the engine may free and refill.
#include <oaidl.h>

#include <vector>

#include "engine/DispArg.h"

namespace engine {

class ArgBlock {
public:
    // The arguments in call order; the block holds them last first.
    explicit ArgBlock(const std::vector<DispArg>& args);
    ~ArgBlock();
    ArgBlock(const ArgBlock&) = delete;
    ArgBlock& operator=(const ArgBlock&) = delete;

    DISPPARAMS* Params();

    // After a successful call: the caller's variables take what the engine left.
    void CopyBack();

    // After a fault nothing here can be trusted: the engine may have freed
    // strings without replacing them. Leak rather than free twice.
    void Abandon() noexcept { abandoned_ = true; }

private:
    void Free() noexcept;

    const std::vector<DispArg>& args_;
    std::vector<VARIANTARG> values_;
    std::vector<BSTR> slots_;
    DISPPARAMS params_{};
    bool abandoned_ = false;
};

}  // namespace engine
