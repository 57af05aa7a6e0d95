// The kept times of --save-times, read back by --baseline: what is written
// reads back the same, and a file that is not of the form is refused naming
// its line, never read as other times (a negative or broken count as 0 or a
// huge number would move the speed verdict).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "batch/report/TimesFile.h"
#include "platform/base/Exception.h"
#include "tests/support/FileBytes.h"

namespace {

TEST(TimesFileTest, WhatIsWrittenIsReadBack) {
    batch::StoredTimes t;
    t.progId = L"DovReken.DovData";
    t.engine = L"DovReken.DovData 4.2 from C:\\R42\\DovReken.dll 4.2.0.0";
    t.machine = L"BOUW-7";
    t.bitness = 32;
    t.repeats = 5;
    t.startTime = L"2026-12-17 08:05:09";
    t.names = {L"a\\\u00e9\u00e9n.xml", L"b.xml"};
    t.byName[t.names[0]] = {1200, 1180, 0, 9007199254740993ULL};
    t.byName[t.names[1]] = {};
    const batch::StoredTimes back = batch::ParseStoredTimes(batch::StoredTimesText(t), L"t.jsonl");
    EXPECT_EQ(t.progId, back.progId);
    EXPECT_EQ(t.engine, back.engine);
    EXPECT_EQ(t.machine, back.machine);
    EXPECT_EQ(32u, back.bitness);
    EXPECT_EQ(5u, back.repeats);
    EXPECT_EQ(t.startTime, back.startTime);
    EXPECT_EQ(t.names, back.names);
    EXPECT_EQ(t.byName, back.byName);
}

TEST(TimesFileTest, WhatIsNotOfThisFormIsNamedWithItsLine) {
    const std::wstring head =
        L"{\"times\":\"RekenBatch times 1\",\"engine\":\"e\",\"machine\":\"m\",\"bitness\":64,\"repeats\":3,"
        L"\"start\":\"s\"}\n";
    const struct {
        std::wstring text, message;
    } rows[] = {
        {L"", L"t.jsonl: empty, not a times file"},
        {L"{\"results\":\"RekenBatch results 1\"}\n",
         L"t.jsonl, line 1: not a times file of this RekenBatch (--save-times FILE writes one)"},
        {head + L"\n[1]\n", L"t.jsonl, line 3: not an object"},
        {head + L"{\"case\":\"a.xml\",\"us\":[12,-5]}\n",
         L"t.jsonl, line 2: \"us\" holds what is no whole number of at least 0"},
        {head + L"{\"case\":\"a.xml\",\"us\":[1.5]}\n",
         L"t.jsonl, line 2: \"us\" holds what is no whole number of at least 0"},
        {head + L"{\"case\":\"a.xml\",\"us\":[99999999999999999999]}\n",
         L"t.jsonl, line 2: \"us\" holds what is no whole number of at least 0"},
        {head + L"{\"case\":\"a.xml\",\"us\":[\"12\"]}\n",
         L"t.jsonl, line 2: \"us\" holds what is no whole number of at least 0"},
        {L"{\"times\":\"RekenBatch times 1\",\"engine\":\"e\",\"machine\":\"m\",\"bitness\":64,\"repeats\":2.5,"
         L"\"start\":\"s\"}\n",
         L"t.jsonl, line 1: \"repeats\" is no whole number"},
        {L"{\"times\":\"RekenBatch times 1\",\"engine\":\"e\",\"machine\":\"m\",\"bitness\":\"64\",\"repeats\":2,"
         L"\"start\":\"s\"}\n",
         L"t.jsonl, line 1: \"bitness\" is missing or of another kind"},
        // A count no --repeat gives, which would only stall the gate's check of it.
        {L"{\"times\":\"RekenBatch times 1\",\"engine\":\"e\",\"machine\":\"m\",\"bitness\":64,"
         L"\"repeats\":4294967295,\"start\":\"s\"}\n",
         L"t.jsonl, line 1: \"repeats\" is beyond 1000: 4294967295"},
        {L"{\"times\":\"RekenBatch times 1\",\"engine\":\"e\",\"machine\":\"m\",\"bitness\":64,\"repeats\":0,"
         L"\"start\":\"s\"}\n",
         L"t.jsonl, line 1: \"repeats\" is 0"},
        // One case twice, as its name is looked up: which line's times count would be chance.
        {head + L"{\"case\":\"sub/a.xml\",\"us\":[10]}\n{\"case\":\"b.xml\",\"us\":[10]}\n"
                L"{\"case\":\"SUB\\\\A.xml\",\"us\":[90]}\n",
         L"t.jsonl, line 4: the case SUB\\A.xml again (line 2: sub/a.xml): a case's times are kept once"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testsupport::Utf8(row.text));
        std::wstring message = L"<read>";
        try {
            batch::ParseStoredTimes(row.text, L"t.jsonl");
        } catch (const platform::Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(row.message, message);
    }
}

// A baseline is of one kind of engine: its ProgID is kept, and a file of
// before the field had one reads it from its engine's first word.
TEST(TimesFileTest, TheProgIdIsKeptOrTakenFromTheEngine) {
    const std::wstring rest = L"\"machine\":\"m\",\"bitness\":64,\"repeats\":5,\"start\":\"s\"}\n";
    const std::wstring older =
        L"{\"times\":\"RekenBatch times 1\",\"engine\":\"QelReken.QelData 1.0 (registered)\"," + rest;
    EXPECT_EQ(L"QelReken.QelData", batch::ParseStoredTimes(older, L"t.jsonl").progId);
    const std::wstring wrong = L"{\"times\":\"RekenBatch times 1\",\"engine\":\"e\",\"progid\":5," + rest;
    std::wstring message = L"<read>";
    try {
        batch::ParseStoredTimes(wrong, L"t.jsonl");
    } catch (const platform::Exception& e) {
        message = e.Message();
    }
    EXPECT_EQ(L"t.jsonl, line 1: \"progid\" is missing or of another kind", message);
}

// Cases are looked up in kept times letter case aside, / as \.
TEST(TimesFileTest, NamesAreLookedUpLetterCaseAsideAndSlashAsBackslash) {
    batch::StoredTimes t;
    t.names = {L"Sub/\u00c9\u00e9n.XML", L"leeg.xml"};
    t.byName[t.names[0]] = {5, 6};
    t.byName[t.names[1]] = {};
    EXPECT_EQ(batch::TimesKey(L"sub\\\u00e9\u00e9n.xml"), batch::TimesKey(t.names[0]));
    const auto byKey = batch::TimesByKey(t);
    ASSERT_EQ(1u, byKey.size()) << "a case without calls is not kept";
    const auto found = byKey.find(batch::TimesKey(L"SUB\\\u00e9\u00c9N.xml"));
    ASSERT_NE(byKey.end(), found);
    EXPECT_EQ((std::vector<std::uint64_t>{5, 6}), *found->second);
}

}  // namespace
