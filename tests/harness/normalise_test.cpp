// Rewriting decimal marks of XML texts to the user's decimal separator.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "harness/run/Normalise.h"
#include "platform/base/FormatSettings.h"
#include "tests/support/Separator.h"

using harness::NormaliseInPlace;

namespace {

// The text comes in by value, so NormaliseInPlace edits a copy and the caller's string can go to
// Reference afterwards.
std::wstring Normalised(std::wstring text, wchar_t separator) {
    NormaliseInPlace(text, separator);
    return text;
}

// The two steps written out plainly, as the reference for long texts.
std::wstring Reference(std::wstring text, wchar_t separator) {
    // One character is swapped for one character, so the length and all positions stay as they
    // were. Only one direction applies in a pass: with ';' the text "1.5 2,5" becomes "1;5 2,5",
    // its comma left alone.
    for (auto& c : text) {
        if (separator == L'.' && c == L',')
            c = L'.';
        else if (separator != L'.' && c == L'.')
            c = separator;
    }
    // The repair belongs to the comma alone. The search text ends with the closing quote, so a
    // declaration cut off after 1,0 is not matched, and neither is one with single quotes or wider
    // spacing.
    if (separator == L',') {
        const std::wstring damaged = L"<?xml version=\"1,0\"", repaired = L"<?xml version=\"1.0\"";
        // Both strings have 19 characters, so replacing moves nothing and the search can go on
        // right behind the repaired text.
        for (size_t p = text.find(damaged); p != std::wstring::npos; p = text.find(damaged, p + repaired.size()))
            text.replace(p, damaged.size(), repaired);
    }
    return text;
}

TEST(NormaliseTest, Cases) {
    const std::wstring decl = L"<?xml version=\"1.0\"?>";
    const struct {
        const char* name;
        wchar_t separator;
        std::wstring in, out;
    } cases[] = {
        {"comma: content changes, declaration repaired", L',', decl + L"<r>1.5</r>", decl + L"<r>1,5</r>"},
        {"full stop: commas become full stops", L'.', decl + L"<r>1,5</r>", decl + L"<r>1.5</r>"},
        {"comma: every full stop, not only decimal marks", L',', L"x, y.", L"x, y,"},
        {"full stop: every comma", L'.', L"x, y.", L"x. y."},
        {"comma: nothing to replace", L',', L"<r a=\"x\">1,5 ; 2</r>", L"<r a=\"x\">1,5 ; 2</r>"},
        {"full stop: nothing to replace", L'.', L"<r>1.5</r>", L"<r>1.5</r>"},
        {"empty", L',', L"", L""},
        {"other separator: no repair", L'\u066b', decl + L"<r>1.5</r>", L"<?xml version=\"1\u066b0\"?><r>1\u066b5</r>"},
        {"comma: single quotes keep the comma", L',', L"<?xml version='1.0'?><r/>", L"<?xml version='1,0'?><r/>"},
        {"comma: other spacing keeps the comma", L',', L"<?xml  version=\"1.0\"?>", L"<?xml  version=\"1,0\"?>"},
        {"comma: other letter case keeps the comma", L',', L"<?XML version=\"1.0\"?>", L"<?XML version=\"1,0\"?>"},
        {"comma: second declaration repaired too", L',', decl + L"<!-- <?xml version=\"1.0\" --><r>2.5</r>",
         decl + L"<!-- <?xml version=\"1.0\" --><r>2,5</r>"},
        {"comma: a comma already in the version is repaired", L',', L"<?xml version=\"1,0\"?>",
         L"<?xml version=\"1.0\"?>"},
        {"comma: declaration at the very end", L',', L"a.<?xml version=\"1.0\"", L"a,<?xml version=\"1.0\""},
        {"comma: cut-off declaration", L',', L"<?xml version=\"1.0", L"<?xml version=\"1,0"},
        {"characters of any script survive", L',', L"<r n=\"\u03a9\u0416\u6587\U0001F600\">1.5</r>",
         L"<r n=\"\u03a9\u0416\u6587\U0001F600\">1,5</r>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Normalised(c.in, c.separator), c.out);
        // The expected texts are written by hand, so this also proves Reference, which the
        // long-text test below uses in place of literal results.
        EXPECT_EQ(Reference(c.in, c.separator), c.out) << "reference agrees";
    }
}

TEST(NormaliseTest, LongTextsMatchThePlainTwoSteps) {
    // Long texts with declarations at every offset around the internal block
    // boundaries, and random ones built from the characters that matter.
    const std::wstring decl = L"<?xml version=\"1.0\"";
    // The offsets run from 16360 to 16386. The declaration has 19 characters, so at 16365 it ends
    // just before position 16384, from 16366 to 16383 it lies across it, and from 16384 on it
    // starts at or after it.
    for (size_t offset = 16 * 1024 - 24; offset <= 16 * 1024 + 2; ++offset) {
        // The filler is full stops, so each character before the declaration has to change while
        // the one inside the version must come back.
        std::wstring text(offset, L'.');
        // The last declaration ends the text at its closing quote, so a match that reaches the
        // final character is covered at each offset too.
        text += decl + L"?>" + std::wstring(100, L'.') + decl;
        EXPECT_EQ(Normalised(text, L','), Reference(text, L',')) << offset;
    }
    // A fixed seed gives the same texts in every run, so a round number in a failure is enough to
    // reproduce it.
    std::mt19937 random(12345);
    // The draw below takes the remainder by 8, so that number has to follow the count of pieces
    // here.
    const std::wstring pieces[] = {decl, L"<?xml version=\"1,0\"", L".", L",", L"<", L"a", L"1.0", L"\u00e9"};
    for (int round = 0; round < 20; ++round) {
        std::wstring text;
        while (text.size() < 70000) text += pieces[random() % 8];
        // One separator for each path: comma with repair, full stop, and another character without
        // repair.
        for (wchar_t separator : {L',', L'.', L';'}) {
            EXPECT_EQ(Normalised(text, separator), Reference(text, separator)) << round;
        }
    }
}

TEST(NormaliseTest, UsesTheCurrentSeparator) {
    std::wstring text = L"<?xml version=\"1.0\"?><r>1.5</r>";
    {
        // The inner scope ends this override before the next one starts, so the two never overlap.
        testsupport::ScopedThreadSeparator comma(L',');
        harness::NormaliseInPlace(text, platform::DecimalSeparator());
    }
    EXPECT_EQ(text, L"<?xml version=\"1.0\"?><r>1,5</r>");
    testsupport::ScopedThreadSeparator stop(L'.');
    // This starts from the result of the first call: 1,5 turns back into 1.5, and the version,
    // already repaired, has no comma left to change.
    harness::NormaliseInPlace(text, platform::DecimalSeparator());
    EXPECT_EQ(text, L"<?xml version=\"1.0\"?><r>1.5</r>");
}

}  // namespace
