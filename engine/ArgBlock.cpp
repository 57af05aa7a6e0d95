/*
 * Packs a call's arguments into the DISPPARAMS that Invoke takes, copies by-reference strings back
 * after success, and frees the strings on destruction unless the block was abandoned.
 */
#include "engine/ArgBlock.h"

namespace engine {

ArgBlock::ArgBlock(const std::vector<DispArg>& args) : args_(args), values_(args.size()), slots_(args.size(), nullptr) {
    for (VARIANTARG& v : values_) VariantInit(&v);
    try {
        const size_t n = args_.size();
        for (size_t i = 0; i < n; ++i) {
            // DISPPARAMS wants the last argument first: of three, argument 0 goes to values_[2].
            // The slots keep call order.
            VARIANTARG& v = values_[n - 1 - i];
            BSTR& slot = slots_[i];
            std::visit([&](const auto& kind) { kind.Put(v, slot); }, args_[i].kind());
        }
    } catch (...) {
        // The destructor does not run for a half-built object, so its strings are freed here.
        Free();
        throw;
    }
}

ArgBlock::~ArgBlock() {
    if (!abandoned_) Free();
}

DISPPARAMS* ArgBlock::Params() {
    params_.rgvarg = values_.empty() ? nullptr : values_.data();
    params_.cArgs = static_cast<UINT>(values_.size());
    params_.rgdispidNamedArgs = nullptr;
    params_.cNamedArgs = 0;
    return &params_;
}

void ArgBlock::CopyBack() {
    for (size_t i = 0; i < args_.size(); ++i) {
        const BSTR slot = slots_[i];
        std::visit([slot](const auto& kind) { kind.TakeBack(slot); }, args_[i].kind());
    }
}

void ArgBlock::Free() noexcept {
    for (VARIANTARG& v : values_)
        if (V_VT(&v) == VT_BSTR) SysFreeString(V_BSTR(&v));
    for (BSTR s : slots_) SysFreeString(s);
}

}  // namespace engine
