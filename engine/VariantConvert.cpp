// Conversion of a call's result through the system's variant coercion.
#include "engine/VariantConvert.h"

#include "platform/com/Bstr.h"
#include "platform/base/Exception.h"

namespace engine {
namespace {

// Splits the type word into its base type, under VT_TYPEMASK, and the two flag bits tested after
// the switch. A base type without a case gives "Unknown", the same text as VT_UNKNOWN.
std::wstring TypeName(VARTYPE type) {
    std::wstring name;
    switch (type & VT_TYPEMASK) {
        case VT_EMPTY: name = L"Empty"; break;
        case VT_NULL: name = L"Null"; break;
        case VT_I2: name = L"Smallint"; break;
        case VT_I4: name = L"Integer"; break;
        case VT_R4: name = L"Single"; break;
        case VT_R8: name = L"Double"; break;
        case VT_CY: name = L"Currency"; break;
        case VT_DATE: name = L"Date"; break;
        case VT_BSTR: name = L"OleStr"; break;
        case VT_DISPATCH: name = L"Dispatch"; break;
        case VT_ERROR: name = L"Error"; break;
        case VT_BOOL: name = L"Boolean"; break;
        case VT_VARIANT: name = L"Variant"; break;
        case VT_UNKNOWN: name = L"Unknown"; break;
        case VT_DECIMAL: name = L"Decimal"; break;
        case VT_I1: name = L"ShortInt"; break;
        case VT_UI1: name = L"Byte"; break;
        case VT_UI2: name = L"Word"; break;
        case VT_UI4: name = L"LongWord"; break;
        case VT_I8: name = L"Int64"; break;
        case VT_UI8: name = L"UInt64"; break;
        default: name = L"Unknown"; break;
    }
    // The array mark goes on before the by-reference mark, so VT_BYREF | VT_ARRAY | VT_I4 reads
    // "ByRef Array Integer".
    if (type & VT_ARRAY) name = L"Array " + name;
    if (type & VT_BYREF) name = L"ByRef " + name;
    return name;
}

// Both public conversions go through here, so they fail with the same exceptions. `targetName`
// serves only the message texts and has to match `target`.
void Convert(const platform::Variant& value, VARTYPE target, const wchar_t* targetName, platform::Variant& out) {
    // Source and destination are separate variants, so the caller's value is not converted in
    // place.
    const HRESULT hr = VariantChangeType(out.Put(), const_cast<VARIANT*>(value.Get()), 0, target);
    if (SUCCEEDED(hr)) return;
    const std::wstring from = TypeName(value.Type());
    // A Double of 3e9 does not fit VT_I4 and ends here, with "(Double)" and "(Integer)" in the
    // text.
    if (hr == DISP_E_OVERFLOW)
        throw platform::EVariantOverflowError(L"Overflow while converting variant of type (" + from + L") into type (" +
                                              targetName + L")");
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_BADVARTYPE)
        throw platform::EVariantTypeCastError(L"Could not convert variant of type (" + from + L") into type (" +
                                              targetName + L")");
    // Other failures keep their HRESULT in the exception.
    throw platform::EOleSysError(platform::OleErrorMessage(hr), hr);
}

}  // namespace

std::wstring VariantToText(const platform::Variant& value) {
    platform::Variant text;
    Convert(value, VT_BSTR, L"String", text);
    // The string still belongs to `text`; the returned wstring is built before `text` goes, so `s`
    // must not be freed here.
    BSTR s = V_BSTR(text.Get());
    return platform::Bstr::TextOf(s);
}

// The coercion rounds fractions instead of cutting them: a Double of 2.6 gives 3.
long VariantToInt(const platform::Variant& value) {
    platform::Variant number;
    Convert(value, VT_I4, L"Integer", number);
    return V_I4(number.Get());
}

}  // namespace engine
