#pragma once
// A failure the engine reports to its caller: an HRESULT and a Dutch
// description that the caller shows to the user.
#include <windows.h>

#include <exception>
#include <string>

namespace demo {

class DemoError : public std::exception {
public:
    DemoError(HRESULT code, std::wstring description) : code_(code), description_(std::move(description)) {}
    HRESULT Code() const noexcept { return code_; }
    const std::wstring& Description() const noexcept { return description_; }
    const char* what() const noexcept override { return "demo::DemoError"; }

private:
    HRESULT code_;
    std::wstring description_;
};

// Throws DemoError(hr, description) when hr fails.
void Check(HRESULT hr, const std::wstring& description);

}  // namespace demo
