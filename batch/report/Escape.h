#pragma once
// Text written into XML, HTML and JSON. All of them walk the text by
// characters, a surrogate pair as one, and judge each by what XML allows;
// each escaper then has its own markup and its own answer to a character
// XML does not allow.
#include <string>

namespace batch {

constexpr bool IsSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// An XML 1.0 character within one UTF-16 unit: tab, the line breaks and from
// space on, but not a half of a surrogate pair nor U+FFFE/U+FFFF. A whole pair
// is a character too.
constexpr bool IsXmlChar(wchar_t c) {
    return c == L'\t' || c == L'\n' || c == L'\r' || (c >= 0x20 && !IsSurrogate(c) && c != 0xFFFE && c != 0xFFFF);
}

// Calls `each(c, low)` for each character of `s`: a surrogate pair as its two
// halves, any other unit (a lone half too) with `low` 0.
template <class Each>
void ForEachChar(const std::wstring& s, Each each) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            each(c, s[++i]);
        else
            each(c, L'\0');
    }
}

// The entity of a character that is markup in XML: & < >, and " in an
// attribute; null for any other.
const wchar_t* XmlMarkup(wchar_t c, bool attribute);

// Text for an XML attribute or element: markup escaped, characters XML does
// not allow dropped, line breaks kept as references in attributes.
std::wstring XmlEscape(const std::wstring& s, bool attribute);

// Text as HTML character data or attribute value: & < > " ' escaped,
// characters HTML does not allow (those XML does not, and the carriage
// return, DEL and the C1 controls) dropped.
std::wstring HtmlEscape(const std::wstring& text);

// A JSON string literal (with its quotes) that is safe inside a <script>
// element: < > & and U+2028/U+2029 written as \u escapes, as are the controls;
// a lone surrogate becomes U+FFFD.
std::wstring JsonString(const std::wstring& text);

}  // namespace batch
