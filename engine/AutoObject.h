#pragma once
// Late-bound automation: an engine object reached only through IDispatch by
// method name. Mirrors an automation variant holding a dispatch interface:
// empty until created, and every call on an empty one fails.
#include <oaidl.h>

#include <string>
#include <vector>

#include "platform/ComPtr.h"
#include "platform/Variant.h"

namespace engine {

// One positional argument of a call. By-reference arguments point at the
// caller's own variable; after the call it holds what the engine left there.
class DispArg {
public:
    static DispArg Int(long value);              // VT_I4
    static DispArg IntRef(long& variable);       // VT_I4 | VT_BYREF
    static DispArg Str(const std::wstring& text);  // VT_BSTR
    static DispArg StrRef(std::wstring& variable);  // VT_BSTR | VT_BYREF

    enum class Kind { Int, IntRef, Str, StrRef };
    Kind kind() const { return kind_; }
    long intValue() const { return int_; }
    long* intRef() const { return intRef_; }
    const std::wstring& strValue() const { return str_; }
    std::wstring* strRef() const { return strRef_; }

private:
    Kind kind_ = Kind::Int;
    long int_ = 0;
    long* intRef_ = nullptr;
    std::wstring str_;
    std::wstring* strRef_ = nullptr;
};

class AutoObject {
public:
    AutoObject() = default;  // empty

    // CLSIDFromProgID, then CoCreateInstance (in-process or local server) for
    // IDispatch. Throws a platform::Exception on any failure.
    static AutoObject Create(const std::wstring& progId);

    bool Empty() const { return !dispatch_; }
    void Clear() { dispatch_.Reset(); }  // releases the engine
    IDispatch* Dispatch() const { return dispatch_.Get(); }

    // GetIDsOfNames for the name alone, then Invoke with locale 0 and the
    // arguments positionally (given here in call order). Throws on failure
    // (see the binding's messages); an empty object throws
    // EVariantInvalidOpError and reaches no engine.
    platform::Variant Call(const std::wstring& name, WORD flags, std::vector<DispArg>& args) const;
    platform::Variant Call(const std::wstring& name, WORD flags) const;

private:
    explicit AutoObject(platform::ComPtr<IDispatch> d) : dispatch_(std::move(d)) {}
    platform::ComPtr<IDispatch> dispatch_;
};

// The system's variant conversion: empty gives "" / 0; null or a text that is
// no number throws EVariantTypeCastError.
std::wstring VariantToText(const platform::Variant& value);
long VariantToInt(const platform::Variant& value);

}  // namespace engine
