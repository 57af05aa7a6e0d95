/*
 * Makes text fit for a console in one pass over its characters, keeping each or replacing it with
 * a visible escape. Both public functions share Escape and differ only in whether line breaks and
 * tabs stay.
 */
#include "batch/report/PlainText.h"

#include <cwchar>

#include "batch/report/Escape.h"

namespace batch {
namespace {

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
    bool carriageReturn = false;  // one waits: before a line break it goes
    ForEachChar(text, [&](wchar_t c, wchar_t low) {
        // A carriage return is held back until the next character is known: it vanishes in "\r\n"
        // but is shown in "a\rb". Of "\r\r\n" the first is shown and the second goes.
        if (carriageReturn && c != L'\n') out += L"\\r";
        carriageReturn = false;
        if (low) {
            out += c;
            out += low;
        } else if (IsSurrogate(c)) {
            AppendEscape(out, c);
        } else if (!IsControl(c) || (keepLines && (c == L'\n' || c == L'\t'))) {
            out += c;
        } else if (keepLines && c == L'\r') {
            carriageReturn = true;
        } else if (c == L'\t') {
            out += L"\\t";
        } else if (c == L'\n') {
            out += L"\\n";
        } else if (c == L'\r') {
            out += L"\\r";
        } else {
            AppendEscape(out, c);
        }
    });
    // One at the very end has no line break after it, so it is shown.
    if (carriageReturn) out += L"\\r";
    return out;
}

}  // namespace

std::wstring PrintableLine(const std::wstring& text) { return Escape(text, false); }

std::wstring PrintableText(const std::wstring& text) { return Escape(text, true); }

}  // namespace batch
