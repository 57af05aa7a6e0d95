// Comparison rules and placeholders through the real RekenBatch under Wine,
// with the test engine's "kopie" mode (the output is the input inside <kopie>).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/BatchRun.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"

namespace {

using testsupport::BatchRun;
using testsupport::RunBatch;
using testsupport::TempFolder;

using testsupport::Contains;
using testsupport::Quoted;
using testsupport::Utf8;

std::string Input(const std::string& inner, const std::string& attrs = "") {
    return "<a rekentest=\"kopie\"" + attrs + ">" + inner + "</a>";
}
std::string Output(const std::string& inner, const std::string& attrs = "") {
    return "<kopie>" + Input(inner, attrs) + "</kopie>";
}

// The lines that name a case, in order.
std::vector<std::wstring> CaseLines(const std::wstring& out) {
    std::vector<std::wstring> lines;
    for (const std::wstring& line : testsupport::Lines(out))
        for (const wchar_t* tag : {L"PASS ", L"FAIL ", L"CHANGED ", L"CREATED ", L"ERROR "})
            if (line.compare(0, wcslen(tag), tag) == 0) lines.push_back(line);
    return lines;
}

class RekenBatchRulesTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::RegisterTestEngines(); }
};

// --rules first, then each folder's file from the argument folder down: the
// nearer line wins; a line that matched nothing is named with its cases.
TEST_F(RekenBatchRulesTest, RulesFilesOfTwoLevelsAndTheCommandLine) {
    TempFolder cases(L"batchrules");
    cases.MakeFolder(L"sub");
    cases.MakeFile(L"run.rules", "//@v tolerance 100\n");
    cases.MakeFile(L"rekenbatch.rules",
                   "# the run's stamp\n/kopie/a/@t ignore\n//@v tolerance 0.01\n//datum ignore   # misspelt\n");
    cases.MakeFile(L"sub\\rekenbatch.rules", "//@v tolerance 0.5\n/kopie/a/regels unordered key @nr\n");
    // The stamp is ignored everywhere, 0.3 off is beyond the top's tolerance.
    cases.MakeFile(L"boven.xml", Input("<w v=\"1.3\"/>", " t=\"10:01\""));
    cases.MakeFile(L"boven.expected.xml", Output("<w v=\"1\"/>", " t=\"09:00\""));
    // ... and within the sub-folder's, which comes later; its lines in any order by key.
    cases.MakeFile(
        L"sub\\onder.xml",
        Input("<w v=\"1.3\"/><regels><regel nr=\"2\" b=\"5\"/><regel nr=\"1\" b=\"4\"/></regels>", " t=\"10:02\""));
    cases.MakeFile(
        L"sub\\onder.expected.xml",
        Output("<w v=\"1\"/><regels><regel nr=\"1\" b=\"4\"/><regel nr=\"2\" b=\"5\"/></regels>", " t=\"09:00\""));
    cases.MakeFile(L"sub\\sleutel.xml", Input("<regels><regel nr=\"7\" b=\"78\"/></regels>"));
    cases.MakeFile(L"sub\\sleutel.expected.xml", Output("<regels><regel nr=\"7\" b=\"70\"/></regels>"));

    const BatchRun run =
        RunBatch(L"Dov " + Quoted(cases.Path()) + L" --rules " + Quoted(cases / L"run.rules") + L" --tolerance 5");
    EXPECT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
    const std::vector<std::wstring> expected = {L"FAIL     boven.xml", L"PASS     sub\\onder.xml",
                                                L"FAIL     sub\\sleutel.xml"};
    EXPECT_EQ(expected, CaseLines(run.out)) << Utf8(run.out);
    EXPECT_TRUE(Contains(run.out,
                         L"/kopie/a/w/@v: expected \"1\", actual \"1.3\" (off by 0.3, relative 0.3; tolerance "
                         L"0.01 from rekenbatch.rules:3)"))
        << Utf8(run.out);
    EXPECT_TRUE(Contains(run.out,
                         L"/kopie/a/regels/regel[@nr='7']/@b: expected \"70\", actual \"78\" (off by 8, "
                         L"relative 0.11; --tolerance 5)"))
        << Utf8(run.out);
    EXPECT_TRUE(Contains(run.err, L"rekenbatch.rules:4: //datum ignore matched nothing in 3 cases\n")) << Utf8(run.err);
    // Every other line matched something.
    EXPECT_FALSE(Contains(run.err, L"run.rules:1")) << Utf8(run.err);
    EXPECT_FALSE(Contains(run.err, L"sub\\rekenbatch.rules")) << Utf8(run.err);

    // A filtered run counts only the cases it took.
    const BatchRun one = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --filter boven.xml");
    EXPECT_TRUE(Contains(one.err, L"rekenbatch.rules:4: //datum ignore matched nothing in 1 case\n")) << Utf8(one.err);
}

// --accept writes the output as the expected file, but keeps each
// placeholder whose actual value still matches; one that no longer matches
// is replaced by the value, and the case says so.
TEST_F(RekenBatchRulesTest, AcceptKeepsThePlaceholdersThatStillMatch) {
    TempFolder cases(L"batchrulesaccept");
    cases.MakeFile(L"houdt.xml", Input("<n>12</n><w v=\"2\"/><p:m p:v=\"5\"/>",
                                       " xmlns:p=\"urn:p\" d=\"2027-01-04T10:00:00\" id=\"R-77\""));
    cases.MakeFile(L"houdt.expected.xml", Output("<n>${number}</n><w v=\"1\"/><p:m p:v=\"${number}\"/>",
                                                 " xmlns:p=\"urn:p\" d=\"${date}\" id=\"${regex:R-[0-9]+}\""));
    cases.MakeFile(L"gelijk.xml", Input("<n>3</n>"));
    const std::string equal = Output("<n>${number}</n>");
    cases.MakeFile(L"gelijk.expected.xml", equal);
    cases.MakeFile(L"anders.xml", Input("<n>drie</n>", " d=\"2027-01-04\""));
    cases.MakeFile(L"anders.expected.xml", Output("<n>${number}</n>", " d=\"${date}\""));

    const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --accept");
    EXPECT_EQ(0u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
    const std::vector<std::wstring> expected = {
        L"CHANGED  anders.xml  (placeholder replaced by the output's value: ${number} at /kopie/a/n/text())",
        L"PASS     gelijk.xml", L"CHANGED  houdt.xml"};
    EXPECT_EQ(expected, CaseLines(run.out)) << Utf8(run.out);
    const std::string kept = testsupport::ReadBytes(cases / L"houdt.expected.xml");
    EXPECT_NE(std::string::npos, kept.find("d=\"${date}\"")) << kept;
    EXPECT_NE(std::string::npos, kept.find("id=\"${regex:R-[0-9]+}\"")) << kept;
    EXPECT_NE(std::string::npos, kept.find("<n>${number}</n>")) << kept;
    EXPECT_NE(std::string::npos, kept.find("<w v=\"2\"/>")) << kept;
    // A prefixed attribute keeps its placeholder in its own place, not beside a second one.
    EXPECT_NE(std::string::npos, kept.find("<p:m p:v=\"${number}\"/>")) << kept;
    EXPECT_EQ(equal, testsupport::ReadBytes(cases / L"gelijk.expected.xml")) << "an equal case is left as it is";
    const std::string replaced = testsupport::ReadBytes(cases / L"anders.expected.xml");
    EXPECT_NE(std::string::npos, replaced.find("<n>drie</n>")) << replaced;
    EXPECT_NE(std::string::npos, replaced.find("d=\"${date}\"")) << replaced;

    // What was accepted passes.
    const BatchRun again = RunBatch(L"Dov " + Quoted(cases.Path()));
    EXPECT_EQ(0u, again.exitCode) << Utf8(again.out);
}

// A rules file that cannot be taken ends the run before any case runs,
// naming the file and line; a rules file is one the run reads.
TEST_F(RekenBatchRulesTest, RulesThatCannotBeTakenStopTheRunBeforeAnything) {
    TempFolder cases(L"batchrulesbad");
    cases.MakeFolder(L"sub");
    cases.MakeFile(L"sub\\a.xml", Input("<w/>"));
    cases.MakeFile(L"sub\\a.expected.xml", Output("<w/>"));
    cases.MakeFile(L"goed.rules", "//w ignore\n");
    const struct {
        const char* what;
        std::string folderRules;  // sub\rekenbatch.rules; empty: none
        std::wstring options;
        std::wstring says;
    } rows[] = {
        {"an unknown rule", "# ok\n//w negeer\n", L"", L"sub\\rekenbatch.rules:2: unknown rule \"negeer\""},
        {"a bad number", "//@v tolerance 0,0,1\n", L"",
         L"sub\\rekenbatch.rules:1: \"tolerance\" takes a number of at least 0, not \"0,0,1\""},
        {"a pattern with a position", "/kopie/a/w[2] ignore\n", L"", L"has an invalid step \"w[2]\""},
        {"a malformed line", "ignore\n", L"", L"sub\\rekenbatch.rules:1: the pattern \"ignore\" does not start with /"},
        {"--rules that is not there", "", L" --rules " + Quoted(cases / L"weg.rules"), L"weg.rules"},
        {"--tolerance beyond a double's range, as a rule's", "", L" --tolerance 1e999",
         L"--tolerance needs a number of at least 0, not \"1e999\""},
        {"--rules of a bad line", "", L" --rules " + Quoted(cases / L"sub\\a.xml"), L"does not start with /"},
        {"a report onto a rules file", "//w ignore\n", L" --junit " + Quoted(cases / L"sub\\rekenbatch.rules"),
         L"a rules file"},
        {"a report onto --rules", "",
         L" --html " + Quoted(cases / L"goed.rules") + L" --rules " + Quoted(cases / L"goed.rules"), L"a rules file"},
    };
    for (const auto& row : rows) {
        DeleteFileW((cases / L"sub\\rekenbatch.rules").c_str());
        if (!row.folderRules.empty()) cases.MakeFile(L"sub\\rekenbatch.rules", row.folderRules);
        DeleteFileW((cases / L"sub\\a_out.xml").c_str());
        const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + row.options);
        EXPECT_EQ(2u, run.exitCode) << row.what << ": " << Utf8(run.out);
        EXPECT_TRUE(Contains(run.err, row.says)) << row.what << ": " << Utf8(run.err);
        EXPECT_EQ(GetFileAttributesW((cases / L"sub\\a_out.xml").c_str()), INVALID_FILE_ATTRIBUTES)
            << row.what << ": nothing ran";
    }
    DeleteFileW((cases / L"sub\\rekenbatch.rules").c_str());
    const std::string kept = testsupport::ReadBytes(cases / L"goed.rules");
    EXPECT_EQ("//w ignore\n", kept) << "a rules file is never written";
}

// Other rules make another run: the rerun state takes every selected case
// again, and shards judged by other rules do not merge.
TEST_F(RekenBatchRulesTest, OtherRulesAreAnotherRunForRerunsAndMerges) {
    TempFolder cases(L"batchrulesrun");
    cases.MakeFile(L"a.xml", Input("<w v=\"1.2\"/>"));
    cases.MakeFile(L"a.expected.xml", Output("<w v=\"1\"/>"));
    cases.MakeFile(L"b.xml", Input("<w v=\"1\"/>"));
    cases.MakeFile(L"b.expected.xml", Output("<w v=\"1\"/>"));
    TempFolder reports(L"batchrulesrun rapport");
    const std::wstring run = L"Dov " + Quoted(cases.Path()) + L" --junit " + Quoted(reports / L"r.junit");

    cases.MakeFile(L"rekenbatch.rules", "//@v tolerance 0.5\n");
    const BatchRun loose = RunBatch(run);
    EXPECT_EQ(0u, loose.exitCode) << Utf8(loose.out);
    cases.MakeFile(L"rekenbatch.rules", "//@v tolerance 0.1\n");
    const BatchRun rerun = RunBatch(run + L" --rerun-failed");
    EXPECT_EQ(1u, rerun.exitCode) << Utf8(rerun.out);
    const std::vector<std::wstring> every = {L"FAIL     a.xml", L"PASS     b.xml"};
    EXPECT_EQ(every, CaseLines(rerun.out)) << Utf8(rerun.out);
    EXPECT_TRUE(Contains(rerun.err, L"the rerun state is of other judgement settings (rules: ")) << Utf8(rerun.err);
    const BatchRun only = RunBatch(run + L" --rerun-failed");
    EXPECT_EQ(std::vector<std::wstring>{L"FAIL     a.xml"}, CaseLines(only.out)) << Utf8(only.out);

    // Two shards, the second judged by other rules.
    const std::wstring shard1 = reports / L"s1.jsonl", shard2 = reports / L"s2.jsonl";
    const BatchRun first = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --shard 1/2 --results " + Quoted(shard1));
    cases.MakeFile(L"rekenbatch.rules", "//@v tolerance 0.5\n");
    const BatchRun second = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --shard 2/2 --results " + Quoted(shard2));
    ASSERT_NE(STILL_ACTIVE, first.exitCode);
    ASSERT_NE(STILL_ACTIVE, second.exitCode);
    const BatchRun merged = RunBatch(L"--merge " + Quoted(shard1) + L" " + Quoted(shard2));
    EXPECT_EQ(2u, merged.exitCode) << Utf8(merged.out);
    EXPECT_TRUE(Contains(merged.err, L"rules")) << Utf8(merged.err);

    // The merge of shards of one run writes no report onto a rules file they were judged by.
    cases.MakeFile(L"rekenbatch.rules", "//@v tolerance 0.1\n");
    const BatchRun again = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --shard 2/2 --results " + Quoted(shard2));
    ASSERT_NE(STILL_ACTIVE, again.exitCode);
    const BatchRun onto = RunBatch(L"--merge " + Quoted(shard1) + L" " + Quoted(shard2) + L" --junit " +
                                   Quoted(cases / L"REKENBATCH.RULES"));
    EXPECT_EQ(2u, onto.exitCode) << Utf8(onto.out) << Utf8(onto.err);
    EXPECT_TRUE(Contains(onto.err, L"would replace a rules file")) << Utf8(onto.err);
    EXPECT_EQ("//@v tolerance 0.1\n", testsupport::ReadBytes(cases / L"rekenbatch.rules"));
    const BatchRun one = RunBatch(L"--merge " + Quoted(shard1) + L" " + Quoted(shard2));
    EXPECT_EQ(1u, one.exitCode) << Utf8(one.out) << Utf8(one.err);
}

}  // namespace
