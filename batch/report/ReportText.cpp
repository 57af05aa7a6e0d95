#include "batch/report/ReportText.h"

#include <cwchar>

#include "batch/report/PlainText.h"

namespace batch {

std::wstring Pad(std::wstring s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), L' ');
    return s;
}

std::wstring Clock(double seconds) {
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

std::wstring Seconds(std::uint64_t ms) { return SecondsText(ms) + L" s"; }

std::wstring Indented(const std::wstring& text, const std::wstring& indent) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\r') continue;
        out += c;
        if (c == L'\n') out += indent;
    }
    return out;
}

std::wstring DifferenceLine(const Difference& d, const wchar_t* expected, const wchar_t* actual, bool printable) {
    auto value = [printable](const std::wstring& s) { return printable ? PrintableLine(s) : s; };
    return value(d.path) + L": " + expected + L" \"" + value(d.expected) + L"\", " + actual + L" \"" + value(d.actual) +
           L"\"";
}

std::wstring Plural(size_t n, const wchar_t* one, const wchar_t* many) {
    return std::to_wstring(n) + L" " + (n == 1 ? one : many);
}

std::wstring DifferencesCut(size_t listed, size_t total) {
    if (total <= listed) return std::wstring();
    // Plain digits, as every count in the reports: a thousands mark would read
    // as the decimal comma that the cases' numbers use.
    return std::to_wstring(listed) + L" of " + std::to_wstring(total) + L" differences shown";
}

std::wstring DifferenceCount(size_t listed, size_t total) {
    const std::wstring cut = DifferencesCut(listed, total);
    return cut.empty() ? Plural(listed, L"difference", L"differences") : cut;
}

std::wstring JUnitHead(const std::wstring& suite, size_t tests, size_t failures, size_t errors,
                       std::uint64_t runMilliseconds) {
    const std::wstring counts = L"\" tests=\"" + std::to_wstring(tests) + L"\" failures=\"" +
                                std::to_wstring(failures) + L"\" errors=\"" + std::to_wstring(errors) + L"\"";
    const std::wstring time = L" time=\"" + SecondsText(runMilliseconds) + L"\"";
    std::wstring x = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += L"<testsuites name=\"" + XmlEscape(suite, true) + counts + time + L">\n";
    x += L"  <testsuite name=\"" + XmlEscape(suite, true) + counts + L" skipped=\"0\"" + time + L">\n";
    return x + L"    <properties>\n";
}

std::wstring JUnitProperty(const std::wstring& name, const std::wstring& value) {
    return L"      <property name=\"" + name + L"\" value=\"" + XmlEscape(value, true) + L"\"/>\n";
}

std::wstring JUnitProblem(const wchar_t* element, const wchar_t* type, const std::wstring& message,
                          const std::wstring& body) {
    return L"      <" + std::wstring(element) + L" type=\"" + type + L"\" message=\"" + XmlEscape(message, true) +
           L"\">" + XmlEscape(body, false) + L"</" + element + L">\n";
}

}  // namespace batch
