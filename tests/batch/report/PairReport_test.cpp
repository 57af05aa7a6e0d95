// The two-engine reports (--against) of outputs that differ in more places
// than are listed: the case line, the closing report, JUnit and the page say
// how many there are; ten or fewer read as they always did.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "batch/report/HtmlReport.h"
#include "batch/report/PairReport.h"
#include "platform/com/ComInit.h"
#include "tests/support/FileBytes.h"

namespace {

// The search is literal and case-sensitive. An empty part is found in every text, so an
// expectation built from an empty string would hold whatever the report says.
bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

TEST(PairReport, DifferencesBeyondTheListedOnesAreCounted) {
    platform::ComInit com;  // the page reads the outputs, which are not there
    const struct {
        size_t total;
        const wchar_t* line;     // the case line's ending
        const wchar_t* cut;      // what the lists end with; empty: nothing
        const wchar_t* pageCut;  // the page's note
        const wchar_t* more;     // the page's row
    } rows[] = {
        {25, L"  (10 of 25 differences shown)", L"10 of 25 differences shown",
         L"<p class=\"note\">10 of 25 differences shown.</p>", L"(and 24 more)"},
        {10, L"  (10 differences)", L"", L"<p class=\"note\">Only the first ten differences are listed.</p>",
         L"(and 9 more)"},
        {0, L"  (10 differences)", L"", L"<p class=\"note\">Only the first ten differences are listed.</p>",
         L"(and 9 more)"},  // a total left unset counts as the listed ones
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.total);
        batch::Case c;
        c.name = L"veel.xml";
        c.output = L"C:\\nergens\\A\\veel_out.xml";
        // Side B is the same case under the same name; only its output path differs. The page
        // report takes B's cases as a separate list, while the other reports get A's alone.
        batch::Case cB = c;
        cB.output = L"C:\\nergens\\B\\veel_out.xml";
        batch::PairResult p;
        p.outcome = batch::PairOutcome::Differ;
        p.a.finished = p.b.finished = true;
        p.a.output = p.b.output = true;
        // The list holds ten entries in every row, numbered from 1 so that the last reads
        // /u/r[10]/@v with "10" on A. A total of 25 therefore stands for fifteen differences that
        // are counted but not in the list.
        for (int i = 1; i <= 10; ++i)
            p.differences.push_back({L"/u/r[" + std::to_wstring(i) + L"]/@v", std::to_wstring(i), L"x"});
        p.differenceTotal = row.total;
        const std::wstring last = L"/u/r[10]/@v: A \"10\", B \"x\"";
        // A std::wstring, so that the expectations below can ask whether it is empty and join it
        // to the other pieces.
        const std::wstring cut = row.cut;

        EXPECT_EQ(L"DIFFER   veel.xml" + std::wstring(row.line) + L"\n", batch::PairLine(c, p));
        const std::wstring console = batch::PairFinalReport({c}, {p}, {}, {}, false);
        // The text is matched in one piece from the last difference to "Times:", so a stray line
        // between them fails too. With 25 the cut line stands between them; with 10 or 0 the blank
        // line before "Times:" follows at once.
        EXPECT_TRUE(
            Contains(console, L"    " + last + L"\n" + (cut.empty() ? L"" : L"    " + cut + L"\n") + L"\nTimes:"))
            << testsupport::Utf8(console);
        const std::wstring junit = batch::PairJUnitReport({c}, {p}, {}, {});
        // Skips two spaces and the opening parenthesis, and drops the closing one: four characters
        // in all. "  (10 differences)" is 18 long, so 14 are taken from position 3, giving "10
        // differences". An ending of another shape needs other numbers here.
        const std::wstring count = std::wstring(row.line).substr(3, std::wcslen(row.line) - 4);  // inside "  (...)"
        EXPECT_TRUE(Contains(junit, L"message=\"outputs differ: " + count + L"\">")) << testsupport::Utf8(junit);
        EXPECT_TRUE(
            Contains(junit, L"    " + last + L"\n" + (cut.empty() ? L"" : L"    " + cut + L"\n") + L"</failure>"))
            << testsupport::Utf8(junit);
        const std::wstring page = batch::HtmlAgainstReport({c}, {p}, {}, {}, {cB});
        EXPECT_TRUE(Contains(page, row.pageCut));
        // The page's row shows one difference and counts the rest, so the number is one below the
        // total: 24 for 25, and 9 for 10 or for an unset total.
        EXPECT_TRUE(Contains(page, std::wstring(L"B &quot;x&quot; ") + row.more)) << testsupport::Utf8(page);
    }
}

// Each side's bitness is named in every report; where the two differ, the
// console and the page say that the times compare processes of different
// bitness, and say nothing of it where they do not.
TEST(PairReport, EachSidesBitnessIsNamed) {
    platform::ComInit com;
    batch::Case c;
    c.name = L"een.xml";
    c.output = L"C:\\nergens\\A\\een_out.xml";
    batch::Case cB = c;
    cB.output = L"C:\\nergens\\B\\een_out.xml";
    batch::PairResult p;
    p.outcome = batch::PairOutcome::Same;
    p.a.finished = p.b.finished = true;
    // The bitnesses are written into the sentence, so it fits only a row with 32 on A and 64 on B.
    // A new row with other unequal values needs its own text.
    const std::wstring differ = L"A and B ran in processes of different bitness (A 32-bit, B 64-bit)";
    const struct {
        unsigned bitsA, bitsB;
        // Empty means that the engine line says "registered" in place of a path.
        const wchar_t* dllA;
        const wchar_t* engines;
        // Must agree with bitsA != bitsB; it is the expected answer for both the console and the
        // page.
        bool different;
    } rows[] = {
        {32, 64, L"C:\\R42\\DovReken.dll",
         L"A: DovReken.DovData 4.2 (32-bit, C:\\R42\\DovReken.dll) against B: DovReken.DovData 5.0 (64-bit, "
         L"registered)",
         true},
        {64, 64, L"",
         L"A: DovReken.DovData 4.2 (64-bit, registered) against B: DovReken.DovData 5.0 (64-bit, registered)", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bitsA);
        batch::RunFacts a, b;
        a.identity = b.identity = L"Dov";
        a.progId = b.progId = L"DovReken.DovData";
        a.version = L"4.2";
        b.version = L"5.0";
        // Only A gets a path. B's stays empty in both rows, which is why the console is expected
        // to call B the registered engine.
        a.dll = row.dllA;
        a.bitness = row.bitsA;
        b.bitness = row.bitsB;
        const std::wstring console = batch::PairFinalReport({c}, {p}, a, b, false);
        EXPECT_TRUE(Contains(console, L"\n" + std::wstring(row.engines) + L"\n")) << testsupport::Utf8(console);
        EXPECT_TRUE(Contains(console, L"Engine B: DovReken.DovData 5.0\n  the registered engine\n  in " +
                                          std::to_wstring(row.bitsB) + L"-bit workers\n"))
            << testsupport::Utf8(console);
        EXPECT_EQ(row.different, Contains(console, differ)) << testsupport::Utf8(console);
        const std::wstring junit = batch::PairJUnitReport({c}, {p}, a, b);
        // The first element spells out its pair type so that the list's type can be deduced; the
        // second is a bare braced pair converted to it.
        for (const auto& [name, bits] :
             {std::pair<const wchar_t*, unsigned>{L"engine.a.bitness", row.bitsA}, {L"engine.b.bitness", row.bitsB}})
            EXPECT_TRUE(Contains(
                junit, L"<property name=\"" + std::wstring(name) + L"\" value=\"" + std::to_wstring(bits) + L"\"/>"))
                << testsupport::Utf8(junit);
        const std::wstring page = batch::HtmlAgainstReport({c}, {p}, a, b, {cB});
        EXPECT_TRUE(Contains(page, L"<tr><th>A: Bitness</th><td>" + std::to_wstring(row.bitsA) + L"-bit</td></tr>"))
            << testsupport::Utf8(page);
        EXPECT_TRUE(Contains(page, L"<tr><th>B: Bitness</th><td>" + std::to_wstring(row.bitsB) + L"-bit</td></tr>"));
        EXPECT_EQ(row.different, Contains(page, differ));
    }
}

// The speed section names each case the gate could not judge, with why, and
// the gate fails on them.
TEST(PairReport, TheSpeedSectionNamesWhatTheGateCouldNotCompare) {
    using Times = std::vector<std::uint64_t>;
    // Five calls a side is the fewest the gate can judge: the smallest chance is then 1/252,
    // against 1/20 with three.
    const Times a20 = {20000, 20100, 19900, 20050, 19950};
    std::vector<batch::Case> cases(4);
    cases[0].name = L"a.xml";
    cases[1].name = L"nieuw.xml";
    cases[2].name = L"weg.xml";
    cases[3].name = L"drie.xml";
    // One case for each situation, in the order of the names above: compared, no times on A, no
    // times on B, and three calls a side. The first has equal times on both sides, so the gate can
    // fail only because of the other three.
    batch::SuiteSpeed s =
        batch::CompareSpeed({a20, {}, a20, {20000, 20100, 19900}}, {a20, a20, {}, {20000, 20100, 19900}}, 1.10);
    s.repeats = 5;
    // The same figures serve both rounds, as the flag changes only the wording: A's times are then
    // the baseline's and B's those of this run.
    for (const bool baseline : {false, true}) {
        s.baseline = baseline;
        const std::wstring text = batch::SpeedSection(cases, s);
        // One unbroken piece from the heading to the gate's verdict, so the order of the cases and
        // the absence of other lines between them are checked as well. The line for too few calls
        // reads the same in both rounds.
        const std::wstring expected =
            std::wstring(L"Not compared (3 of 4 selected cases):\n") +
            (baseline ? L"  nieuw.xml: not in the baseline (or no calls there)\n  weg.xml: no time in this run\n"
                      : L"  nieuw.xml: no time on A\n  weg.xml: no time on B\n") +
            L"  drie.xml: too few calls for the test to tell (3 on A, 3 on B)\n"
            L"Speed gate --max-slowdown 1.10: failed: 3 selected cases were not compared\n";
        EXPECT_TRUE(Contains(text, expected)) << testsupport::Utf8(text);
    }
}

}  // namespace
