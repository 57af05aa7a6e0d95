/*
 * Builds the XML result as text. AddSeries turns a series into one finished <reeks> line and
 * appends it to lines_; Text wraps the lines gathered so far in the XML header and the root
 * element. Lines therefore stand in the order of the AddSeries calls. Attribute values pass
 * through EscapeAttribute, and fractional numbers first through FormatNumber with the object's one
 * separator.
 */
#include "demo/Report.h"

#include "demo/Numbers.h"

namespace demo {

std::wstring EscapeAttribute(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    // One pass over the source characters, so an inserted & is not escaped again: a<b&c becomes
    // a&lt;b&amp;c.
    for (const wchar_t c : text) {
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            case L'"': out += L"&quot;"; break;
            // Literal line breaks and tabs in an attribute would be read back as blanks.
            case L'\t': out += L"&#9;"; break;
            case L'\n': out += L"&#10;"; break;
            case L'\r': out += L"&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

Report::Report(std::wstring engineVersion, std::wstring calculatedAt, wchar_t separator)
    : version_(std::move(engineVersion)), calculatedAt_(std::move(calculatedAt)), separator_(separator) {}

void Report::AddSeries(const std::wstring& source, const Series& series,
                       const std::vector<std::pair<std::wstring, double>>& extra) {
    // Only the value is escaped; name must already be a valid attribute name.
    auto attribute = [this](const std::wstring& name, const std::wstring& value) {
        lines_ += L" " + name + L"=\"" + EscapeAttribute(value) + L"\"";
    };
    auto number = [&](const std::wstring& name, double value) { attribute(name, FormatNumber(value, separator_)); };

    lines_ += L"  <reeks";
    attribute(L"bron", source);
    if (!series.name.empty()) attribute(L"naam", series.name);
    attribute(L"aantal", std::to_wstring(series.count));
    number(L"totaal", series.total);
    // An empty series has no average; this also keeps the division from a zero count.
    if (series.count > 0) {
        number(L"gemiddelde", series.total / series.count);
        number(L"minimum", series.minimum);
        number(L"maximum", series.maximum);
    }
    for (const auto& item : extra) number(item.first, item.second);
    lines_ += L"/>\r\n";
}

std::wstring Report::Text() const {
    return L"<?xml version=\"1.0\"?>\r\n<resultaat engine=\"" + EscapeAttribute(version_) + L"\" berekend=\"" +
           EscapeAttribute(calculatedAt_) + L"\">\r\n" + lines_ + L"</resultaat>\r\n";
}

}  // namespace demo
