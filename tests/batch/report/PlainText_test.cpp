// What RekenBatch prints of an engine's or a file's text: control characters
// and lone surrogates escaped, everything else as it is.
#include <gtest/gtest.h>

#include <string>

#include "batch/report/PlainText.h"
#include "platform/base/Utf8.h"

namespace {

// Runs the same text through both functions. They differ only at tabs and line breaks:
// "a\tb\r\nc\nd\re" has all of them escaped as one line, while as lines the tab and \n stay, \r\n
// becomes \n and a lone \r is still escaped.
TEST(PlainTextTest, ControlCharactersAreEscapedValidTextStays) {
    const struct {
        const char* why;
        // Literals are split after some \x escapes because a hex escape takes every hex digit that
        // follows: L"\x01b" would be one character, not two. The NUL row passes its length, 3, or
        // the string would end at the NUL.
        std::wstring text, line, lines;  // the text; as one line; as lines
    } rows[] = {
        {"plain", L"a b\\c", L"a b\\c", L"a b\\c"},
        {"escape sequence", L"\x1B[31mrood\x1B[0m", L"\\x1B[31mrood\\x1B[0m", L"\\x1B[31mrood\\x1B[0m"},
        {"U+0001, DEL and CSI",
         L"a\x01"
         L"b\x7F"
         L"c\x9B"
         L"d",
         L"a\\x01b\\x7Fc\\x9Bd", L"a\\x01b\\x7Fc\\x9Bd"},
        {"tab and line breaks", L"a\tb\r\nc\nd\re", L"a\\tb\\r\\nc\\nd\\re", L"a\tb\nc\nd\\re"},
        {"non-ASCII and a pair", L"\u00e9 \u4e2d\u6587 \xD83D\xDE00", L"\u00e9 \u4e2d\u6587 \xD83D\xDE00",
         L"\u00e9 \u4e2d\u6587 \xD83D\xDE00"},
        {"lone halves",
         L"a\xD800"
         L"b\xDC00"
         L"c\xD83D",
         L"a\\uD800b\\uDC00c\\uD83D", L"a\\uD800b\\uDC00c\\uD83D"},
        {"two high halves, then a pair", L"\xD800\xD83D\xDE00", L"\\uD800\xD83D\xDE00", L"\\uD800\xD83D\xDE00"},
        {"NUL", std::wstring(L"a\0b", 3), L"a\\x00b", L"a\\x00b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(platform::ToUtf8(row.line), platform::ToUtf8(batch::PrintableLine(row.text)));
        EXPECT_EQ(platform::ToUtf8(row.lines), platform::ToUtf8(batch::PrintableText(row.text)));
    }
}

}  // namespace
