// Results files that were cut, copied wrongly or tampered with: each mutation
// of a complete file is refused with a reason (platform::Exception), or reads
// as exactly the file it came from; never a fault, a hang, an allocation
// failure or another run's results. The mutations are drawn from a fixed seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cwctype>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "batch/report/ResultsFile.h"
#include "platform/base/Exception.h"
#include "tests/support/FileBytes.h"

namespace {

// Builds four complete runs, turns each into text with batch::ResultsText, damages that text 2000
// times and hands every copy to batch::ParseResults. Result fills one engine's answer for Shard
// and ExploredShard, which make the runs for one engine or two. Mutated cuts the text or changes
// it by lines, split by LinesOf and put back by Joined, with Values finding what can be replaced.
// What was read is judged by writing it again and comparing texts. One random generator runs
// through all draws, so their order decides each mutation.
batch::CaseResult Result(batch::Outcome outcome, std::uint64_t us) {
    batch::CaseResult r;
    r.finished = true;
    r.outcome = outcome;
    r.called = true;
    r.resultCode = -3;
    r.elapsedMilliseconds = 12;
    r.message = outcome == batch::Outcome::Passed ? L"" : L"verschil \u00e9";
    if (outcome != batch::Outcome::Passed) {
        r.differences = {{L"/a/@v", L"1", L"2", L"off by 1, relative 1"}};
        r.paths = {{L"/a/@v", 1, 1.0, 1.0}};
    }
    // Follows the list filled above: 0 for a passed result, 1 for the others.
    r.differenceTotal = r.differences.size();
    // Three times, to agree with the 3 repeats that Shard sets.
    r.microseconds = {us, us + 1, us + 2};
    return r;
}

// A shard of a run on one engine with a baseline, or on two engines.
batch::RunResults Shard(bool against) {
    batch::RunResults run;
    run.runId = L"{00000000-0000-0000-0000-000000000001}";
    run.signature.Add(L"engines", against ? L"2" : L"1");
    run.signature.Add(L"A: DLL", L"C:\\R42\\DovReken.dll");
    run.signature.AddUnknown(L"A: version");
    run.found = 9;
    run.foundKey = L"9 cases, names 0011223344556677";
    run.against = against;
    run.repeats = 3;
    run.maxSlowdown = 1.1;
    run.a.identity = L"Dov";
    run.a.bitness = 64;
    run.a.shard = 2;
    run.a.shards = 3;
    run.a.rules = {{L"rekenbatch.rules:1", L"//v tolerance 0.5", 3, true}, {L"a.rules:2", L"//d ignore", 2, false}};
    // Copies all of a, its rules included, so it has to stay below the lines that fill a.
    run.b = run.a;
    if (!against)
        run.baseline = batch::BaselineRun{L"oud", L"BOUW-1", L"2026-12-17 08:05:09", 32, L"C:\\oud\\tijden.jsonl"};
    for (size_t i = 0; i < 3; ++i) {
        batch::Case c;
        c.name = L"sub\\c" + std::to_wstring(i) + L".xml";
        // Positions 3, 4 and 5 for indexes 0, 1 and 2, so a case's place in the run is not its
        // place in this shard.
        c.position = 3 + i;
        c.listCode = 7;
        run.cases.push_back(c);
        const batch::Outcome outcome = i == 1 ? batch::Outcome::Differs : batch::Outcome::Passed;
        if (against) {
            run.casesB.push_back(c);
            batch::PairResult p;
            p.outcome = i == 1 ? batch::PairOutcome::Differ : batch::PairOutcome::Same;
            p.a = Result(outcome, 100 * i);
            p.b = Result(outcome, 110 * i);
            if (i == 1) {
                p.differences = {{L"/a/b", L"x", L"y"}};
                // More than the one difference listed, so the total has to be read from the file
                // and cannot be counted from the list.
                p.differenceTotal = 3;
                p.paths = {{L"/a/b", 3, std::nullopt, std::nullopt}};
            }
            run.pairs.push_back(p);
        } else {
            run.results.push_back(Result(outcome, 100 * i));
            // Two baseline times against the three of the run itself: the two lists need not be of
            // one length.
            run.baseTimes.push_back({90 * i, 91 * i});
        }
    }
    return run;
}

// A shard of an explored run: no case, its findings in its first line.
batch::RunResults ExploredShard(bool against) {
    batch::RunResults run;
    run.runId = L"{00000000-0000-0000-0000-00000000000E}";
    run.signature.Add(L"explore", L"300");
    run.signature.Add(L"seed", L"7");
    run.found = 9;
    run.against = against;
    run.a.identity = L"Dov";
    run.a.shard = 2;
    run.a.shards = 3;
    run.b = run.a;
    batch::ExploreReport r;
    r.two = against;
    r.seed = 7;
    r.inputs = 300;
    r.explored = 100;
    r.stored = 9;
    for (int i = 0; i < 2; ++i) {
        batch::ExploreFinding f;
        f.signature = i == 0 ? L"differ: /a/@v" : L"B fails: CRASH";
        f.hits = 4 + i;
        // Inputs 101 and 102: past the first 100 of the 300, as fits shard 2 of 3 with 100
        // explored each.
        f.first = 101 + i;
        f.from = L"sub\\c1.xml";
        f.shrunk = i == 0;
        f.calls = i == 0 ? 37 : 0;
        f.folder = L"C:\\uit\\found\\shard-2\\f" + std::to_wstring(i);
        f.answer.a = Result(batch::Outcome::Passed, 10);
        if (against) {
            f.answer.outcome = i == 0 ? batch::PairOutcome::Differ : batch::PairOutcome::OnlyBFailed;
            // Result gives a crashed answer a message and a difference of its own, so the second
            // finding has differences inside b while the list of the pair stays empty.
            f.answer.b = Result(i == 0 ? batch::Outcome::Passed : batch::Outcome::Crashed, 11);
            if (i == 0) f.answer.differences = {{L"/a/@v", L"1", L"2"}};
            f.answer.differenceTotal = f.answer.differences.size();
        }
        r.findings.push_back(f);
    }
    run.explore = r;
    return run;
}

std::vector<std::wstring> LinesOf(const std::wstring& text) {
    // The text must end in a line feed. Without one, find gives npos, end + 1 wraps to 0 and the
    // loop starts over without end.
    std::vector<std::wstring> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find(L'\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::wstring Joined(const std::vector<std::wstring>& lines) {
    std::wstring text;
    // Gives each line its line feed back, the last one too, so joining the lines of an unchanged
    // text gives exactly that text.
    for (const std::wstring& l : lines) text += l + L"\n";
    return text;
}

// Where a JSON value of a kind starts in a line: numbers, texts, flags.
std::vector<std::pair<size_t, size_t>> Values(const std::wstring& line) {
    // Pairs of start and length, quotes included. For {"a":"x","n":[12,true]} they are (5,3),
    // (14,2) and (17,4); the names "a" and "n" are left out.
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t i = 0; i < line.size(); ++i) {
        const wchar_t c = line[i];
        if (c == L'"') {
            size_t end = i + 1;
            while (end < line.size() && line[end] != L'"') end += line[end] == L'\\' ? 2 : 1;
            // A member's name is followed by a colon: only values count.
            if (end + 1 < line.size() && line[end + 1] != L':') spans.emplace_back(i, end + 1 - i);
            // Goes on from the closing quote; otherwise that quote would open a text, and digits
            // or flags inside texts would count as values.
            i = end;
        } else if ((c == L'-' || (c >= L'0' && c <= L'9')) && i > 0 &&
                   (line[i - 1] == L':' || line[i - 1] == L',' || line[i - 1] == L'[')) {
            // The first character may be the sign, so the scan starts after it. Later digits of
            // the same number are not found again, as no colon, comma or bracket stands before
            // them.
            size_t end = i + 1;
            while (end < line.size() && (std::iswdigit(line[end]) || line[end] == L'.' || line[end] == L'e')) ++end;
            spans.emplace_back(i, end - i);
        } else if (line.compare(i, 4, L"true") == 0 || line.compare(i, 5, L"false") == 0) {
            spans.emplace_back(i, line[i] == L't' ? 4 : 5);
        }
    }
    return spans;
}

// What a value becomes: none of these is a value any field of a results file takes.
const wchar_t* const kHostile[] = {L"1e300", L"-1e300", L"0.5",  L"18446744073709551616", L"-9223372036854775809",
                                   L"{}",    L"[[]]",   L"-0.0", L"4294967297.5",         L"[1,-1]"};

std::wstring Mutated(const std::wstring& text, std::mt19937& random) {
    std::vector<std::wstring> lines = LinesOf(text);
    // Gives 0 to n - 1, so n must be at least 1: with 0 the upper bound wraps to the largest
    // size_t.
    auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    switch (pick(7)) {
        case 0:  // cut at any character
            // Keeps at most all characters but the last, so at least the final line feed is lost.
            return text.substr(0, pick(text.size()));
        case 1:  // cut at a line's end
            // Keeps 0 to all but one of the lines; with 0 the file is empty.
            lines.resize(pick(lines.size()));
            return Joined(lines);
        case 2: {  // a line twice
            const size_t i = pick(lines.size());
            // The copy lands right before its original. Passing an element of the same vector is
            // allowed here: insert has to cope with that.
            lines.insert(lines.begin() + i, lines[i]);
            return Joined(lines);
        }
        case 3:  // two lines swapped
            // Both draws may give the same line, which leaves the text as it was.
            std::swap(lines[pick(lines.size())], lines[pick(lines.size())]);
            return Joined(lines);
        case 4:  // a line lost
            lines.erase(lines.begin() + pick(lines.size()));
            return Joined(lines);
        case 5: {  // a value of another kind, or a number no field takes
            std::wstring& line = lines[pick(lines.size())];
            const auto spans = Values(line);
            // A line without a replaceable value gives the text back unchanged, and keeps pick
            // from being called with 0.
            if (spans.empty()) return text;
            const auto [at, length] = spans[pick(spans.size())];
            // The first character tells the kind: a minus or digit is a number, a quote a text,
            // anything else a flag. A text becomes the number 12 and a flag the text "true", so
            // the kind always changes.
            const bool number = line[at] == L'-' || std::iswdigit(line[at]);
            const wchar_t* other =
                number ? kHostile[pick(std::size(kHostile))] : (line[at] == L'"' ? L"12" : L"\"true\"");
            line.replace(at, length, other);
            return Joined(lines);
        }
        default: {  // a line's bytes shuffled around a random point
            std::wstring& line = lines[pick(lines.size())];
            const size_t at = pick(line.size());
            // A rotation: abcd at 1 becomes bcda. At 0 the line stays as it was.
            line = line.substr(at) + line.substr(0, at);
            return Joined(lines);
        }
    }
}

TEST(ResultsFuzzTest, AMutatedFileIsRefusedOrReadsAsItWas) {
    // Shared by all four kinds, so a change to one run's text or to the draws in Mutated also
    // changes the mutations of the kinds after it.
    std::mt19937 random(20261218);
    size_t refused = 0, same = 0;
    for (const int kind : {0, 1, 2, 3}) {
        // Kinds 0 and 1 are shards with cases, 2 and 3 explored ones; the odd kinds have two
        // engines.
        const bool against = kind % 2 == 1;
        const std::wstring text = batch::ResultsText(kind < 2 ? Shard(against) : ExploredShard(against));
        // The undamaged text has to survive reading and writing first, or the comparisons below
        // would say nothing about the mutations.
        ASSERT_EQ(text, batch::ResultsText(batch::ParseResults(text, L"s.jsonl")));
        for (int i = 0; i < 2000; ++i) {
            const std::wstring mutated = Mutated(text, random);
            try {
                const batch::RunResults back = batch::ParseResults(mutated, L"s.jsonl");
                // Compares with the undamaged text, not the mutated one, so a file that lost only
                // its last line feed may still pass.
                ASSERT_EQ(text, batch::ResultsText(back)) << "read as another run's results:\n"
                                                          << testsupport::Utf8(mutated);
                ++same;
            } catch (const platform::Exception& e) {
                // A refusal has to begin with the file's name. Exceptions of another type are not
                // caught here and fail the test.
                ASSERT_EQ(0u, e.Message().find(L"s.jsonl")) << testsupport::Utf8(e.Message());
                ++refused;
            }
        }
    }
    // Out of 4 times 2000 mutations; guards against a Mutated that hardly damages anything, with
    // which the loop would pass without testing much.
    EXPECT_GT(refused, 3000u) << "the mutations do change the file";
    EXPECT_GT(same, 0u) << "some mutations leave it as it was (two equal lines swapped, a line end cut)";
}

}  // namespace
