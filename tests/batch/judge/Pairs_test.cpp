// Two engines' answers to a case, each judged against the expected file and
// then against each other: what each answer's match with the expected file
// may and may not say about the pair.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "batch/judge/Judge.h"
#include "batch/judge/Pairs.h"
#include "platform/com/ComInit.h"
#include "tests/support/TempFolder.h"

namespace {

using batch::Outcome;
using batch::PairOutcome;

std::string Waarde(const char* value) { return std::string("<uit waarde=\"") + value + "\"/>"; }

// One case through both engines: the expected file and each side's output
// written, and each output judged against the expected file.
struct JudgedPair {
    JudgedPair(const char* expected, const char* outputA, const char* outputB, std::optional<double> tolerance)
        : folder(L"pairs") {
        a.input = b.input = folder / L"x.xml";
        a.expected = b.expected = folder.MakeFile(L"x.expected.xml", Waarde(expected));
        a.output = folder.MakeFile(L"x_out.xml", Waarde(outputA));
        b.output = folder.MakeFile(L"x_out_b.xml", Waarde(outputB));
        options.compare.tolerance = tolerance;
        batch::EngineReply replyA, replyB;
        replyA.outputWritten = a.output;
        replyB.outputWritten = b.output;
        judgedA = batch::Judge(a, replyA, options);
        judgedB = batch::Judge(b, replyB, options);
    }
    batch::PairResult Pair() const { return batch::PairOne(a, b, judgedA, judgedB, options.compare); }

    testsupport::TempFolder folder;
    batch::Case a, b;
    batch::JudgeOptions options;
    batch::CaseResult judgedA, judgedB;
};

TEST(PairsTest, AnswersThatBothMatchTheExpectedFile) {
    platform::ComInit com;
    const struct {
        const char* expected;
        const char* a;
        const char* b;
        std::optional<double> tolerance;
        Outcome outcomeB;
        PairOutcome pair;
    } rows[] = {
        {"1,4", "1,4", "1,4", std::nullopt, Outcome::Passed, PairOutcome::Same},
        {"1,4", "1,4", "1,5", std::nullopt, Outcome::Differs, PairOutcome::Differ},
        {"1", "1", "1.0", 0.0, Outcome::Passed, PairOutcome::Same},  // equal in value
        // each within the tolerance of the expected value, yet not of each other
        {"1.4", "1.0", "1.8", 0.5, Outcome::Passed, PairOutcome::Differ},
        {"1.4", "1.0", "1.3", 0.5, Outcome::Passed, PairOutcome::Same},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.a << " / " << row.b << " against " << row.expected);
        const JudgedPair judged(row.expected, row.a, row.b, row.tolerance);
        EXPECT_EQ(Outcome::Passed, judged.judgedA.outcome);
        EXPECT_EQ(row.outcomeB, judged.judgedB.outcome);
        const batch::PairResult pair = judged.Pair();
        EXPECT_EQ(row.pair, pair.outcome) << batch::PairTag(pair.outcome);
        EXPECT_EQ(row.pair == PairOutcome::Differ ? 1u : 0u, pair.differenceTotal);
    }
}

// Where both matched the expected file without a tolerance, the outputs are
// not read a second time: by then they may be gone.
TEST(PairsTest, OutputsThatBothMatchedAreNotReadAgain) {
    platform::ComInit com;
    for (const std::optional<double> tolerance : {std::optional<double>(), std::optional<double>(0.5)}) {
        SCOPED_TRACE(tolerance ? "tolerance" : "none");
        const JudgedPair judged("1", "1", "1", tolerance);
        ASSERT_TRUE(DeleteFileW(judged.a.output.c_str()));
        const batch::PairResult pair = judged.Pair();
        if (tolerance)
            EXPECT_EQ(0u, pair.message.find(L"A's output cannot be read")) << "read again, and found gone";
        else
            EXPECT_EQ(PairOutcome::Same, pair.outcome);
    }
}

// Whether A matched the expected file is told only of an answer: a case its
// lost engine did not run, or one that crashed, matched nothing.
TEST(PairsTest, OnlyAnAnswerMatchesTheExpectedFileOrNot) {
    const struct {
        const char* why;
        bool finished, called;
        Outcome outcome;
        std::optional<bool> matched;
    } rows[] = {
        {"passed", true, true, Outcome::Passed, true},
        {"answered otherwise", true, true, Outcome::Differs, false},
        {"not run: the engine was lost", true, false, Outcome::EngineError, std::nullopt},
        {"crashed", true, false, Outcome::Crashed, std::nullopt},
        {"not reached", false, false, Outcome::Passed, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        batch::PairResult p;
        p.hasExpected = true;
        p.a.finished = row.finished;
        p.a.called = row.called;
        p.a.outcome = row.outcome;
        EXPECT_EQ(row.matched, batch::AMatchedExpected(p));
    }
}

}  // namespace
