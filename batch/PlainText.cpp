/*
 * Makes text printable in one pass that turns control characters and unpaired surrogates into
 * visible escapes. Both entry points share that pass and differ only in whether line breaks and
 * tabs are kept.
 */
#include "batch/PlainText.h"

#include <cwchar>

namespace batch {
namespace {

bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// C0, DEL and C1: the C1 ones (CSI U+009B above all) act on many terminals as well.
bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void AppendEscape(std::wstring& out, wchar_t c) {
    wchar_t text[8];
    if (c < 0x100)
        std::swprintf(text, 8, L"\\x%02X", static_cast<unsigned>(c));
    else
        std::swprintf(text, 8, L"\\u%04X", static_cast<unsigned>(c));
    out += text;
}

std::wstring Escape(const std::wstring& text, bool keepLines) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // Whole pairs must be taken first, or the next test would escape both halves of a valid
        // character.
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
            out += c;
            out += text[++i];
            continue;
        }
        if (IsHigh(c) || IsLow(c)) {
            AppendEscape(out, c);
            continue;
        }
        if (!IsControl(c)) {
            out += c;
            continue;
        }
        if (keepLines && (c == L'\n' || c == L'\t')) {
            out += c;
            continue;
        }
        // Drops the CR of a CR LF, and the next round keeps the LF; a CR alone is escaped below.
        if (keepLines && c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        switch (c) {
            case L'\t': out += L"\\t"; break;
            case L'\n': out += L"\\n"; break;
            case L'\r': out += L"\\r"; break;
            default: AppendEscape(out, c);
        }
    }
    return out;
}

}  // namespace

std::wstring PrintableLine(const std::wstring& text) { return Escape(text, false); }

std::wstring PrintableText(const std::wstring& text) { return Escape(text, true); }

}  // namespace batch
