// The words between the runner and its workers: every reply a worker can
// give comes out as it went in, whatever its texts hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/run/Protocol.h"

namespace {

using batch::EngineReply;
using Kind = EngineReply::Kind;

// Texts that the line format must carry: tabs, line breaks, backslashes, non-Latin.
const std::wstring kAwkward = L"a\tb\r\nc\\d \u20ac\u4e2d\\t";

// Each row is encoded and decoded again, and the result is compared field by field. The refusals
// at the end go to DecodeReply as ready-made fields, because EncodeReply would not produce them.
TEST(ProtocolTest, EveryReplyComesOutAsItWentIn) {
    // The rows reach the ends of the number ranges: 2147483647 and -2147483647 - 1 for a 32-bit
    // long, 18446744073709551615 for a 64-bit count, and 4000000000 ms, which is more than a
    // signed 32-bit number holds.
    const struct {
        Kind kind;
        long code;
        std::uint64_t ms;
        std::wstring output, raw, message;
        bool returned;
        // The defaults let rows without timings or an unstable text stop after `returned`.
        std::vector<std::uint64_t> microseconds = {};
        std::wstring unstable = L"";
    } rows[] = {
        {Kind::Done, -3, 12, L"C:\\x\\" + kAwkward + L"_out.xml", L"", L"", true, {12345, 0, 18446744073709551615ull}},
        {Kind::Done, 1, 3, L"", L"", L"", true, {3000, 3100}, L"call 2 of 2 gave code 0, call 1 " + kAwkward},
        {Kind::Done, 0, 0, L"", L"", L"", true},  // no output
        {Kind::InputUnreadable, 0, 0, L"", L"", kAwkward, false},
        {Kind::EngineError, 0, 4000000000ull, L"", L"", kAwkward, false},
        {Kind::OutputNotXml, 7, 5, L"", L"C:\\x\\a_out.raw.txt", kAwkward, true},
        {Kind::OutputNotXml, 7, 5, L"", L"", L"kept nowhere", true},
        {Kind::OutputNotSaved, 2147483647, 9, L"", L"", kAwkward, true},
        {Kind::Done, -2147483647 - 1, 1, L"", L"", L"", true},
        {Kind::Crashed, 0, 31, L"", L"", L"Access violation at address 0000000140001000", false},
    };
    for (const auto& row : rows) {
        EngineReply sent;
        sent.kind = row.kind;
        sent.resultCode = row.code;
        sent.elapsedMilliseconds = row.ms;
        sent.outputWritten = row.output;
        sent.rawOutput = row.raw;
        sent.message = row.message;
        sent.microseconds = row.microseconds;
        sent.unstable = row.unstable;
        // A refused reply is an empty optional, so the ASSERT below must come before got is read.
        const std::optional<EngineReply> got = batch::DecodeReply(batch::EncodeReply(sent));
        ASSERT_TRUE(got.has_value()) << static_cast<int>(row.kind);
        EXPECT_EQ(row.kind, got->kind);
        EXPECT_EQ(row.returned, got->Returned());
        // A call that did not return has no code of its own, and 0 is expected there.
        EXPECT_EQ(row.returned ? row.code : 0, got->resultCode);
        // Not returning does not clear the time: the Crashed row must keep its 31 ms.
        // InputUnreadable is the one kind expected with 0.
        EXPECT_EQ(row.kind == Kind::InputUnreadable ? 0 : row.ms, got->elapsedMilliseconds);
        EXPECT_EQ(row.output, got->outputWritten);
        EXPECT_EQ(row.raw, got->rawOutput);
        EXPECT_EQ(row.message, got->message);
        // The timings and the unstable text are compared for Done alone; rows of other kinds leave
        // both at their defaults.
        if (row.kind == Kind::Done) {
            EXPECT_EQ(row.microseconds, got->microseconds);
            EXPECT_EQ(row.unstable, got->unstable);
        }
    }
    EXPECT_FALSE(batch::DecodeReply({L"DONE", L"0"}).has_value()) << "too few fields";
    // The number of fields is not what decides here: the first word has to be one that names a
    // reply.
    EXPECT_FALSE(batch::DecodeReply({L"HELLO", L"", L"", L""}).has_value()) << "not a reply";
    // A code that does not read back as sent is no reply, never the nearest code that fits.
    for (const wchar_t* code : {L"2147483648", L"99999999999", L"-2147483649", L"5x", L""})
        EXPECT_FALSE(batch::DecodeReply({L"DONE", code, L"1", L"", L"", L""}).has_value()) << code;
}

// Both openings a worker can send are tried, then the request to run a case.
TEST(ProtocolTest, GreetingAndRequestCarryTheirFields) {
    const batch::Hello hello{L"Versie \u00e9", L"", kAwkward};
    const auto back = batch::DecodeHello(batch::EncodeHello(hello));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(hello.version, back->version);
    EXPECT_EQ(hello.windowFailure, back->windowFailure);
    // A worker without an engine answers with another message. DecodeHello must refuse it, or the
    // runner would take the failure text for a version.
    EXPECT_FALSE(batch::DecodeHello(batch::EncodeNoEngine(L"Kan DovReken.dll niet laden")).has_value());
    EXPECT_EQ(L"Kan DovReken.dll niet laden",
              batch::DecodeNoEngine(batch::EncodeNoEngine(L"Kan DovReken.dll niet laden")));
    // hist1 is empty between filled fields. If an empty field were dropped on the way, hist2 would
    // move into its place.
    const batch::RunRequest run{L"C:\\in " + kAwkward + L".xml", L"", L"C:\\h2.xml", L"D:\\out\\in_out.xml", 5};
    const auto request = batch::DecodeRun(batch::EncodeRun(run));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(run.input, request->input);
    EXPECT_EQ(run.hist1, request->hist1);
    EXPECT_EQ(run.hist2, request->hist2);
    EXPECT_EQ(run.output, request->output);
    EXPECT_EQ(5u, request->repeats);
    // The other fields are well formed, so the refusal hangs on the repeats: a whole number of at
    // least 1 is needed.
    for (const wchar_t* repeats : {L"0", L"-1", L"x"})
        EXPECT_FALSE(batch::DecodeRun({L"RUN", L"in", L"", L"", L"out", repeats}).has_value()) << repeats;
}

// What the runner puts on the worker's command line the worker reads back,
// and a command line that is not a worker's is not taken for one.
TEST(ProtocolTest, TheWorkersCommandLineComesBackAsItWent) {
    // The first row has no DLL path, and an empty one must come back empty. The second has spaces,
    // tabs, line breaks and backslashes in its path, and the other decimal separator.
    const batch::WorkerArguments rows[] = {
        {L"Dov", L"\\\\.\\pipe\\RekenBatch-1-2", L',', L""},
        {L"Qel", L"\\\\.\\pipe\\x", L'.', L"C:\\Program Files\\Reken " + kAwkward + L"\\QelReken.dll"},
    };
    for (const auto& row : rows) {
        const auto back = batch::DecodeWorkerArguments(batch::EncodeWorkerArguments(row));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(row.identity, back->identity);
        EXPECT_EQ(row.pipe, back->pipe);
        EXPECT_EQ(row.decimalSeparator, back->decimalSeparator);
        EXPECT_EQ(row.dll, back->dll);
    }
    // Starting with --worker is not enough: the last two lists do, and are still refused.
    const std::vector<std::wstring> notWorkers[] = {
        {},
        {L"Dov", L"C:\\cases"},
        {L"--worker", L"Dov", L"--pipe", L"p"},
        {L"--worker", L"Dov", L"--separator", L",", L"--pipe", L"p"},
    };
    for (const auto& args : notWorkers) EXPECT_FALSE(batch::DecodeWorkerArguments(args).has_value()) << args.size();
}

}  // namespace
