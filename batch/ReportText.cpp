/*
 * Builds the small pieces of text that reports are put together from: padded columns, times,
 * counts, difference lines and escaped JUnit markup. The functions keep no state and depend only
 * on their arguments. JUnitHead opens elements that it does not close, so its caller must add the
 * properties and then the closing tags in order.
 */
#include "batch/ReportText.h"

#include <cwchar>

#include "batch/PlainText.h"

namespace batch {

std::wstring Pad(std::wstring s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), L' ');
    return s;
}

std::wstring Clock(double seconds) {
    // Rounds to the nearest second before splitting, so 3599.7 becomes 3600 and reads 1:00:00, not
    // 59:60.
    const long total = static_cast<long>(seconds + 0.5);
    wchar_t text[32];
    if (total >= 3600)
        std::swprintf(text, 32, L"%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::swprintf(text, 32, L"%ld:%02ld", total / 60, total % 60);
    return text;
}

std::wstring SecondsText(std::uint64_t ms) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%.3f", static_cast<double>(ms) / 1000.0);
    return text;
}

std::wstring Indented(const std::wstring& text, const std::wstring& indent) {
    std::wstring out;
    for (wchar_t c : text) {
        // Carriage returns go, so both kinds of line end come out as a line feed plus the indent.
        if (c == L'\r') continue;
        out += c;
        if (c == L'\n') out += indent;
    }
    return out;
}

// The caller names the two sides, so one format serves an expected and an actual value as well as
// two engines. The path and both values pass through PrintableLine; the labels are used as given.
std::wstring DifferenceLine(const Difference& d, const wchar_t* expected, const wchar_t* actual) {
    return PrintableLine(d.path) + L": " + expected + L" \"" + PrintableLine(d.expected) + L"\", " + actual + L" \"" +
           PrintableLine(d.actual) + L"\"";
}

std::wstring Plural(size_t n, const wchar_t* one, const wchar_t* many) {
    return std::to_wstring(n) + L" " + (n == 1 ? one : many);
}

std::wstring DifferencesCut(size_t listed, size_t total) {
    // An empty result means nothing was left out; DifferenceCount relies on that to choose its
    // wording.
    if (total <= listed) return std::wstring();
    // Plain digits, as every count in the reports: a thousands mark would read
    // as the decimal comma that the cases' numbers use.
    return std::to_wstring(listed) + L" of " + std::to_wstring(total) + L" differences shown";
}

// 3 listed of 3 gives "3 differences"; 200 listed of 950 gives "200 of 950 differences shown".
std::wstring DifferenceCount(size_t listed, size_t total) {
    const std::wstring cut = DifferencesCut(listed, total);
    return cut.empty() ? Plural(listed, L"difference", L"differences") : cut;
}

std::wstring XmlEscape(const std::wstring& s, bool attribute) {
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        // A whole surrogate pair is copied before the next test drops lone halves.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            out += c;
            out += s[++i];
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // a lone half of a pair
        if (c == 0xFFFE || c == 0xFFFF) continue;
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            case L'"': out += attribute ? L"&quot;" : L"\""; break;
            case L'\n': out += attribute ? L"&#10;" : L"\n"; break;
            case L'\r': out += attribute ? L"&#13;" : L"\r"; break;
            case L'\t': out += attribute ? L"&#9;" : L"\t"; break;
            default:
                if (c < 0x20) break;
                out += c;
        }
    }
    return out;
}

std::wstring JUnitHead(const std::wstring& suite, size_t tests, size_t failures, size_t errors,
                       std::uint64_t runMilliseconds) {
    // This begins with the quote that closes the name attribute, so it must directly follow the
    // escaped suite name.
    const std::wstring counts = L"\" tests=\"" + std::to_wstring(tests) + L"\" failures=\"" +
                                std::to_wstring(failures) + L"\" errors=\"" + std::to_wstring(errors) + L"\"";
    const std::wstring time = L" time=\"" + SecondsText(runMilliseconds) + L"\"";
    std::wstring x = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += L"<testsuites name=\"" + XmlEscape(suite, true) + counts + time + L">\n";
    x += L"  <testsuite name=\"" + XmlEscape(suite, true) + counts + L" skipped=\"0\"" + time + L">\n";
    // The properties element is left open for JUnitProperty lines.
    return x + L"    <properties>\n";
}

std::wstring JUnitProperty(const std::wstring& name, const std::wstring& value) {
    // The name goes in unescaped, so it must hold no markup.
    return L"      <property name=\"" + name + L"\" value=\"" + XmlEscape(value, true) + L"\"/>\n";
}

}  // namespace batch
