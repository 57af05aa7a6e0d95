// The results file of a run: what is written is read back as it was, texts
// of every kind included, and a line that is not of this form is named.
#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "batch/report/JsonLines.h"
#include "batch/report/ResultsFile.h"
#include "platform/base/Exception.h"
#include "tests/support/FileBytes.h"

namespace {

// One text with what a line-based JSON file must escape or encode: tab, line break, backslash,
// quotes, markup characters, letters beyond ASCII, a character beyond U+FFFF (two units where
// wchar_t has 16 bits) and a control character. The \x01 stands last because a hex escape in C++
// takes in every hex digit that follows it.
const std::wstring kAwkward = L"a\tb\r\nc\\d \"q\" <x> & \u20ac\u4e2d \U0001F600 \x01";

// Fills a result with values that a careless round trip would lose, so that ExpectSame can show
// it. Only the outcome, the message and what follows from the outcome vary. The rows of the paths
// test rest on the difference total of 25 set here, so changing it changes the messages they
// expect.
batch::CaseResult Result(batch::Outcome outcome, const std::wstring& message) {
    batch::CaseResult r;
    r.finished = true;
    r.outcome = outcome;
    r.called = true;
    // The lowest 32-bit value, written as a sum because the literal 2147483648 does not fit a
    // 32-bit int before the minus is applied.
    r.resultCode = -2147483647 - 1;
    // Above 4294967295, so a reader or writer that keeps only 32 bits gives another number.
    r.elapsedMilliseconds = 12345678901ull;
    r.message = message;
    r.differences = {{L"/u/r[1]/@v", kAwkward, L""}, {L"/u", L"1", L"2"}};
    // More than the two differences listed above: the total is a count of its own and must not be
    // read back as the length of the list.
    r.differenceTotal = 25;
    // True for Differs and false for other outcomes, so runs that mix outcomes carry the flag in
    // both states.
    r.numericOnly = outcome == batch::Outcome::Differs;
    r.accepted = batch::Accepted::Changed;
    r.codeFile = batch::CodeFileChange::Removed;
    r.rawOutput = L"C:\\uit\\a_out.raw.txt";
    r.microseconds = {15012, 14998, 0};
    return r;
}

// Compares two results field by field, so a failure names the field. Paths are not compared here;
// the test of paths and rules looks at those itself. A new field of CaseResult has to be added
// here and in Result, or its loss goes unseen by the tests that use this.
void ExpectSame(const batch::CaseResult& a, const batch::CaseResult& b) {
    EXPECT_EQ(a.finished, b.finished);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.called, b.called);
    EXPECT_EQ(a.resultCode, b.resultCode);
    EXPECT_EQ(a.elapsedMilliseconds, b.elapsedMilliseconds);
    EXPECT_EQ(a.message, b.message);
    // Ends this function when the sizes differ, because the loop indexes both lists by the length
    // of the first. The calling test goes on after it.
    ASSERT_EQ(a.differences.size(), b.differences.size());
    for (size_t i = 0; i < a.differences.size(); ++i) {
        EXPECT_EQ(a.differences[i].path, b.differences[i].path);
        EXPECT_EQ(a.differences[i].expected, b.differences[i].expected);
        EXPECT_EQ(a.differences[i].actual, b.differences[i].actual);
    }
    EXPECT_EQ(a.differenceTotal, b.differenceTotal);
    EXPECT_EQ(a.numericOnly, b.numericOnly);
    EXPECT_EQ(a.accepted, b.accepted);
    EXPECT_EQ(a.codeFile, b.codeFile);
    EXPECT_EQ(a.rawOutput, b.rawOutput);
    EXPECT_EQ(a.microseconds, b.microseconds);
}

// Builds a run, writes it with ResultsText, reads it with ParseResults and compares, once for one
// engine and once for two. The same text is then stripped of a flag and read again as an older
// file. One engine fills results; two fill casesB and pairs, which must stay as long as cases.
TEST(ResultsFileTest, WhatIsWrittenIsReadBack) {
    for (const bool against : {false, true}) {
        SCOPED_TRACE(against);
        batch::RunResults run;
        run.runId = L"{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}";
        run.signature.Add(L"A: DLL", L"C:\\" + kAwkward);
        // A field without a value, next to one whose value is the empty text: the first must come
        // back with no value at all, not as an empty one.
        run.signature.AddUnknown(L"A: version");
        run.signature.Add(L"filter", L"");
        run.foundKey = L"7 cases, names 0123456789abcdef";
        run.found = 7;
        run.interrupted = true;
        run.against = against;
        run.repeats = 5;
        // Set for two engines only, so the one-engine pass checks that an absent limit is read
        // back as absent and not as some number.
        if (against) run.maxSlowdown = 1.25;
        run.a.identity = L"Dov";
        run.a.version = kAwkward;
        run.a.decimalSeparator = L',';
        run.a.shard = 2;
        run.a.shards = 4;
        run.a.machine = L"BOUW-\u00e9";
        // Copied after a is filled, then given a DLL of its own, so that engine b's facts read
        // from engine a's would show in that path.
        run.b = run.a;
        run.b.dll = L"C:\\b\\DovReken.dll";
        batch::Case c;
        c.name = L"sub\\" + kAwkward + L".xml";
        c.input = L"C:\\in\\" + c.name;
        // Positions count from 0 and must lie below the number found and differ from each other,
        // or the reader refuses the file. Here 5 and 6 are the last two of 7.
        c.position = 5;
        // Negative on purpose, while fileCode is left unset: the first must keep its sign and the
        // second must come back without a value.
        c.listCode = -3;
        // A second case whose outputs differ in numbers only.
        batch::Case c2 = c;
        c2.name = L"q.xml";
        c2.position = 6;
        run.cases = {c, c2};
        if (against) {
            batch::Case b = c;
            // The only thing in which b's case differs from a's, so reading it back shows that the
            // two lists are kept apart.
            b.output = L"C:\\uit\\B\\x_out.xml";
            run.casesB = {b};
            batch::PairResult p;
            p.outcome = batch::PairOutcome::OnlyBFailed;
            p.hasExpected = true;
            // This pair holds a result with the numeric flag set and one without, while the pair's
            // own flag stays false. The three flags must not be taken for one another.
            p.a = Result(batch::Outcome::Differs, L"");
            p.b = Result(batch::Outcome::Crashed, kAwkward);
            p.differences = {{L"/p", L"a", L"b"}};
            run.pairs = {p};
            batch::PairResult q;
            q.outcome = batch::PairOutcome::Differ;
            q.a = q.b = Result(batch::Outcome::NoExpected, L"");
            q.differences = {{L"/p/@v", L"1.5", L"1.50001"}};
            // Twelve in total with one listed, as for a single result: the pair's total has to be
            // stored and not counted from its list.
            q.differenceTotal = 12;
            q.numericOnly = true;
            run.pairs.push_back(q);
            // The second case of engine b joins only here, which brings casesB to two entries
            // beside the two cases and two pairs.
            run.casesB.push_back(c2);
        } else {
            run.results = {Result(batch::Outcome::TimedOut, kAwkward), Result(batch::Outcome::Differs, L"")};
        }
        const std::wstring text = batch::ResultsText(run);
        // The awkward text holds a carriage return, so finding none in the file shows that it was
        // escaped. A raw line break inside a value would split its record in two.
        EXPECT_EQ(std::wstring::npos, text.find(L"\r")) << "one line a record";
        const batch::RunResults back = batch::ParseResults(text, L"r.jsonl");
        EXPECT_EQ(run.runId, back.runId);
        EXPECT_EQ(run.signature.Pairs(), back.signature.Pairs());
        // An assertion that stops the test, since the next check indexes the second field.
        ASSERT_EQ(3u, back.signature.Fields().size());
        EXPECT_FALSE(back.signature.Fields()[1].value.has_value()) << "not known stays not known";
        EXPECT_EQ(run.foundKey, back.foundKey);
        EXPECT_EQ(7u, back.found);
        EXPECT_TRUE(back.interrupted);
        EXPECT_EQ(against, back.against);
        EXPECT_EQ(5u, back.repeats);
        EXPECT_EQ(against ? std::optional<double>(1.25) : std::nullopt, back.maxSlowdown);
        EXPECT_EQ(kAwkward, back.a.version);
        EXPECT_EQ(L',', back.a.decimalSeparator);
        EXPECT_EQ(2u, back.a.shard);
        EXPECT_EQ(4u, back.a.shards);
        EXPECT_EQ(run.a.machine, back.a.machine);
        ASSERT_EQ(2u, back.cases.size());
        EXPECT_EQ(c.name, back.cases[0].name);
        EXPECT_EQ(5u, back.cases[0].position);
        EXPECT_EQ(-3, back.cases[0].listCode);
        EXPECT_FALSE(back.cases[0].fileCode.has_value());
        if (against) {
            EXPECT_EQ(run.b.dll, back.b.dll);
            EXPECT_EQ(L"C:\\uit\\B\\x_out.xml", back.casesB.at(0).output);
            ASSERT_EQ(2u, back.pairs.size());
            EXPECT_EQ(batch::PairOutcome::OnlyBFailed, back.pairs[0].outcome);
            EXPECT_TRUE(back.pairs[0].hasExpected);
            ExpectSame(run.pairs[0].a, back.pairs[0].a);
            ExpectSame(run.pairs[0].b, back.pairs[0].b);
            EXPECT_EQ(L"/p", back.pairs[0].differences.at(0).path);
            EXPECT_FALSE(back.pairs[0].numericOnly);
            EXPECT_EQ(batch::PairOutcome::Differ, back.pairs[1].outcome);
            EXPECT_TRUE(back.pairs[1].numericOnly);
            EXPECT_EQ(12u, back.pairs[1].differenceTotal);
        } else {
            ASSERT_EQ(2u, back.results.size());
            ExpectSame(run.results[0], back.results[0]);
            ExpectSame(run.results[1], back.results[1]);
            EXPECT_TRUE(back.results[1].numericOnly);
        }

        // A file written before the flag was kept reads as no case differing in numbers only.
        std::wstring older = text;
        // Cuts the flag out in both its states together with the comma after it, so what remains
        // is still valid JSON. Each pass searches from the start and shortens the text, so the
        // loop ends once nothing is found.
        for (const wchar_t* flag : {L"\"numericOnly\":true,", L"\"numericOnly\":false,"})
            for (size_t at; (at = older.find(flag)) != std::wstring::npos;) older.erase(at, std::wcslen(flag));
        // Makes sure the text really is without the flag. A flag written as the last member of its
        // object, with no comma behind it, would survive the loop and be caught here.
        ASSERT_EQ(std::wstring::npos, older.find(L"numericOnly"));
        const batch::RunResults old = batch::ParseResults(older, L"oud.jsonl");
        for (const batch::CaseResult& r : old.results) EXPECT_FALSE(r.numericOnly);
        for (const batch::PairResult& p : old.pairs) EXPECT_FALSE(p.numericOnly || p.a.numericOnly || p.b.numericOnly);
        // The two loops above pass on empty lists as well, so the counts show that the cases or
        // pairs were in fact read.
        EXPECT_EQ(against ? 2u : 0u, old.pairs.size());
        EXPECT_EQ(against ? 0u : 2u, old.results.size());
    }
}

// A one-engine run of `n` cases, shard `shard` of 4, as its results file holds it.
batch::RunResults OneEngineRun(size_t n) {
    batch::RunResults run;
    run.runId = L"id";
    run.signature.Add(L"engines", L"1");
    run.found = 10;
    run.a.identity = L"Dov";
    run.a.bitness = 64;
    run.a.shard = 2;
    run.a.shards = 4;
    for (size_t i = 0; i < n; ++i) {
        batch::Case c;
        c.name = L"c" + std::to_wstring(i) + L".xml";
        // Positions 0, 2, 4 and so on must stay below the 10 found, which allows at most 5 cases.
        // Rows of the next test look for "case":2, which is the second case's position.
        c.position = 2 * i;
        run.cases.push_back(c);
        // Even cases differ and odd ones pass, so the first case has differences and can be given
        // paths that the reader accepts.
        run.results.push_back(Result(i % 2 ? batch::Outcome::Passed : batch::Outcome::Differs, L""));
    }
    return run;
}

// Splits a text into its lines without their breaks: "a\nb\n" gives "a" and "b", and a blank line
// gives an empty text. The text must end in a line break, because the step to the next line relies
// on find having found one.
std::vector<std::wstring> LinesOf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find(L'\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The reverse of LinesOf: each line gets its break back, the last one too. Rows use it to drop,
// repeat or swap whole lines of a file.
std::wstring Joined(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (const std::wstring& l : lines) text += l + L"\n";
    return text;
}

// Replaces the first occurrence only and returns a changed copy. A text that is not there fails
// the test, so a row cannot pass on an unchanged file after the writer's spelling has changed.
std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to) {
    const size_t at = text.find(from);
    EXPECT_NE(std::wstring::npos, at) << testsupport::Utf8(from);
    if (at != std::wstring::npos) text.replace(at, from.size(), to);
    return text;
}

// Takes a valid file of four lines (head, two cases, closing line), damages it in one way per row,
// and expects ParseResults to refuse it with the line and the reason. The closing line lets a cut
// between lines be told from a complete file.
TEST(ResultsFileTest, WhatIsNotOfThisFormIsNamedWithItsLine) {
    const std::wstring whole = batch::ResultsText(OneEngineRun(2));
    const std::vector<std::wstring> lines = LinesOf(whole);
    ASSERT_EQ(4u, lines.size());
    const std::wstring& head = lines[0];
    // The message is the start of what is expected, so a row may stop where the JSON library's own
    // wording begins. Blank lines count in the line number. Cutting 3 characters takes the last
    // break and two characters of the closing line. 4294967297 is 2^32 + 1, which would pass for
    // shard 1 if it were cut to 32 bits.
    const struct {
        std::wstring text, message;
    } rows[] = {
        {L"", L"r.jsonl: empty, not a results file"},
        {L"{\"results\":\"iets\"}\n",
         L"r.jsonl, line 1: not a results file of this RekenBatch (its first line names no \"RekenBatch results 2\")"},
        {L"{\"results\":\"RekenBatch results 1\"}\n",
         L"r.jsonl, line 1: not a results file of this RekenBatch (its first line names no \"RekenBatch results 2\")"},
        {L"[1,2]\n", L"r.jsonl, line 1: not an object"},
        {head + L"\n\n{\"case\":0,\n",
         L"r.jsonl, line 3: not JSON (parse error at column 11: syntax error while parsing object key - unexpected "
         L"end of input; expected string literal)"},
        {head + L"\n{\"case\":0}\n", L"r.jsonl, line 2: \"name\" is missing or of another kind"},
        {head + L"\n{\"case\":-1}\n", L"r.jsonl, line 2: \"case\" is below 0"},
        // Cut short, at a line's end or inside one; lines lost, twice or swapped.
        {head + L"\n",
         L"r.jsonl: cut short: no last line marks it complete (0 of the 2 cases its first line names are there)"},
        {Joined({head, lines[1], lines[2]}),
         L"r.jsonl: cut short: no last line marks it complete (2 of the 2 cases its first line names are there)"},
        {whole.substr(0, whole.size() - 3), L"r.jsonl, line 4: not JSON ("},
        {Joined({head, lines[2], lines[3]}),
         L"r.jsonl, line 2: the case c1.xml where the first line names c0.xml (case 1 of 2)"},
        {Joined({head, lines[1], lines[3]}),
         L"r.jsonl, line 3: the file says it is complete with 2 cases, but it holds 1 of the 2 its first line names"},
        {Joined({head, lines[1], lines[1], lines[2], lines[3]}),
         L"r.jsonl, line 3: the case c0.xml where the first line names c1.xml (case 2 of 2)"},
        {Joined({head, lines[1], lines[2], lines[2], lines[3]}),
         L"r.jsonl, line 4: a case beyond the 2 the first line names: c1.xml"},
        {Joined({head, lines[1], lines[2], lines[3], lines[3]}),
         L"r.jsonl, line 5: a line after the one that marks the file complete"},
        {Joined({head, head, lines[1], lines[2], lines[3]}),
         L"r.jsonl, line 2: \"case\" is missing or of another kind"},
        // Numbers beyond what their field holds.
        {Replaced(whole, L"\"shards\":4", L"\"shards\":4294967295"),
         L"r.jsonl, line 1: \"shards\" is beyond 2147483647: 4294967295"},
        {Replaced(whole, L"\"shard\":2", L"\"shard\":4294967297"),
         L"r.jsonl, line 1: \"shard\" is beyond 2147483647: 4294967297"},
        {Replaced(whole, L"\"found\":10", L"\"found\":1"), L"r.jsonl, line 1: \"cases\" names 2 cases of the 1 found"},
        {Replaced(whole, L"\"case\":2,", L"\"case\":10,"),
         L"r.jsonl, line 3: \"case\" 10 is beyond the 10 cases found"},
        {Replaced(whole, L"\"case\":2,", L"\"case\":0,"), L"r.jsonl, line 3: \"case\" 0 is given to two cases"},
        {Replaced(whole, L"\"repeats\":1", L"\"repeats\":1000000000000000"),
         L"r.jsonl, line 1: \"repeats\" is beyond 1000: 1000000000000000"},
        {Replaced(whole, L"\"bitness\":64", L"\"bitness\":-64"), L"r.jsonl, line 1: \"bitness\" is below 0"},
        {Replaced(whole, L"\"complete\":2", L"\"complete\":2.0"), L"r.jsonl, line 4: \"complete\" is no whole number"},
        {Replaced(whole, L"\"cases\":[\"c0.xml\",\"c1.xml\"]", L"\"cases\":[\"c0.xml\",\"c0.xml\"]"),
         L"r.jsonl, line 3: the case c1.xml where the first line names c0.xml (case 2 of 2)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testsupport::Utf8(row.message));
        // Stays as it is when the text is read without a refusal, so the check below then fails
        // and prints this word instead of an empty message.
        std::wstring message = L"<read>";
        try {
            batch::ParseResults(row.text, L"r.jsonl");
        } catch (const platform::Exception& e) {
            message = e.Message();
        }
        // Position 0 means that the message starts with the expected text. Finding it further on
        // is not enough.
        EXPECT_EQ(0u, message.find(row.message)) << testsupport::Utf8(message);
    }
    // Blank lines and line ends of Windows read as the file.
    std::wstring crlf = Replaced(whole, L"\n", L"\r\n\r\n");
    // Replaced touches only the first break, so the head ends in a Windows break with a blank line
    // after it and the other lines keep theirs. Writing what was read gives the plain form again.
    EXPECT_EQ(whole, batch::ResultsText(batch::ParseResults(crlf, L"r.jsonl")));
    // A shard that took no case: its head and its last line.
    const std::wstring none = batch::ResultsText(OneEngineRun(0));
    // With no cases the file still has its head and its closing line, which tells a shard without
    // work from a file that was cut short.
    EXPECT_EQ(2u, LinesOf(none).size());
    EXPECT_TRUE(batch::ParseResults(none, L"r.jsonl").cases.empty());
    // Two cases of one name (a.xml of two folders), at their own places: both read.
    const std::wstring sameName =
        Replaced(Replaced(whole, L"\"cases\":[\"c0.xml\",\"c1.xml\"]", L"\"cases\":[\"c0.xml\",\"c0.xml\"]"),
                 L"\"name\":\"c1.xml\"", L"\"name\":\"c0.xml\"");
    // The inner replacement changes the name in the head and the outer one the name in the case's
    // own line. The row above that changes only the head is refused, as the two must agree. The
    // positions stay 0 and 2, so no place is given twice.
    EXPECT_EQ(2u, batch::ParseResults(sameName, L"r.jsonl").cases.size());
}

// Each case's paths (how many differences there, the largest sizes, to the
// last digit) and the run's rule lines with their use are read back; a file
// written before they were kept reads as none; values no run writes are
// refused naming the line.
TEST(ResultsFileTest, PathsAndRulesAreReadBackAndCheckedNamingTheLine) {
    batch::RunResults run = OneEngineRun(2);
    // The first size needs 17 significant digits to come back as the same double. The second path
    // has no sizes at all. The counts 2 and 1 stay within the 25 differences that Result sets.
    run.results[0].paths = {{L"/u/r/@v", 2, 0.07000000000000001, 5.6e-05},
                            {L"/u/text()", 1, std::nullopt, std::nullopt}};
    // One rule that matched and one that did not, in force for 2 cases and 1 case: a rule cannot
    // be in force for more cases than the file's 2.
    run.a.rules = {{L"rekenbatch.rules:3", L"//v tolerance 0.01", 2, true}, {L"r.rules:1", L"//d ignore", 1, false}};
    const std::wstring whole = batch::ResultsText(run);
    const batch::RunResults back = batch::ParseResults(whole, L"r.jsonl");
    ASSERT_EQ(2u, back.results[0].paths.size());
    const batch::PathStat& p = back.results[0].paths[0];
    EXPECT_EQ(L"/u/r/@v", p.path);
    EXPECT_EQ(2u, p.count);
    // Compared exactly, without a tolerance, since a size must survive to its last digit.
    EXPECT_EQ(0.07000000000000001, p.largest);
    EXPECT_EQ(5.6e-05, p.largestRelative);
    EXPECT_FALSE(back.results[0].paths[1].largest);
    EXPECT_TRUE(back.results[1].paths.empty());
    ASSERT_EQ(2u, back.a.rules.size());
    EXPECT_EQ(L"rekenbatch.rules:3", back.a.rules[0].where);
    EXPECT_EQ(L"//v tolerance 0.01", back.a.rules[0].text);
    EXPECT_EQ(2u, back.a.rules[0].cases);
    EXPECT_TRUE(back.a.rules[0].matched);
    EXPECT_FALSE(back.a.rules[1].matched);
    // Writing the run again must give the same text, which also covers members that are not
    // checked one by one above.
    EXPECT_EQ(whole, batch::ResultsText(back));

    // An older file: neither member.
    batch::RunResults plain = OneEngineRun(2);
    const batch::RunResults old = batch::ParseResults(batch::ResultsText(plain), L"oud.jsonl");
    EXPECT_TRUE(old.a.rules.empty());
    EXPECT_TRUE(old.results[0].paths.empty());

    // The opening of the first path's object, left without its closing brace: the relative size
    // follows it in the file and stays there when a row swaps this part.
    const std::wstring path = L"{\"path\":\"/u/r/@v\",\"count\":2,\"largest\":\"0.070000000000000007\"";
    // Each row changes one spot of the valid file. A count of 26 is refused by itself, as it
    // exceeds the 25 differences; a count of 25 is refused only with the other path's 1, which
    // makes 26. Leaving out the largest size leaves the relative one standing alone. For the
    // rules, the real list is renamed to "x" so that the line stays valid JSON.
    const struct {
        std::wstring from, to, message;
    } rows[] = {
        {path, L"{\"path\":\"/u/r/@v\",\"count\":0,\"largest\":\"0.070000000000000007\"",
         L"r.jsonl, line 2: \"paths\" lists /u/r/@v with no difference"},
        {path, L"{\"path\":\"/u/r/@v\",\"count\":25,\"largest\":\"0.070000000000000007\"",
         L"r.jsonl, line 2: \"paths\" count more differences than the 25 there are"},
        {path, L"{\"path\":\"/u/r/@v\",\"count\":26,\"largest\":\"0.070000000000000007\"",
         L"r.jsonl, line 2: \"paths\": \"count\" is beyond 25: 26"},
        {path, L"{\"path\":\"/u/text()\",\"count\":2,\"largest\":\"0.070000000000000007\"",
         L"r.jsonl, line 2: \"paths\" names the path \"/u/text()\" twice or empty"},
        {path, L"{\"path\":\"/u/r/@v\",\"count\":2,\"largest\":\"-0.07\"",
         L"r.jsonl, line 2: \"paths\": \"largest\" is no size of a difference: -0.07"},
        {path, L"{\"path\":\"/u/r/@v\",\"count\":2,\"largest\":\"inf\"",
         L"r.jsonl, line 2: \"paths\": \"largest\" is no size of a difference: inf"},
        {path, L"{\"path\":\"/u/r/@v\",\"count\":2,\"largest\":\"0.07x\"",
         L"r.jsonl, line 2: \"paths\": \"largest\" is no size of a difference: 0.07x"},
        {path, L"{\"path\":\"/u/r/@v\",\"count\":2,\"largest\":0.07",
         L"r.jsonl, line 2: \"paths\": \"largest\" is missing"},
        {path, L"{\"path\":\"/u/r/@v\",\"count\":2",
         L"r.jsonl, line 2: \"paths\" give a relative size without its size"},
        {L"\"paths\":[", L"\"paths\":[7,", L"r.jsonl, line 2: \"paths\": not an object"},
        {L"\"cases\":2,\"matched\":true", L"\"cases\":3,\"matched\":true",
         L"r.jsonl, line 1: the rule rekenbatch.rules:3 is in force for 3 cases of the 2 the file holds"},
        {L"\"cases\":1,\"matched\":false", L"\"cases\":0,\"matched\":true",
         L"r.jsonl, line 1: the rule r.rules:1 matched in no case it was in force for"},
        {L"\"cases\":1,\"matched\":false", L"\"cases\":-1,\"matched\":false",
         L"r.jsonl, line 1: \"rules\": \"cases\" is below 0"},
        {L"\"matched\":false", L"\"matched\":0",
         L"r.jsonl, line 1: \"rules\": \"matched\" is missing or of another kind"},
        {L"\"rules\":[", L"\"rules\":{},\"x\":[", L"r.jsonl, line 1: \"rules\" is missing or of another kind"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testsupport::Utf8(row.message));
        std::wstring message = L"<read>";
        try {
            // Starts from the whole file each time, so the rows do not build on each other.
            batch::ParseResults(Replaced(whole, row.from, row.to), L"r.jsonl");
        } catch (const platform::Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(0u, message.find(row.message)) << testsupport::Utf8(message);
    }
}

// An explored run (--explore): its seed (every bit of 64), its share of the
// inputs and each finding with its kept input's answers are read back, on
// one engine and on two; values no run writes are refused naming the line.
batch::RunResults ExploredRun(bool two) {
    batch::RunResults run;
    run.runId = L"{00000000-0000-0000-0000-00000000000E}";
    run.signature.Add(L"explore", L"400");
    run.signature.Add(L"seed", L"18446744073709551615");
    run.found = 2;
    run.against = two;
    run.a.identity = L"Dov";
    run.a.shard = 2;
    run.a.shards = 3;
    run.b = run.a;
    batch::ExploreReport r;
    r.two = two;
    // The largest 64-bit value. The file holds it as quoted text, and one more than this is
    // refused as a seed.
    r.seed = UINT64_MAX;
    r.inputs = 400;
    // The share of one shard: 400 inputs over 3 shards come to 134, 133 and 133. The hits of all
    // findings together may not exceed it, while the number of a first input may go up to 400.
    r.explored = 133;
    r.stored = 2;
    for (int i = 0; i < 2; ++i) {
        batch::ExploreFinding f;
        f.signature = i == 0 ? L"differ: /factuur/@totaal" : kAwkward;
        // Hits of 10 and 11 make 21, well within the 133 explored. A row raises the first to 130,
        // which makes 141 and is refused although 130 alone would fit.
        f.hits = 10 + i;
        f.first = 135 + i;
        f.from = L"sub\\klein.xml";
        f.shrunk = i == 0;
        // Calls belong to shrinking: a finding that was not shrunk must have 0, or the reader
        // refuses it. The first finding covers the shrunk state and the second the other.
        f.calls = i == 0 ? 500 : 0;
        f.exhausted = i == 0;
        f.folder = L"C:\\uit\\found\\shard-2\\differ-factuur-totaal";
        f.answer.a = Result(batch::Outcome::Passed, L"");
        // With one engine only the first answer is filled; the pair's outcome, the second answer
        // and the differences between them exist for two engines.
        if (two) {
            f.answer.outcome = batch::PairOutcome::Differ;
            f.answer.b = Result(batch::Outcome::Crashed, kAwkward);
            f.answer.differences = {{L"/factuur/@totaal", L"1001.00", L"1001.01"}};
            f.answer.differenceTotal = 1;
        }
        r.findings.push_back(f);
    }
    // Set on a run without cases, as the reader refuses an explored run that names any.
    run.explore = r;
    return run;
}

TEST(ResultsFileTest, AnExploredRunsFindingsAreReadBackAndCheckedNamingTheLine) {
    for (const bool two : {false, true}) {
        SCOPED_TRACE(two ? "two engines" : "one engine");
        const std::wstring text = batch::ResultsText(ExploredRun(two));
        const batch::RunResults back = batch::ParseResults(text, L"r.jsonl");
        // Stops the test when the member is absent, because the lines below reach through it.
        ASSERT_TRUE(back.explore.has_value());
        EXPECT_EQ(UINT64_MAX, back.explore->seed);
        EXPECT_EQ(400u, back.explore->inputs);
        EXPECT_EQ(133u, back.explore->explored);
        ASSERT_EQ(2u, back.explore->findings.size());
        const batch::ExploreFinding& f = back.explore->findings[0];
        EXPECT_EQ(L"differ: /factuur/@totaal", f.signature);
        EXPECT_EQ(kAwkward, back.explore->findings[1].signature);
        // Hits, first input and calls are compared together in this order, so two of them swapped
        // would show. The extra parentheses keep the commas in the braces from splitting the
        // macro's arguments.
        EXPECT_EQ((std::vector<std::uint64_t>{10u, 135u, 500u}),
                  (std::vector<std::uint64_t>{f.hits, f.first, f.calls}));
        EXPECT_TRUE(f.exhausted);
        EXPECT_FALSE(back.explore->findings[1].shrunk);
        EXPECT_EQ(L"C:\\uit\\found\\shard-2\\differ-factuur-totaal", f.folder);
        if (two) {
            EXPECT_EQ(batch::PairOutcome::Differ, f.answer.outcome);
            ExpectSame(Result(batch::Outcome::Crashed, kAwkward), f.answer.b);
            ASSERT_EQ(1u, f.answer.differences.size());
            EXPECT_EQ(L"1001.01", f.answer.differences[0].actual);
        }
        ExpectSame(Result(batch::Outcome::Passed, L""), f.answer.a);
        EXPECT_EQ(text, batch::ResultsText(back));
    }
    const std::wstring whole = batch::ResultsText(ExploredRun(true));
    // Seeds are refused one past the 64-bit range, with a sign, with a leading space, and as a
    // bare number instead of text. As Replaced takes the first match, "hits" and "first" change in
    // the first finding, while "shrunk":false with "calls":0 is found in the second.
    const struct {
        std::wstring from, to, message;
    } rows[] = {
        {L"\"seed\":\"18446744073709551615\"", L"\"seed\":\"18446744073709551616\"",
         L"\"seed\" is no seed: 18446744073709551616"},
        {L"\"seed\":\"18446744073709551615\"", L"\"seed\":\"-1\"", L"\"seed\" is no seed: -1"},
        {L"\"seed\":\"18446744073709551615\"", L"\"seed\":\" 7\"", L"\"seed\" is no seed:  7"},
        {L"\"seed\":\"18446744073709551615\"", L"\"seed\":7", L"\"seed\" is missing or of another kind"},
        {L"\"inputs\":400", L"\"inputs\":0", L"\"inputs\" is 0"},
        {L"\"inputs\":400", L"\"inputs\":10000001", L"\"inputs\" is beyond 10000000: 10000001"},
        {L"\"explored\":133", L"\"explored\":401", L"\"explored\" is beyond 400: 401"},
        {L"\"stored\":2", L"\"stored\":0", L"\"stored\" is 0: inputs were derived from none"},
        {L"\"hits\":10", L"\"hits\":0", L"the finding differ: /factuur/@totaal was shown by no input"},
        {L"\"hits\":10", L"\"hits\":134", L"\"findings\": \"hits\" is beyond 133: 134"},
        {L"\"hits\":10", L"\"hits\":130", L"\"findings\" were shown by 141 inputs of the 133 explored"},
        {L"\"first\":135", L"\"first\":0", L"the finding differ: /factuur/@totaal was first shown by input 0"},
        {L"\"first\":135", L"\"first\":401", L"\"findings\": \"first\" is beyond 400: 401"},
        {L"\"signature\":\"differ: /factuur/@totaal\"", L"\"signature\":\"\"",
         L"\"findings\" name the finding \"\" twice or empty"},
        {L"\"shrunk\":false,\"calls\":0", L"\"shrunk\":false,\"calls\":3",
         L"the finding " + kAwkward + L" tried shrinking candidates but was not shrunk"},
        {L"\"pair\":\"differ\"", L"\"pair\":\"anders\"", L"\"findings\": \"pair\" is no outcome: anders"},
        {L"\"cases\":[]", L"\"cases\":[\"a.xml\"]", L"an explored run names cases: it takes none"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testsupport::Utf8(row.message));
        std::wstring message = L"<read>";
        try {
            batch::ParseResults(Replaced(whole, row.from, row.to), L"r.jsonl");
        } catch (const platform::Exception& e) {
            message = e.Message();
        }
        // The expected line is 1 for every row, since the explored run's findings are part of the
        // head.
        EXPECT_EQ(0u, message.find(L"r.jsonl, line 1: " + row.message)) << testsupport::Utf8(message);
    }
    // One finding twice.
    batch::RunResults twice = ExploredRun(false);
    // The findings still differ in their other values, so this shows that the signature alone
    // decides whether two are the same.
    twice.explore->findings[1].signature = twice.explore->findings[0].signature;
    std::wstring message;
    try {
        batch::ParseResults(batch::ResultsText(twice), L"r.jsonl");
    } catch (const platform::Exception& e) {
        message = e.Message();
    }
    EXPECT_EQ(L"r.jsonl, line 1: \"findings\" name the finding \"differ: /factuur/@totaal\" twice or empty", message);
}

// JSON's syntax is nlohmann's to read: a line that is none is refused naming
// the line; one that is JSON but no object, as no object.
TEST(JsonLinesTest, ALineThatIsNoJsonObjectIsRefusedNamingIt) {
    const struct {
        std::wstring text;
        const wchar_t* refusal;  // the start of the reason; empty: read
    } rows[] = {
        {L" {\"a\": [1, -2.5e+3, true, false, null, \"\\u00e9\\ud83d\\ude00\\n\"], \"b\": {}} ", L""},
        {L"[]", L"not an object"},
        {L"\"x\"", L"not an object"},
        {L"{\"a\":1,}", L"not JSON ("},
        {L"[1 2]", L"not JSON ("},
        {L"\"open", L"not JSON ("},
        {L"\"tab\there\"", L"not JSON ("},
        {L"01x", L"not JSON ("},
        {L"1.", L"not JSON ("},
        {L"\"\\x\"", L"not JSON ("},
        {L"\"\\u12g4\"", L"not JSON ("},
        {L"\"\\ud83d\"", L"not JSON ("},
        {L"[] []", L"not JSON ("},
        {std::wstring(100000, L'[') + std::wstring(100000, L']'), L"not an object"},
        {std::wstring(100000, L'['), L"not JSON ("},
    };
    for (const auto& row : rows) {
        // Cut to 40 characters, because the nested rows are up to 200000 long.
        SCOPED_TRACE(testing::PrintToString(row.text.substr(0, 40)));
        std::wstring refusal;
        size_t read = 0;
        try {
            batch::ForEachJsonLine(L"\n" + row.text + L"\n", L"j.jsonl", [&read](const batch::Fields&, size_t line) {
                EXPECT_EQ(2u, line);
                ++read;
            });
        } catch (const platform::Exception& e) {
            refusal = e.Message();
        }
        if (*row.refusal == L'\0') {
            EXPECT_EQ(L"", refusal);
            EXPECT_EQ(1u, read);
        } else {
            EXPECT_EQ(0u, refusal.find(std::wstring(L"j.jsonl, line 2: ") + row.refusal))
                << testing::PrintToString(refusal);
        }
    }
    batch::ForEachJsonLine(L"{\"s\":\"\\u00e9\\ud83d\\ude00\\n\",\"n\":-2.5e+3,\"w\":-7,\"u\":18446744073709551615}",
                           L"j.jsonl", [](const batch::Fields& f, size_t) {
                               EXPECT_EQ(L"\u00e9\U0001F600\n", f.Text(L"s"));
                               EXPECT_EQ(-2500.0, f.Real(L"n"));
                               EXPECT_EQ(-7, f.Number(L"w", -10, 10));
                               EXPECT_EQ(18446744073709551615ull, f.Count(L"u"));
                               EXPECT_FALSE(f.Has(L"t"));
                           });
}

// Numbers are read as what they are: a fraction is no whole number, a
// negative one no count, one beyond what the field holds out of range.
TEST(JsonLinesTest, NumbersOutOfTheirFieldsRangeAreRefused) {
    // 1.0 and 1e3 have whole values but are written as floating-point numbers, and the form
    // decides. 4294967297 would become 1 if it were cut to 32 bits. The row of twenty nines
    // exceeds 64 bits, so the JSON library reads it as floating point, and it is refused as no
    // whole number instead of as too large.
    const struct {
        const wchar_t* value;
        std::wstring refusal;
    } rows[] = {
        {L"7", L""},
        {L"-1", L"\"n\" is below 0"},
        {L"1.0", L"\"n\" is no whole number"},
        {L"1e3", L"\"n\" is no whole number"},
        {L"4294967297", L"\"n\" is beyond 4294967295: 4294967297"},
        {L"99999999999999999999", L"\"n\" is no whole number"},
        {L"\"7\"", L"\"n\" is missing or of another kind"},
        {L"null", L"\"n\" is missing or of another kind"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.value)));
        std::wstring refusal;
        try {
            // The value read is dropped, as only the refusal matters here. The limit passed to
            // Count is what the row beyond 4294967295 runs into.
            batch::ForEachJsonLine(std::wstring(L"{\"n\":") + row.value + L"}", L"j.jsonl",
                                   [](const batch::Fields& f, size_t) { f.Count(L"n", UINT32_MAX); });
        } catch (const platform::Exception& e) {
            refusal = e.Message();
        }
        // Unlike the tests that compare only the start, this one expects the whole message, and an
        // empty one for the value that is accepted.
        EXPECT_EQ(row.refusal.empty() ? L"" : L"j.jsonl, line 1: " + row.refusal, refusal);
    }
    std::wstring refusal;
    try {
        // One above the highest 32-bit signed value. Number takes a lower and an upper bound and
        // names both when it refuses, where Count names only the limit that was passed.
        batch::ForEachJsonLine(L"{\"code\":2147483648}", L"j.jsonl",
                               [](const batch::Fields& f, size_t) { f.Number(L"code", INT32_MIN, INT32_MAX); });
    } catch (const platform::Exception& e) {
        refusal = e.Message();
    }
    EXPECT_EQ(L"j.jsonl, line 1: \"code\" is out of range: 2147483648 is not from -2147483648 to 2147483647", refusal);
}

}  // namespace
