#pragma once
// One positional argument of an automation call. The kinds form a closed set:
// each kind says how it goes into its VARIANTARG and what it takes back after
// the call, and the visit in the argument block fails to compile for a kind
// that does not. A new kind is one struct here and one entry in Kind.
#include <oaidl.h>

#include <string>
#include <variant>

namespace engine {
namespace arg {

// VT_I4 by value.
struct Int {
    long value;
    void Put(VARIANTARG& v, BSTR& slot) const;
    void TakeBack(BSTR slot) const;
};

// VT_I4 | VT_BYREF, pointing at the caller's own variable.
struct IntRef {
    long* variable;
    void Put(VARIANTARG& v, BSTR& slot) const;
    void TakeBack(BSTR slot) const;
};

// VT_BSTR by value; the call frees the string it made.
struct Str {
    std::wstring text;
    void Put(VARIANTARG& v, BSTR& slot) const;
    void TakeBack(BSTR slot) const;
};

// VT_BSTR | VT_BYREF. The string lives in the argument block's slot, which the
// engine may free and refill; afterwards the caller's variable takes what the
// engine left there.
struct StrRef {
    std::wstring* variable;
    void Put(VARIANTARG& v, BSTR& slot) const;
    void TakeBack(BSTR slot) const;
};

}  // namespace arg

class DispArg {
public:
    using Kind = std::variant<arg::Int, arg::IntRef, arg::Str, arg::StrRef>;

    explicit DispArg(Kind kind) : kind_(std::move(kind)) {}

    static DispArg Int(long value) { return DispArg(arg::Int{value}); }
    static DispArg IntRef(long& variable) { return DispArg(arg::IntRef{&variable}); }
    static DispArg Str(const std::wstring& text) { return DispArg(arg::Str{text}); }
    static DispArg StrRef(std::wstring& variable) { return DispArg(arg::StrRef{&variable}); }

    const Kind& kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace engine
