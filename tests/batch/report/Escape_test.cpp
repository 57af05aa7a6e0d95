// What each escaper makes of hostile text, pinned: the console's printable
// text, the JUnit XML, the page's HTML, its JSON and the markup of a document
// it shows all rest on one walk over the characters, with rules of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "batch/report/HtmlDocuments.h"
#include "batch/report/HtmlReport.h"
#include "batch/report/PlainText.h"
#include "batch/report/ReportText.h"
#include "platform/base/Utf8.h"

namespace {

// The hostile texts.
const std::wstring kTexts[] = {
    L"plain text",
    L"</script><b a=\"1\" c='2'>&amp;",
    L"a\tb\r\nc\nd\re",
    std::wstring(L"nul\0end", 7),
    L"c0\x01\x08\x0B\x0C\x1B[31m\x1F.",
    L"del and c1\x7F\x80\x9B\x9F\xA0.",
    L"pair \xD83D\xDE00 end",
    L"lone high\xD800 low\xDC00 end\xD83D",
    L"high high low\xD800\xD83D\xDE00",
    L"low high\xDE00\xD83D",
    L"nonchars\xFFFE\xFFFF\xFFFD.",
    L"separators\u2028\u2029\u0085.",
    L"backslash \\ and quote \" and apostrophe '",
    L"\u20ac\u4e2d\u00e9",
};

// Runs one text through the escapers and joins the results under fixed labels, so that a single
// string pins them together. The order and the labels are part of the pins: moving, renaming or
// adding an escaper here changes every entry of kPinned. The flag of XmlEscape and XmlForm chooses
// attribute or text: XmlEscape turns a tab into the reference &#9; in an attribute and leaves it
// raw in text.
std::wstring Escapers(const std::wstring& s) {
    return L"html[" + batch::HtmlEscape(s) + L"]\njson[" + batch::JsonString(s) + L"]\nxml-attr[" +
           batch::XmlEscape(s, true) + L"]\nxml-text[" + batch::XmlEscape(s, false) + L"]\nform-attr[" +
           batch::html::XmlForm(s, true) + L"]\nform-text[" + batch::html::XmlForm(s, false) + L"]\nline[" +
           batch::PrintableLine(s) + L"]\nlines[" + batch::PrintableText(s) + L"]";
}

// The text as a C++ literal; every unit outside printable ASCII as a \x escape
// ended by the literal, so that no following digit joins it.
std::string Literal(const std::wstring& s) {
    // The literal is opened here and closed by the return. What each unit adds in between leaves a
    // literal open, so the parts can be joined without looking at what came before.
    std::string out = "L\"";
    for (wchar_t c : s) {
        // Printable ASCII runs from 0x20 to 0x7E, so the cast to char loses nothing. The quote and
        // the backslash lie in that range but have a meaning inside a literal, so they are left to
        // the next branch.
        if (c >= 0x20 && c < 0x7F && c != L'"' && c != L'\\') {
            out += static_cast<char>(c);
            continue;
        }
        if (c == L'"' || c == L'\\') {
            out += '\\';
            out += static_cast<char>(c);
            continue;
        }
        // Escapers puts a line break before all its labels but the first, so this unit occurs in
        // every output. The short escape takes no digits after it and needs no break in the
        // literal.
        if (c == L'\n') {
            out += "\\n";
            continue;
        }
        // A \x escape swallows all hex digits that follow. A tab before the letter b must thus
        // become \x9, a closing quote and a new literal starting with b; unbroken it would read as
        // the one unit 0x9B. A surrogate pair comes out as two escapes, one per unit. Even eight
        // digits take 15 chars with the terminator, within the buffer.
        char text[32];
        std::snprintf(text, sizeof text, "\\x%X\" L\"", static_cast<unsigned>(c));
        out += text;
    }
    // After an escaped last unit this closes an empty literal, which adds nothing when the
    // literals are joined.
    return out + "\"";
}

// Each escaper's output of each text above, as it was before they were made to share one walk.
const wchar_t* const kPinned[] = {
    L"html[plain text]\njson[\"plain text\"]\nxml-attr[plain text]\nxml-text[plain text]\nform-attr[plain "
    L"text]\nform-text[plain text]\nline[plain text]\nlines[plain text]",
    L"html[&lt;/script&gt;&lt;b a=&quot;1&quot; c=&#39;2&#39;&gt;&amp;amp;]\njson[\"\\u003c/script\\u003e\\u003cb "
    L"a=\\\"1\\\" c='2'\\u003e\\u0026amp;\"]\nxml-attr[&lt;/script&gt;&lt;b a=&quot;1&quot; "
    L"c='2'&gt;&amp;amp;]\nxml-text[&lt;/script&gt;&lt;b a=\"1\" "
    L"c='2'&gt;&amp;amp;]\nform-attr[&amp;lt;/script&amp;gt;&amp;lt;b a=&amp;quot;1&amp;quot; "
    L"c=&#39;2&#39;&amp;gt;&amp;amp;amp;]\nform-text[&amp;lt;/script&amp;gt;&amp;lt;b a=&quot;1&quot; "
    L"c=&#39;2&#39;&amp;gt;&amp;amp;amp;]\nline[</script><b a=\"1\" c='2'>&amp;]\nlines[</script><b a=\"1\" "
    L"c='2'>&amp;]",
    L"html[a\x9"
    L"b\nc\nde]\njson[\"a\\tb\\r\\nc\\nd\\re\"]\nxml-attr[a&#9;b&#13;&#10;c&#10;d&#13;e]\nxml-text[a\x9"
    L"b\xD"
    L"\nc\nd\xD"
    L"e]\nform-attr[a\x9"
    L"b\nc\nde]\nform-text[a\x9"
    L"b\nc\nde]\nline[a\\tb\\r\\nc\\nd\\re]\nlines[a\x9"
    L"b\nc\nd\\re]",
    L"html[nulend]\njson[\"nul\\u0000end\"]\nxml-attr[nulend]\nxml-text[nulend]\nform-attr[nulend]\nform-text[nulend]"
    L"\nline[nul\\x00end]\nlines[nul\\x00end]",
    L"html[c0[31m.]\njson[\"c0\\u0001\\u0008\\u000b\\u000c\\u001b[31m\\u001f.\"]\nxml-attr[c0[31m.]\nxml-text[c0[31m.]"
    L"\nform-attr[c0[31m.]\nform-text[c0[31m.]\nline[c0\\x01\\x08\\x0B\\x0C\\x1B[31m\\x1F.]\nlines["
    L"c0\\x01\\x08\\x0B\\x0C\\x1B[31m\\x1F.]",
    L"html[del and c1\xA0"
    L".]\njson[\"del and c1\x7F"
    L"\x80"
    L"\x9B"
    L"\x9F"
    L"\xA0"
    L".\"]\nxml-attr[del and c1\x7F"
    L"\x80"
    L"\x9B"
    L"\x9F"
    L"\xA0"
    L".]\nxml-text[del and c1\x7F"
    L"\x80"
    L"\x9B"
    L"\x9F"
    L"\xA0"
    L".]\nform-attr[del and c1\xA0"
    L".]\nform-text[del and c1\xA0"
    L".]\nline[del and c1\\x7F\\x80\\x9B\\x9F\xA0"
    L".]\nlines[del and c1\\x7F\\x80\\x9B\\x9F\xA0"
    L".]",
    L"html[pair \xD83D"
    L"\xDE00"
    L" end]\njson[\"pair \xD83D"
    L"\xDE00"
    L" end\"]\nxml-attr[pair \xD83D"
    L"\xDE00"
    L" end]\nxml-text[pair \xD83D"
    L"\xDE00"
    L" end]\nform-attr[pair \xD83D"
    L"\xDE00"
    L" end]\nform-text[pair \xD83D"
    L"\xDE00"
    L" end]\nline[pair \xD83D"
    L"\xDE00"
    L" end]\nlines[pair \xD83D"
    L"\xDE00"
    L" end]",
    L"html[lone high low end]\njson[\"lone high\\ufffd low\\ufffd end\\ufffd\"]\nxml-attr[lone high low "
    L"end]\nxml-text[lone high low end]\nform-attr[lone high low end]\nform-text[lone high low end]\nline[lone "
    L"high\\uD800 low\\uDC00 end\\uD83D]\nlines[lone high\\uD800 low\\uDC00 end\\uD83D]",
    L"html[high high low\xD83D"
    L"\xDE00"
    L"]\njson[\"high high low\\ufffd\xD83D"
    L"\xDE00"
    L"\"]\nxml-attr[high high low\xD83D"
    L"\xDE00"
    L"]\nxml-text[high high low\xD83D"
    L"\xDE00"
    L"]\nform-attr[high high low\xD83D"
    L"\xDE00"
    L"]\nform-text[high high low\xD83D"
    L"\xDE00"
    L"]\nline[high high low\\uD800\xD83D"
    L"\xDE00"
    L"]\nlines[high high low\\uD800\xD83D"
    L"\xDE00"
    L"]",
    L"html[low high]\njson[\"low high\\ufffd\\ufffd\"]\nxml-attr[low high]\nxml-text[low high]\nform-attr[low "
    L"high]\nform-text[low high]\nline[low high\\uDE00\\uD83D]\nlines[low high\\uDE00\\uD83D]",
    L"html[nonchars\xFFFD"
    L".]\njson[\"nonchars\xFFFE"
    L"\xFFFF"
    L"\xFFFD"
    L".\"]\nxml-attr[nonchars\xFFFD"
    L".]\nxml-text[nonchars\xFFFD"
    L".]\nform-attr[nonchars\xFFFD"
    L".]\nform-text[nonchars\xFFFD"
    L".]\nline[nonchars\xFFFE"
    L"\xFFFF"
    L"\xFFFD"
    L".]\nlines[nonchars\xFFFE"
    L"\xFFFF"
    L"\xFFFD"
    L".]",
    L"html[separators\x2028"
    L"\x2029"
    L".]\njson[\"separators\\u2028\\u2029\x85"
    L".\"]\nxml-attr[separators\x2028"
    L"\x2029"
    L"\x85"
    L".]\nxml-text[separators\x2028"
    L"\x2029"
    L"\x85"
    L".]\nform-attr[separators\x2028"
    L"\x2029"
    L".]\nform-text[separators\x2028"
    L"\x2029"
    L".]\nline[separators\x2028"
    L"\x2029"
    L"\\x85.]\nlines[separators\x2028"
    L"\x2029"
    L"\\x85.]",
    L"html[backslash \\ and quote &quot; and apostrophe &#39;]\njson[\"backslash \\\\ and quote \\\" and apostrophe "
    L"'\"]\nxml-attr[backslash \\ and quote &quot; and apostrophe ']\nxml-text[backslash \\ and quote \" and "
    L"apostrophe ']\nform-attr[backslash \\ and quote &amp;quot; and apostrophe &#39;]\nform-text[backslash \\ and "
    L"quote &quot; and apostrophe &#39;]\nline[backslash \\ and quote \" and apostrophe ']\nlines[backslash \\ and "
    L"quote \" and apostrophe ']",
    L"html[\x20AC"
    L"\x4E2D"
    L"\xE9"
    L"]\njson[\"\x20AC"
    L"\x4E2D"
    L"\xE9"
    L"\"]\nxml-attr[\x20AC"
    L"\x4E2D"
    L"\xE9"
    L"]\nxml-text[\x20AC"
    L"\x4E2D"
    L"\xE9"
    L"]\nform-attr[\x20AC"
    L"\x4E2D"
    L"\xE9"
    L"]\nform-text[\x20AC"
    L"\x4E2D"
    L"\xE9"
    L"]\nline[\x20AC"
    L"\x4E2D"
    L"\xE9"
    L"]\nlines[\x20AC"
    L"\x4E2D"
    L"\xE9"
    L"]",
};

TEST(EscapeTest, EachEscaperKeepsItsOutput) {
    // Text i is held against pin i, so the two arrays must grow together and in the same order. A
    // text without its pin stops the build here instead of letting the loop read past the end of
    // kPinned.
    static_assert(std::size(kTexts) == std::size(kPinned));
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        const std::wstring now = Escapers(kTexts[i]);
        EXPECT_EQ(std::wstring(kPinned[i]), now) << "text " << i << " now gives\n" << Literal(now);
    }
}

}  // namespace
