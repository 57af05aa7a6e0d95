#pragma once
// COM on this thread as a single-threaded apartment. Remembers whether
// CoInitialize succeeded (S_FALSE, already initialised, counts) so that only a
// successful call is balanced by CoUninitialize.
#include <objbase.h>

namespace platform {

class ComInit {
public:
    ComInit() noexcept : hr_(CoInitialize(nullptr)) {}
    ~ComInit() { Uninitialize(); }
    ComInit(const ComInit&) = delete;
    ComInit& operator=(const ComInit&) = delete;

    bool Succeeded() const noexcept { return SUCCEEDED(hr_) && !done_; }
    // Balances a successful CoInitialize once; later calls do nothing.
    void Uninitialize() noexcept {
        if (SUCCEEDED(hr_) && !done_) CoUninitialize();
        done_ = true;
    }

private:
    HRESULT hr_;
    bool done_ = false;
};

}  // namespace platform
