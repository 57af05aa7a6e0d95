#pragma once
// The exception family of our class-library layer. Every failure that a
// guarded handler reports travels as an Exception (or a class derived from it)
// carrying a UTF-16 message. A failure that replaces another one for the user
// (a fixed message) keeps the one it replaces as its cause, for logs and
// reports; the user sees only Message().
#include <exception>
#include <string>
#include <windows.h>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message);
    Exception(std::wstring message, std::exception_ptr cause);
    const std::wstring& Message() const noexcept { return message_; }
    // The message as UTF-8, for logs and tooling; the program shows Message().
    const char* what() const noexcept override { return utf8_.c_str(); }
    // The failure this one replaces; null when there is none.
    const std::exception_ptr& Cause() const noexcept { return cause_; }

private:
    std::wstring message_;
    std::string utf8_;
    std::exception_ptr cause_;
};

// The message of `e` followed by the message of each cause, one per line
// ("caused by: ..."), for logs and reports.
std::wstring DescribeWithCauses(const std::exception& e);

// The text of any exception as UTF-16 (a platform exception's message; else
// what(), read in the ANSI code page).
std::wstring ExceptionText(const std::exception& e);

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

// A failing Win32 call: its name, GetLastError() and the system's text for it.
class EOSError : public Exception {
public:
    EOSError(std::wstring message, std::wstring call, DWORD code)
        : Exception(std::move(message)), call_(std::move(call)), code_(code) {}
    const std::wstring& Call() const noexcept { return call_; }
    DWORD ErrorCode() const noexcept { return code_; }

private:
    std::wstring call_;
    DWORD code_;
};

// The EOSError for the error `code` of `call`, with the message "<what>.
// <call>: <system text>" (the code's number when the system has no text).
// Take GetLastError() right after the failing call, before building `what`.
EOSError OSError(const std::wstring& what, const wchar_t* call, DWORD code);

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
