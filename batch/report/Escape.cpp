/*
 * Escapes text for the report formats by walking it with ForEachChar and appending each character,
 * its replacement or nothing. The XML and HTML escapers share XmlMarkup for the common entities,
 * while JSON has its own switch. In all three a whole surrogate pair is copied before any other
 * test.
 */
#include "batch/report/Escape.h"

#include <cwchar>

namespace batch {

const wchar_t* XmlMarkup(wchar_t c, bool attribute) {
    switch (c) {
        case L'&': return L"&amp;";
        case L'<': return L"&lt;";
        case L'>': return L"&gt;";
        case L'"': return attribute ? L"&quot;" : nullptr;
        default: return nullptr;
    }
}

std::wstring XmlEscape(const std::wstring& s, bool attribute) {
    std::wstring out;
    out.reserve(s.size());
    ForEachChar(s, [&out, attribute](wchar_t c, wchar_t low) {
        // The pair must be taken first: IsXmlChar refuses each half on its own, so the character
        // would be lost.
        if (low) {
            out += c;
            out += low;
        } else if (!IsXmlChar(c)) {
        } else if (const wchar_t* markup = XmlMarkup(c, attribute)) {
            out += markup;
        } else if (attribute && c == L'\n') {
            // An XML parser turns a raw line break or tab in an attribute into a space; a
            // reference keeps it.
            out += L"&#10;";
        } else if (attribute && c == L'\r') {
            out += L"&#13;";
        } else if (attribute && c == L'\t') {
            out += L"&#9;";
        } else {
            out += c;
        }
    });
    return out;
}

std::wstring HtmlEscape(const std::wstring& s) {
    std::wstring out;
    // The extra eighth is only a guess at the growth from entities; longer text still fits by
    // reallocation.
    out.reserve(s.size() + s.size() / 8);
    ForEachChar(s, [&out](wchar_t c, wchar_t low) {
        if (low) {
            out += c;
            out += low;
        } else if (!IsXmlChar(c) || c == L'\r' || (c >= 0x7F && c < 0xA0)) {
        } else if (const wchar_t* markup = XmlMarkup(c, true)) {
            out += markup;
        } else if (c == L'\'') {
            out += L"&#39;";
        } else {
            out += c;
        }
    });
    return out;
}

std::wstring JsonString(const std::wstring& s) {
    std::wstring out = L"\"";
    out.reserve(s.size() + 2);
    auto hex = [&out](unsigned v) {
        wchar_t text[8];
        std::swprintf(text, 8, L"\\u%04x", v);
        out += text;
    };
    ForEachChar(s, [&out, &hex](wchar_t c, wchar_t low) {
        if (low) {
            out += c;
            out += low;
            return;
        }
        // JSON carries any other character XML does not allow, as an escape.
        if (IsSurrogate(c)) return hex(0xFFFD);
        switch (c) {
            case L'"': out += L"\\\""; break;
            case L'\\': out += L"\\\\"; break;
            case L'\n': out += L"\\n"; break;
            case L'\r': out += L"\\r"; break;
            case L'\t': out += L"\\t"; break;
            case L'<':
            case L'>':
            case L'&':
            case 0x2028:
            // Escaping '<' keeps a "</script>" in the text from ending the element early; JSON
            // parsers read the same character back.
            case 0x2029: hex(c); break;
            default:
                if (c < 0x20)
                    hex(c);
                else
                    out += c;
        }
    });
    return out + L"\"";
}

}  // namespace batch
