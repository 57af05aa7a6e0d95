// The judgement's decision table: expected file, output, code and --accept
// against the outcome and what gets written.
#include <gtest/gtest.h>

#include <string>

#include "batch/judge/Judge.h"
#include "platform/base/Files.h"
#include "platform/com/ComInit.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

using batch::Accepted;
using batch::Outcome;
using Expected = batch::JudgeFacts::Expected;

// Code: how the engine's code stands to the expected one.
enum class Code {
    Right,            // 0, as nothing states otherwise
    RightStated,      // the code a list line, a code file or --code states
    WrongAcceptable,  // not the default 0 or the code file's (with or without --code): --accept may take it
    WrongFixed,       // not the one a list line states, or --code for a case without a code file
};

batch::JudgeFacts Facts(Expected expected, bool output, Code code, bool accept) {
    batch::JudgeFacts f;
    f.expected = expected;
    f.output = output;
    f.codeWrong = code == Code::WrongAcceptable || code == Code::WrongFixed;
    f.codeStated = code == Code::RightStated || code == Code::WrongFixed;
    f.codeAcceptable = code == Code::Right || code == Code::WrongAcceptable;
    f.codeZero = !f.codeWrong;
    f.accept = accept;
    return f;
}

TEST(JudgeTest, DecisionTable) {
    const struct {
        Expected expected;
        bool output;
        Code code;
        bool accept;
        Outcome outcome;
        Accepted written;
        bool codeFile;
        bool differences;
    } rows[] = {
        // the output against the expected file, the code right
        {Expected::Equal, true, Code::Right, false, Outcome::Passed, Accepted::No, false, false},
        {Expected::Different, true, Code::Right, false, Outcome::Differs, Accepted::No, false, true},
        {Expected::None, true, Code::Right, false, Outcome::NoExpected, Accepted::No, false, false},
        {Expected::Unreadable, true, Code::Right, false, Outcome::BadExpected, Accepted::No, false, false},
        {Expected::Equal, false, Code::Right, false, Outcome::NoOutput, Accepted::No, false, false},
        {Expected::Unreadable, false, Code::Right, false, Outcome::NoOutput, Accepted::No, false, false},
        // neither output nor expected file: passes only where a code was asked for
        {Expected::None, false, Code::Right, false, Outcome::NoExpected, Accepted::No, false, false},
        {Expected::None, false, Code::RightStated, false, Outcome::Passed, Accepted::No, false, false},
        {Expected::None, false, Code::Right, true, Outcome::NoExpected, Accepted::No, false, false},
        {Expected::None, false, Code::WrongAcceptable, true, Outcome::Passed, Accepted::No, true, false},
        // a wrong code fails first, with the differences beside it
        {Expected::Equal, true, Code::WrongAcceptable, false, Outcome::WrongCode, Accepted::No, false, false},
        {Expected::Different, true, Code::WrongFixed, false, Outcome::WrongCode, Accepted::No, false, true},
        {Expected::None, false, Code::WrongFixed, false, Outcome::WrongCode, Accepted::No, false, false},
        // --accept takes the output and, where nothing fixes it, the code
        {Expected::Equal, true, Code::Right, true, Outcome::Passed, Accepted::No, true, false},
        {Expected::Different, true, Code::Right, true, Outcome::Passed, Accepted::Changed, true, false},
        {Expected::None, true, Code::Right, true, Outcome::Passed, Accepted::Created, true, false},
        {Expected::Unreadable, true, Code::Right, true, Outcome::Passed, Accepted::Changed, true, false},
        {Expected::Different, true, Code::WrongAcceptable, true, Outcome::Passed, Accepted::Changed, true, false},
        {Expected::Equal, true, Code::RightStated, true, Outcome::Passed, Accepted::No, false, false},
        {Expected::Different, true, Code::WrongFixed, true, Outcome::WrongCode, Accepted::No, false, true},
        {Expected::Equal, false, Code::Right, true, Outcome::NoOutput, Accepted::No, false, false},
        // the code alone wrong: the code file takes it (--code aside), a fixed code fails
        {Expected::Equal, true, Code::WrongAcceptable, true, Outcome::Passed, Accepted::No, true, false},
        {Expected::Equal, true, Code::WrongFixed, true, Outcome::WrongCode, Accepted::No, false, false},
    };
    int line = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE("row " + std::to_string(line++));
        const batch::Decision d = batch::Decide(Facts(row.expected, row.output, row.code, row.accept));
        EXPECT_EQ(static_cast<int>(row.outcome), static_cast<int>(d.outcome));
        EXPECT_EQ(static_cast<int>(row.written), static_cast<int>(d.acceptOutput));
        EXPECT_EQ(row.codeFile, d.acceptCode);
        EXPECT_EQ(row.differences, d.listDifferences);
    }
}

// Where the expected code comes from, and whether --accept may change it:
// --accept maintains the case's own code file, --code or not; a list line's
// code and --code itself are written nowhere.
TEST(JudgeTest, ExpectedCodeComesFromTheListLineTheCodeFileOrTheOption) {
    const struct {
        std::optional<long> list, file, option;
        long code;
        bool acceptable, stated;
        long withoutFile;
    } rows[] = {
        {{}, {}, {}, 0, true, false, 0},
        {{}, {}, 4, 4, false, true, 4},
        {{}, 7, {}, 7, true, true, 0},
        {{}, 7, 4, 7, true, true, 4},
        {3, 7, 4, 3, false, true, 4},
        {3, {}, {}, 3, false, true, 0},
        {{}, 0, 4, 0, true, true, 4},
        {{}, {}, 0, 0, false, true, 0},
        {{}, -2147483647 - 1, {}, -2147483647 - 1, true, true, 0},
    };
    for (const auto& row : rows) {
        batch::Case c;
        c.listCode = row.list;
        c.fileCode = row.file;
        batch::JudgeOptions options;
        options.expectedCode = row.option;
        const batch::ExpectedCode e = batch::ExpectedCodeOf(c, options);
        EXPECT_EQ(row.code, e.value);
        EXPECT_EQ(row.acceptable, e.acceptable) << row.code;
        EXPECT_EQ(row.stated, e.stated) << row.code;
        EXPECT_EQ(row.withoutFile, e.withoutFile) << row.code;
    }
}

// Judging reads and decides; only applying --accept writes, and then exactly
// what the decision said.
TEST(JudgeTest, TheDecisionWritesNothingApplyingItWritesWhatItSaid) {
    const platform::ComInit com;
    testsupport::TempFolder folder(L"judgeaccept");
    folder.MakeFile(L"c_out.xml", "<a>2</a>");
    folder.MakeFile(L"c.expected.xml", "<a>1</a>");
    batch::Case c;
    c.name = L"c.xml";
    c.input = folder / L"c.xml";
    c.expected = folder / L"c.expected.xml";
    c.codeFile = folder / L"c.expected-code";
    c.output = folder / L"c_out.xml";
    batch::EngineReply reply;
    reply.resultCode = 4;
    reply.outputWritten = c.output;
    batch::JudgeOptions options;
    options.accept = true;

    const batch::CaseResult r = batch::Judge(c, reply, options);
    EXPECT_EQ(Outcome::Passed, r.outcome);
    EXPECT_EQ(Accepted::Changed, r.accepted);
    EXPECT_EQ(batch::CodeFileChange::Written, r.codeFile);
    EXPECT_EQ("<a>1</a>", testsupport::ReadBytes(c.expected));
    EXPECT_FALSE(platform::FileExists(c.codeFile));

    batch::ApplyAccept(c, reply, r);
    EXPECT_EQ("<a>2</a>", testsupport::ReadBytes(c.expected));
    EXPECT_EQ("4\r\n", testsupport::ReadBytes(c.codeFile));
}

// With --repeat: a case's time is its calls' median, and an answer that
// changed between them is a failure of its own that --accept does not take.
TEST(JudgeTest, RepeatedCallsGiveTheMedianAndAChangedAnswerIsUnstable) {
    const platform::ComInit com;
    testsupport::TempFolder folder(L"judgerepeat");
    folder.MakeFile(L"c_out.xml", "<a>1</a>");
    folder.MakeFile(L"c.expected.xml", "<a>1</a>");
    batch::Case c;
    c.name = L"c.xml";
    c.expected = folder / L"c.expected.xml";
    c.codeFile = folder / L"c.expected-code";
    c.output = folder / L"c_out.xml";
    batch::EngineReply reply;
    reply.outputWritten = c.output;
    reply.elapsedMilliseconds = 5;
    reply.microseconds = {5000, 20000, 7400};
    batch::JudgeOptions options;
    batch::CaseResult r = batch::Judge(c, reply, options);
    EXPECT_EQ(Outcome::Passed, r.outcome);
    EXPECT_EQ(7u, r.elapsedMilliseconds);
    EXPECT_EQ(reply.microseconds, r.microseconds);

    reply.unstable = L"call 2 of 3 gave another output than call 1";
    options.accept = true;
    r = batch::Judge(c, reply, options);
    EXPECT_EQ(Outcome::Unstable, r.outcome);
    EXPECT_EQ(L"the answer changed between calls: call 2 of 3 gave another output than call 1", r.message);
    EXPECT_EQ(Accepted::No, r.accepted);
    EXPECT_EQ(batch::CodeFileChange::None, r.codeFile);
}

// Only a case that fails by its differences alone, all of them numbers,
// differs in numbers only: not with a wrong code, an accepted output or an
// answer that changed between calls.
TEST(JudgeTest, ACaseDiffersInNumbersOnlyWhereThatIsAllThatIsWrong) {
    const platform::ComInit com;
    testsupport::TempFolder folder(L"judgenumeric");
    folder.MakeFile(L"c.expected.xml", "<a v=\"1.25\">3</a>");
    folder.MakeFile(L"getal_out.xml", "<a v=\"1.2500001\">3</a>");
    folder.MakeFile(L"woord_out.xml", "<a v=\"1.2500001\">drie</a>");
    const struct {
        const char* what;
        const wchar_t* output;
        long code;
        bool accept, unstable;
        Outcome outcome;
        bool numericOnly;
    } rows[] = {
        {"a number differs", L"getal_out.xml", 0, false, false, Outcome::Differs, true},
        {"a number and a word differ", L"woord_out.xml", 0, false, false, Outcome::Differs, false},
        {"a number differs, the code is wrong", L"getal_out.xml", 4, false, false, Outcome::WrongCode, false},
        {"a number differs, accepted", L"getal_out.xml", 0, true, false, Outcome::Passed, false},
        {"a number differs, the answer changed", L"getal_out.xml", 0, false, true, Outcome::Unstable, false},
    };
    for (const auto& row : rows) {
        batch::Case c;
        c.name = L"c.xml";
        c.expected = folder / L"c.expected.xml";
        c.codeFile = folder / L"c.expected-code";
        c.output = folder / row.output;
        batch::EngineReply reply;
        reply.resultCode = row.code;
        reply.outputWritten = c.output;
        if (row.unstable) reply.unstable = L"call 2 of 3 gave another output than call 1";
        batch::JudgeOptions options;
        options.accept = row.accept;
        const batch::CaseResult r = batch::Judge(c, reply, options);
        EXPECT_EQ(row.outcome, r.outcome) << row.what;
        EXPECT_EQ(row.numericOnly, r.numericOnly) << row.what;
    }
}

}  // namespace
