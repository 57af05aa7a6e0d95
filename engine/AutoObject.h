#pragma once
// Late-bound automation: an engine object reached only through IDispatch by
// method name. Mirrors an automation variant holding a dispatch interface:
// empty until created, and every call on an empty one fails.
#include <oaidl.h>

#include <string>
#include <vector>

#include "engine/DispArg.h"
#include "engine/VariantConvert.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

namespace engine {

class AutoObject {
public:
    AutoObject() = default;  // empty

    // CLSIDFromProgID, then CoCreateInstance (in-process or local server) for
    // IDispatch. Throws a platform::Exception on any failure.
    static AutoObject Create(const std::wstring& progId);
    // An engine made otherwise (engine/DllEngine.h).
    static AutoObject FromDispatch(platform::ComPtr<IDispatch> dispatch) { return AutoObject(std::move(dispatch)); }

    bool Empty() const { return !dispatch_; }
    void Clear() { dispatch_.Reset(); }  // releases the engine

    // GetIDsOfNames for the name alone, then Invoke with locale 0 and the
    // arguments positionally (given here in call order). Throws on failure
    // (see the binding's messages); an empty object throws
    // EVariantInvalidOpError and reaches no engine.
    platform::Variant Call(const std::wstring& name, WORD flags, const std::vector<DispArg>& args) const;
    platform::Variant Call(const std::wstring& name, WORD flags) const;

private:
    explicit AutoObject(platform::ComPtr<IDispatch> d) : dispatch_(std::move(d)) {}
    platform::ComPtr<IDispatch> dispatch_;
};

}  // namespace engine
