#pragma once
// The exception family of our class-library layer. Every failure that a
// guarded handler reports travels as an Exception (or a class derived from it)
// carrying a UTF-16 message.
#include <exception>
#include <string>
#include <windows.h>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message) : message_(std::move(message)) {}
    const std::wstring& Message() const noexcept { return message_; }
    // Narrow text for tooling only (gtest output); the program shows Message().
    const char* what() const noexcept override { return "platform::Exception"; }

private:
    std::wstring message_;
};

// "Invalid class typecast": an object was taken as a class it does not have.
class EInvalidCast : public Exception {
public:
    EInvalidCast() : Exception(L"Invalid class typecast") {}
};

// Failures of variant operations and conversions.
class EVariantError : public Exception {
    using Exception::Exception;
};
class EVariantInvalidOpError : public EVariantError {
public:
    EVariantInvalidOpError() : EVariantError(L"Invalid variant operation") {}
};
class EVariantTypeCastError : public EVariantError {
    using EVariantError::EVariantError;
};
class EVariantOverflowError : public EVariantError {
    using EVariantError::EVariantError;
};

// Failures of COM and OLE automation. EOleSysError keeps the HRESULT.
class EOleError : public Exception {
    using Exception::Exception;
};
class EOleSysError : public EOleError {
public:
    EOleSysError(std::wstring message, HRESULT code) : EOleError(std::move(message)), code_(code) {}
    HRESULT ErrorCode() const noexcept { return code_; }

private:
    HRESULT code_;
};
// An automation server reported an error (DISP_E_EXCEPTION) with its own description.
class EOleException : public EOleSysError {
public:
    EOleException(std::wstring message, HRESULT code, std::wstring source)
        : EOleSysError(std::move(message), code), source_(std::move(source)) {}
    const std::wstring& Source() const noexcept { return source_; }

private:
    std::wstring source_;
};

// A structured exception (access violation and the like) raised inside a guarded call.
class EExternalException : public Exception {
public:
    EExternalException(std::wstring message, DWORD code) : Exception(std::move(message)), code_(code) {}
    DWORD ExceptionCode() const noexcept { return code_; }

private:
    DWORD code_;
};

// File and XML failures.
class EInOutError : public Exception {
    using Exception::Exception;
};
class EXmlError : public Exception {
    using Exception::Exception;
};

// The system's text for an HRESULT or Win32 code, without its trailing line
// break; empty when the system has none.
std::wstring SysErrorMessage(DWORD code);

// The text for a failing HRESULT: the system's text, else "OLE error XXXXXXXX".
std::wstring OleErrorMessage(HRESULT hr);

// Throws EOleSysError with OleErrorMessage(hr) when hr fails.
void OleCheck(HRESULT hr);

}  // namespace platform
