// Conversion of call results to text and to an integer.
#include <gtest/gtest.h>

#include "engine/AutoObject.h"
#include "platform/base/Exception.h"

namespace {

// Runs a table of variants through VariantToText and VariantToInt and checks either the value or
// the exception's class and message. Make turns a row into a variant, and the check lambda runs
// twice on it, once for each conversion. The expected values are compared inside the conversion
// lambdas, so they count only when the conversion returns.
enum class Outcome { Value, TypeCast, Overflow };

struct Case {
    const char* name;
    VARTYPE type;
    long number;          // for VT_I4 / VT_BOOL
    const wchar_t* text;  // for VT_BSTR (nullptr: the null BSTR)
    Outcome toText;
    std::wstring text_;
    Outcome toInt;
    long int_;
    std::wstring message;  // of the failing conversion
};

platform::Variant Make(const Case& c) {
    platform::Variant v;
    V_VT(v.Get()) = c.type;
    if (c.type == VT_I4) V_I4(v.Get()) = c.number;
    if (c.type == VT_BOOL) V_BOOL(v.Get()) = c.number ? VARIANT_TRUE : VARIANT_FALSE;
    // A null text stays a null BSTR and is not replaced by an allocated empty string. The "null
    // string" row expects it to read as empty text but to fail as an integer.
    if (c.type == VT_BSTR) V_BSTR(v.Get()) = c.text ? SysAllocString(c.text) : nullptr;
    return v;
}

}  // namespace

TEST(VariantConvert, TextAndInteger) {
    const Case cases[] = {
        {"empty", VT_EMPTY, 0, nullptr, Outcome::Value, L"", Outcome::Value, 0, L""},
        {"null", VT_NULL, 0, nullptr, Outcome::TypeCast, L"", Outcome::TypeCast, 0,
         L"Could not convert variant of type (Null) into type (*)"},
        {"integer", VT_I4, -3, nullptr, Outcome::Value, L"-3", Outcome::Value, -3, L""},
        {"number text", VT_BSTR, 0, L"42", Outcome::Value, L"42", Outcome::Value, 42, L""},
        {"null string", VT_BSTR, 0, nullptr, Outcome::Value, L"", Outcome::TypeCast, 0,
         L"Could not convert variant of type (OleStr) into type (Integer)"},
        {"word", VT_BSTR, 0, L"abc", Outcome::Value, L"abc", Outcome::TypeCast, 0,
         L"Could not convert variant of type (OleStr) into type (Integer)"},
        {"too big", VT_BSTR, 0, L"99999999999", Outcome::Value, L"99999999999", Outcome::Overflow, 0,
         L"Overflow while converting variant of type (OleStr) into type (Integer)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Variant v = Make(c);
        auto check = [&](Outcome expected, auto convert, const wchar_t* target) {
            std::wstring message = c.message;
            // A row has one message for both conversions, with a star where the target type
            // differs. The "null" row's "(*)" becomes "(String)" in the first check and
            // "(Integer)" in the second; a message without a star is used unchanged.
            const size_t star = message.find(L'*');
            if (star != std::wstring::npos) message.replace(star, 1, target);
            try {
                convert();
                // Reached only if nothing was thrown, so a row that expects a failure is reported
                // here when the conversion succeeds.
                EXPECT_EQ(expected, Outcome::Value);
            } catch (const platform::EVariantTypeCastError& e) {
                EXPECT_EQ(expected, Outcome::TypeCast);
                EXPECT_EQ(e.Message(), message);
            } catch (const platform::EVariantOverflowError& e) {
                EXPECT_EQ(expected, Outcome::Overflow);
                EXPECT_EQ(e.Message(), message);
            }
        };
        check(
            c.toText, [&] { EXPECT_EQ(engine::VariantToText(v), c.text_); }, L"String");
        check(
            c.toInt, [&] { EXPECT_EQ(engine::VariantToInt(v), c.int_); }, L"Integer");
    }
}
