/*
 * Converts between doubles and decimal text whose separator the caller chooses. Parsing checks the
 * characters by hand and copies them, with a full stop, into a plain string; only then does a
 * classic-locale stream compute the value. Formatting goes the other way and puts the caller's
 * separator in last. No state is kept between calls.
 */
#include "demo/Numbers.h"

#include <windows.h>

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace demo {
namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

}  // namespace

wchar_t UserDecimalSeparator() {
    wchar_t buffer[8] = {};
    // The length counts the terminating zero: 2 means exactly one character.
    return GetLocaleInfoW(GetThreadLocale(), LOCALE_SDECIMAL, buffer, 8) == 2 ? buffer[0] : L'.';
}

std::optional<double> ParseNumber(const std::wstring& text, wchar_t separator) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;

    std::wstring plain;  // the number with a full stop, for the classic-locale reader
    size_t i = begin;
    if (i < end && (text[i] == L'-' || text[i] == L'+')) plain += text[i++];
    const size_t digits = i;
    while (i < end && IsDigit(text[i])) plain += text[i++];
    // A digit is required before the separator, and line by line below also after it: ",5", "5,"
    // and a lone "-" give nothing.
    if (i == digits) return std::nullopt;
    if (i < end && text[i] == separator) {
        plain += L'.';
        const size_t decimals = ++i;
        while (i < end && IsDigit(text[i])) plain += text[i++];
        if (i == decimals) return std::nullopt;
    }
    // Leftover characters refuse the whole text: with a comma as separator, "12.5" stops at the
    // full stop.
    if (i != end) return std::nullopt;

    std::wistringstream in(plain);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    if (in.fail() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::wstring FormatNumber(double value, wchar_t separator) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(4) << value;
    std::wstring text = out.str();
    const size_t point = text.find(L'.');
    if (point != std::wstring::npos) {
        // Fixed notation with four decimals puts a point in the text, so trimming zeros stops
        // there: 100.0000 becomes "100", not "1".
        text.erase(text.find_last_not_of(L'0') + 1);
        if (text.back() == L'.')
            text.pop_back();
        else
            text[point] = separator;
    }
    if (text == L"-0") text = L"0";  // a tiny negative value rounds to zero, not to minus zero
    return text;
}

}  // namespace demo
