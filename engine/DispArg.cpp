#include "engine/DispArg.h"

#include "platform/com/Bstr.h"

namespace engine {
namespace arg {
namespace {

std::wstring FromBstr(BSTR s) { return platform::Bstr::TextOf(s); }

}  // namespace

void Int::Put(VARIANTARG& v, BSTR& /*slot*/) const {
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
}
void Int::TakeBack(BSTR /*slot*/) const {}

void IntRef::Put(VARIANTARG& v, BSTR& /*slot*/) const {
    static_assert(sizeof(long) == sizeof(LONG), "VT_I4 by reference points at a long");
    V_VT(&v) = VT_I4 | VT_BYREF;
    V_I4REF(&v) = variable;
}
// The engine wrote straight into the caller's variable.
void IntRef::TakeBack(BSTR /*slot*/) const {}

void Str::Put(VARIANTARG& v, BSTR& /*slot*/) const {
    V_BSTR(&v) = platform::Bstr(text).Detach();
    V_VT(&v) = VT_BSTR;
}
void Str::TakeBack(BSTR /*slot*/) const {}

void StrRef::Put(VARIANTARG& v, BSTR& slot) const {
    // An empty string is the null BSTR, as automation has it.
    if (!variable->empty()) slot = platform::Bstr(*variable).Detach();
    V_VT(&v) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&v) = &slot;
}
void StrRef::TakeBack(BSTR slot) const { variable->assign(FromBstr(slot)); }

}  // namespace arg
}  // namespace engine
