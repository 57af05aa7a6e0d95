// RekenBatch as shipped, started as a process under Wine with the test engine:
// every outcome of a case, the reports, the exit codes, accepting outputs,
// case lists, histories and Unicode names.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/com/ComInit.h"
#include "platform/base/Exception.h"
#include "platform/base/Handles.h"
#include "platform/base/Process.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlTree.h"
#include "tests/support/BatchRun.h"
#include "tests/support/FileAliases.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Processes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"
#include "platform/base/Utf8.h"

namespace {

using testsupport::TempFolder;

using testsupport::BatchRun;
using testsupport::ReadShared;
using testsupport::RunBatch;

// Starts RekenBatch as a child process on cases written to temporary folders, and checks its exit
// code, its console text, its report files and the files left beside the cases. An input's
// rekentest attribute tells the test engine how to behave, so a test writes inputs, calls RunBatch
// and compares the case lines or parts of the output. The helpers turn console text, JUnit reports
// and folder contents into plain values. The fixture registers the test engines before each test,
// and tests that read XML in this process hold a ComInit around the document.
std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

using testsupport::Lines;

// The per-case lines: those before the first empty line.
std::vector<std::wstring> CaseLines(const std::wstring& out) {
    std::vector<std::wstring> lines;
    for (const auto& line : Lines(out)) {
        if (line.empty()) break;
        lines.push_back(line);
    }
    return lines;
}

// Failure messages are streamed as narrow text, so the wide output of the process is converted
// first; names with accents or Chinese characters stay readable.
std::string Utf8(const std::wstring& text) { return testsupport::Utf8(text); }

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// An input for the test engine's "kopie" mode and the output it gives.
std::string KopieInput(const std::string& inner, const std::string& attrs = "") {
    // attrs is placed directly behind the mode attribute, so a caller starts it with a blank: an
    // empty inner with " code=\"5\"" gives <a rekentest="kopie" code="5"></a>.
    return "<a rekentest=\"kopie\"" + attrs + ">" + inner + "</a>";
}
// The engine's copy is the input element wrapped in <kopie>. An expected file made with another
// inner text therefore differs at a path that starts with /kopie/a.
std::string KopieOutput(const std::string& inner, const std::string& attrs = "") {
    return "<kopie>" + KopieInput(inner, attrs) + "</kopie>";
}

// Compares the name as written, prefix included. A missing attribute gives "(none)" instead of an
// empty text, so a failing comparison shows whether the attribute was absent or just empty.
std::wstring Attr(const platform::XmlElement& e, const wchar_t* name) {
    for (const auto& a : e.attributes)
        if (a.name == name) return a.value;
    return L"(none)";
}

// A JUnit report's suite: its counts, its time, "name[ kind:message]" a line
// per test case and the times of the cases by name.
struct JUnitSuite {
    // The counts and the time stay texts, exactly as the report writes them. The properties are
    // strung together as "name=value;" in report order, so a test can also check which one follows
    // which.
    std::wstring tests, failures, errors, time, cases, properties;
    // Kept in report order next to the texts; TimeOf takes the first entry with the name it looks
    // for.
    std::vector<std::pair<std::wstring, double>> times;
};

// Goes down from the root to the suites and then to their children, telling them apart by element
// name. With more than one suite the counts and the time are those of the last, while cases, times
// and properties would add up over all of them.
JUnitSuite ReadJUnit(const platform::XmlDocument& report) {
    JUnitSuite out;
    const platform::XmlElement suites = platform::ReadElementTree(report);
    for (const auto& s : suites.content) {
        // Content without an element is a text, such as the line breaks between tags. The pointer
        // is tested first, because the name can be read only where there is an element.
        if (!s.element || s.element->name != L"testsuite") continue;
        const platform::XmlElement& suite = *s.element;
        out.tests = Attr(suite, L"tests");
        out.failures = Attr(suite, L"failures");
        out.errors = Attr(suite, L"errors");
        out.time = Attr(suite, L"time");
        for (const auto& c : suite.content) {
            if (!c.element) continue;
            if (c.element->name == L"properties") {
                for (const auto& p : c.element->content)
                    if (p.element)
                        out.properties += Attr(*p.element, L"name") + L"=" + Attr(*p.element, L"value") + L";";
            }
            if (c.element->name != L"testcase") continue;
            out.cases += Attr(*c.element, L"name");
            out.times.emplace_back(Attr(*c.element, L"name"), _wtof(Attr(*c.element, L"time").c_str()));
            // A passing case has no child elements, so its line is the name alone. A child without
            // a message attribute is added too and reads as "(none)".
            for (const auto& f : c.element->content)
                if (f.element) out.cases += L" " + f.element->name + L":" + Attr(*f.element, L"message");
            out.cases += L"\n";
        }
    }
    return out;
}

// The -1 for a name that is not in the report fails the lower bounds the tests put on a time, so a
// missing case cannot pass as a fast one.
double TimeOf(const JUnitSuite& suite, const std::wstring& name) {
    for (const auto& t : suite.times)
        if (t.first == name) return t.second;
    return -1;
}

// Where a test's JUnit report is copied for the JUnit readers that the test
// script runs afterwards (tests/host/junit-readers.sh), when it asks.
void KeepForOtherReaders(const std::wstring& junit, const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"REKENBATCH_KEEP_JUNIT", folder, MAX_PATH);
    // Zero means that the variable is unset or empty. A result of MAX_PATH or more is the size the
    // buffer should have had, in which case it holds no usable path. Nothing is copied in either
    // case, and the test goes on.
    if (n == 0 || n >= MAX_PATH) return;
    // The last argument FALSE lets the copy replace one that an earlier run left under the same
    // name.
    EXPECT_TRUE(CopyFileW(junit.c_str(), (std::wstring(folder) + L"\\" + name).c_str(), FALSE));
}

class RekenBatchTest : public ::testing::Test {
protected:
    // Runs without --dll find their engine through the registry, so the registration has to be
    // there before RekenBatch starts.
    void SetUp() override { testsupport::RegisterTestEngines(); }
};

// One folder with a case of each outcome (the passing one with a Unicode name).
TEST_F(RekenBatchTest, EveryOutcomeIsReportedTheSameForAnyNumberOfWorkers) {
    TempFolder cases(L"batchcases");
    cases.MakeFolder(L"sub");
    const std::wstring unicodeName = L"a_gr\u00fc\u00dfe_\u20ac_\u4e2d";
    cases.MakeFile(unicodeName + L".xml", KopieInput("<w v=\"1\"/>"));
    cases.MakeFile(unicodeName + L".expected.xml", "<?xml version=\"1.0\"?>\n" + KopieOutput("\n  <w v=\"1\"/>\n"));
    cases.MakeFile(L"sub\\b_anders.xml", KopieInput("<regel b=\"1\"/><regel b=\"2\"/>"));
    cases.MakeFile(L"sub\\b_anders.expected.xml", KopieOutput("<regel b=\"1\"/><regel b=\"3\"/>"));
    cases.MakeFile(L"sub\\c_code.xml", KopieInput("", " code=\"5\""));
    cases.MakeFile(L"sub\\c_code.expected.xml", KopieOutput("", " code=\"5\""));
    cases.MakeFile(L"d_fout.xml", "<a rekentest=\"fout\"/>");
    cases.MakeFile(L"e_crash.xml", "<a rekentest=\"crash\"/>");
    cases.MakeFile(L"f_stop.xml", "<a rekentest=\"stop\"/>");
    cases.MakeFile(L"g_doos.xml", "<a rekentest=\"doos\"/>");
    cases.MakeFile(L"g_slaap.xml", "<a rekentest=\"slaap\"/>");
    cases.MakeFile(L"h_zonder.xml", KopieInput(""));
    const std::wstring junit = cases / L"rapport.junit";

    const BatchRun two =
        RunBatch(L"Dov " + Quoted(cases.Path()) + L" --code 0 --timeout 2 -j 2 --junit " + Quoted(junit));
    EXPECT_EQ(1u, two.exitCode);
    EXPECT_EQ(L"", two.err);
    const std::vector<std::wstring> expectedLines = {
        L"PASS     " + unicodeName + L".xml",
        L"ERROR    d_fout.xml  (Rekenfout in engine (HRESULT 0x80004005",
        L"CRASH    e_crash.xml  (Access violation",  // the rest names addresses
        L"CRASH    f_stop.xml  (engine crashed (exit code 3))",
        L"TIMEOUT  g_doos.xml  (time-out after 2 s)",
        L"TIMEOUT  g_slaap.xml  (time-out after 2 s)",
        L"FAIL     h_zonder.xml  (no expected output)",
        L"FAIL     sub\\b_anders.xml",
        L"FAIL     sub\\c_code.xml  (result code 5, expected 0)",
    };
    const auto lines = CaseLines(two.out);
    ASSERT_EQ(expectedLines.size(), lines.size()) << Utf8(two.out);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(0u, lines[i].find(expectedLines[i])) << i;
    EXPECT_TRUE(Contains(two.out,
                         L"    /kopie/a/regel[2]/@b: expected \"3\", actual \"2\" (off by 1, relative 0.33; no "
                         L"tolerance)\n"))
        << Utf8(two.out);
    EXPECT_TRUE(Contains(two.out, L"\nEngine: DovReken.DovData RekenTest 1.0\n"));
    const auto all = Lines(two.out);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(L"1 passed, 8 failed", all.back());
    EXPECT_EQ(
        L"Passed 1; failed: 1 differ, 1 wrong result code, 1 no expected output; errors: 1 engine error, "
        L"2 crashed, 2 time-out",
        all[all.size() - 2])
        << "the outcomes that occurred";
    EXPECT_TRUE(testsupport::ReadBytes(cases / (unicodeName + L"_out.xml")).size() > 0) << "output beside the input";

    {
        platform::ComInit com;
        platform::XmlDocument report;
        ASSERT_NO_THROW(report.LoadFromFile(junit)) << "well-formed";
        KeepForOtherReaders(junit, L"outcomes.junit");
        const JUnitSuite suite = ReadJUnit(report);
        EXPECT_EQ(L"9", suite.tests);
        EXPECT_EQ(L"3", suite.failures);
        EXPECT_EQ(L"5", suite.errors);
        EXPECT_EQ(L"engine.progid=DovReken.DovData;engine.version=RekenTest 1.0;decimal.separator=.;bitness=" +
                      std::to_wstring(sizeof(void*) * 8) + L";",
                  suite.properties);
        // A case that ran into its time-out took until then; the run took at least as long.
        EXPECT_GE(TimeOf(suite, L"g_slaap.xml"), 1.9);
        EXPECT_LT(TimeOf(suite, L"g_slaap.xml"), 30.0);
        EXPECT_GE(TimeOf(suite, L"g_doos.xml"), 1.9);
        EXPECT_GE(_wtof(suite.time.c_str()), 1.9);
        const std::wstring& listed = suite.cases;
        EXPECT_TRUE(Contains(listed, unicodeName + L".xml\n"));
        EXPECT_TRUE(Contains(listed, L"d_fout.xml error:Rekenfout in engine (HRESULT 0x80004005"));
        EXPECT_TRUE(Contains(listed, L"f_stop.xml error:engine crashed (exit code 3)\n"));
        EXPECT_TRUE(Contains(listed, L"g_slaap.xml error:time-out after 2 s\n"));
        EXPECT_TRUE(Contains(listed, L"h_zonder.xml failure:no expected output\n"));
        EXPECT_TRUE(Contains(listed, L"sub\\b_anders.xml failure:1 difference\n"));
        EXPECT_TRUE(Contains(listed, L"sub\\c_code.xml failure:result code 5, expected 0\n"));
    }

    const BatchRun one = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --code 0 --timeout 2 -j 1");
    EXPECT_EQ(1u, one.exitCode);
    // Fault addresses may differ between processes; everything else is the same.
    auto withoutAddresses = [](std::wstring text) {
        for (size_t at = text.find(L"at address "); at != std::wstring::npos; at = text.find(L"at address ", at + 1))
            text.erase(at + 11, text.find(L' ', at + 11) - (at + 11));
        return text;
    };
    EXPECT_EQ(withoutAddresses(two.out), withoutAddresses(one.out));
}

TEST_F(RekenBatchTest, AcceptWritesExpectedOutputsThatThenPass) {
    TempFolder cases(L"batchaccept");
    cases.MakeFile(L"gelijk.xml", KopieInput("<w/>"));
    cases.MakeFile(L"gelijk.expected.xml", KopieOutput("<w/>"));
    cases.MakeFile(L"nieuw.xml", KopieInput("<n/>"));
    cases.MakeFile(L"oud.xml", KopieInput("<o v=\"2\"/>"));
    cases.MakeFile(L"oud.expected.xml", KopieOutput("<o v=\"1\"/>"));
    // Read before the run, because an accepting run must leave an expected file alone when the
    // output compares equal to it. The bytes are compared afterwards, not just the meaning.
    const std::string gelijk = testsupport::ReadBytes(cases / L"gelijk.expected.xml");

    // An accepting run ends with 0 although one case had no expected output and another had a
    // different one. Creating and changing an expected file settles the case.
    const BatchRun accept = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --accept -j 2");
    EXPECT_EQ(0u, accept.exitCode) << Utf8(accept.out);
    EXPECT_EQ((std::vector<std::wstring>{L"PASS     gelijk.xml", L"CREATED  nieuw.xml", L"CHANGED  oud.xml"}),
              CaseLines(accept.out));
    EXPECT_TRUE(Contains(accept.out, L"Expected outputs written:\n  created  " + (cases / L"nieuw.expected.xml") +
                                         L"\n  changed  " + (cases / L"oud.expected.xml") + L"\n"));
    EXPECT_EQ(gelijk, testsupport::ReadBytes(cases / L"gelijk.expected.xml")) << "an equal one is left alone";
    // The accepted file must equal the saved output byte for byte, so it cannot have been written
    // out again in another layout.
    EXPECT_EQ(testsupport::ReadBytes(cases / L"oud_out.xml"), testsupport::ReadBytes(cases / L"oud.expected.xml"));
    EXPECT_EQ(testsupport::ReadBytes(cases / L"nieuw_out.xml"), testsupport::ReadBytes(cases / L"nieuw.expected.xml"));

    // An ordinary run over the same folder proves that what was accepted is also what the
    // comparison takes as right.
    const BatchRun again = RunBatch(L"Dov " + Quoted(cases.Path()) + L" -j 1");
    EXPECT_EQ(0u, again.exitCode);
    EXPECT_EQ(L"3 passed, 0 failed", Lines(again.out).back());
}

TEST_F(RekenBatchTest, CaseListRunsExactlyItsCasesWithTheirCodes) {
    TempFolder root(L"batchlist");
    root.MakeFolder(L"in");
    root.MakeFolder(L"verwacht");
    root.MakeFolder(L"lijst");
    root.MakeFile(L"in\\een.xml", KopieInput("<e/>"));
    root.MakeFile(L"in\\twee.xml", KopieInput("", " code=\"7\""));
    root.MakeFile(L"in\\drie.xml", KopieInput("", " code=\"7\""));
    // It would end in an engine error. The run having three case lines shows that a list takes its
    // own lines and does not search the folders they point into.
    root.MakeFile(L"in\\niet.xml", "<a rekentest=\"fout\"/>");  // not listed
    root.MakeFile(L"verwacht\\een.xml", KopieOutput("<e/>"));
    root.MakeFile(L"verwacht\\twee.xml", KopieOutput("", " code=\"7\""));
    root.MakeFile(L"verwacht\\drie.xml", KopieOutput("", " code=\"7\""));
    // The columns are separated by tabs, and paths are relative to the folder of the list. The
    // heading with # and the empty line are no cases. The empty code column of een.xml leaves the
    // default, 0.
    root.MakeFile(L"lijst\\cases.tsv",
                  "# input\thist1\thist2\texpected\tcode\r\n"
                  "..\\in\\een.xml\t\t\t..\\verwacht\\een.xml\t\r\n"
                  "\r\n"
                  "..\\in\\twee.xml\t\t\t..\\verwacht\\twee.xml\t7\r\n"
                  "..\\in\\drie.xml\t\t\t..\\verwacht\\drie.xml\t6\r\n");
    const BatchRun run = RunBatch(L"Dov " + Quoted(root / L"lijst\\cases.tsv") + L" -j 2");
    EXPECT_EQ(1u, run.exitCode);
    // drie.xml fails although its XML is right, since the engine gives 7 and the list states 6.
    // The lines come sorted by path, not in the order of the list, which has een.xml first.
    EXPECT_EQ((std::vector<std::wstring>{L"FAIL     ..\\in\\drie.xml  (result code 7, expected 6)",
                                         L"PASS     ..\\in\\een.xml", L"PASS     ..\\in\\twee.xml"}),
              CaseLines(run.out));
    EXPECT_EQ(L"2 passed, 1 failed", Lines(run.out).back());
}

TEST_F(RekenBatchTest, QelCasesGetTheirHistoriesAndOutputsMayGoElsewhere) {
    TempFolder root(L"batchqel");
    root.MakeFolder(L"cases");
    root.MakeFolder(L"cases\\deel");
    root.MakeFile(L"cases\\deel\\beide.xml", KopieInput("<i/>"));
    root.MakeFile(L"cases\\deel\\beide.hist1.xml", "<h1/>");
    root.MakeFile(L"cases\\deel\\beide.hist2.xml", "<h2/>");
    // For Qel the copy mode also returns both histories, in <hist1> and <hist2>. A history that is
    // passed in the wrong place or forgotten therefore shows up as a difference.
    root.MakeFile(L"cases\\deel\\beide.expected.xml",
                  "<kopie>" + KopieInput("<i/>") + "<hist1><h1/></hist1><hist2><h2/></hist2></kopie>");
    // History 1 is missing: the engine gets an empty text for it.
    root.MakeFile(L"cases\\half.xml", KopieInput("<i/>"));
    root.MakeFile(L"cases\\half.hist2.xml", "<h2/>");
    root.MakeFile(L"cases\\half.expected.xml",
                  "<kopie>" + KopieInput("<i/>") + "<hist1></hist1><hist2><h2/></hist2></kopie>");
    // Without an option for it, RekenBatch finds the histories by name beside each input:
    // deel\beide.xml has both, half.xml the second alone.
    const BatchRun run = RunBatch(L"Qel " + Quoted(root / L"cases") + L" --out " + Quoted(root / L"uit"));
    EXPECT_EQ(0u, run.exitCode) << Utf8(run.out);
    EXPECT_EQ((std::vector<std::wstring>{L"PASS     deel\\beide.xml", L"PASS     half.xml"}), CaseLines(run.out));
    // The path below the searched folder is repeated under --out, deel\beide.xml giving
    // uit\deel\beide_out.xml. Inputs with the same name in two folders thus keep outputs of their
    // own.
    EXPECT_FALSE(testsupport::ReadBytes(root / L"uit\\deel\\beide_out.xml").empty());
    EXPECT_FALSE(testsupport::ReadBytes(root / L"uit\\half_out.xml").empty());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((root / L"cases\\half_out.xml").c_str()))
        << "nothing beside the inputs";
}

TEST_F(RekenBatchTest, EngineThatCannotBeCreatedEndsTheRunWithCode2) {
    TempFolder cases(L"batchnoengine");
    cases.MakeFile(L"een.xml", KopieInput(""));
    // Has to be in place before the process starts and to stay until it has ended, for it is the
    // worker that tries to create the engine.
    testsupport::NoEngineScope noEngine;
    const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()));
    EXPECT_EQ(2u, run.exitCode) << Utf8(run.out);
    // The message has to be the first thing on the error output. The ordinary output stays empty,
    // so no case line was printed before the engine was found to be missing.
    EXPECT_EQ(0u, run.err.find(L"Kan DovReken.dll niet laden: ")) << Utf8(run.err);
    // The fixed words with a line end behind them would be exactly as long as the text compared
    // with. A longer message proves that something follows the colon.
    EXPECT_GT(run.err.size(), std::wstring(L"Kan DovReken.dll niet laden: \n").size()) << "with COM's reason";
    EXPECT_EQ(L"", run.out);
}

TEST_F(RekenBatchTest, UsageErrorsAndInformation) {
    TempFolder empty(L"batchempty");
    struct Row {
        std::wstring args;
        DWORD exitCode;
        std::wstring outStart;
        std::wstring errPart;
    };
    const std::vector<Row> rows = {
        {L"", 2, L"", L"Name the engine"},
        {L"Dov", 2, L"", L"Name at least one folder"},
        {L"Abc " + Quoted(empty.Path()), 2, L"", L"Unknown engine \"Abc\""},
        {L"Dov " + Quoted(empty.Path()), 2, L"", L"No cases found"},
        {L"Dov " + Quoted(empty / L"weg"), 2, L"", L"No such file or folder"},
        {L"Dov " + Quoted(empty.Path()) + L" --jobs 0", 2, L"", L"--jobs needs at least 1"},
        {L"Dov " + Quoted(empty.Path()) + L" --wat", 2, L"", L"Unknown option --wat"},
        {L"Dov " + Quoted(empty.Path()) + L" --shard 3/2", 2, L"", L"--shard needs K/N with 1 <= K <= N"},
        {L"Dov " + Quoted(empty.Path()) + L" --shard 2", 2, L"", L"--shard needs K/N"},
        {L"Dov " + Quoted(empty.Path()) + L" --bits 16", 2, L"", L"--bits needs 32 or 64, not \"16\""},
        {L"Dov " + Quoted(empty.Path()) + L" --dll e.dll --bits 32", 2, L"",
         L"--bits chooses the registry view of a registered engine"},
        {L"--help", 0, L"Usage: RekenBatch <Qel|Dov|Zep>", L""},
        {L"--version", 0, L"RekenBatch ", L""},
    };
    for (const Row& row : rows) {
        const BatchRun run = RunBatch(row.args);
        const std::string shown(row.args.begin(), row.args.end());
        EXPECT_EQ(row.exitCode, run.exitCode) << shown;
        EXPECT_EQ(0u, run.out.find(row.outStart)) << shown;
        if (!row.errPart.empty()) {
            EXPECT_TRUE(Contains(run.err, row.errPart)) << shown;
        }
    }
    const BatchRun help = RunBatch(L"--help");
    for (const wchar_t* part : {L"Exit codes:", L"--jobs", L"--timeout", L"--junit", L"--html", L"--accept", L"--out",
                                L"--code", L"--tolerance", L".expected.xml", L".hist1.xml", L"*.tsv"})
        EXPECT_TRUE(Contains(help.out, part)) << std::string(part, part + wcslen(part));
    // Examples first, every line within 80 columns.
    const auto lines = Lines(help.out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(L"Examples:", lines[3]);
    for (const std::wstring& line : lines) EXPECT_LE(line.size(), 80u) << Utf8(line);
    EXPECT_TRUE(Contains(help.out, L"--max-slowdown R     with --against or --baseline:")) << Utf8(help.out);
}

// Only a command line that cannot be one points to the usage; a run refused
// for what it found (files, cases, an engine) says what and where.
TEST_F(RekenBatchTest, RefusalsPointToTheUsageOnlyForUsageErrors) {
    TempFolder empty(L"batchweiger leeg");
    TempFolder cases(L"batchweiger");
    cases.MakeFile(L"een.xml", KopieInput("<e/>"));
    TempFolder other(L"batchweiger elders");
    TempFolder twin(L"batchweiger tweeling");
    twin.MakeFile(L"een.xml", KopieInput("<e/>"));
    const std::wstring releaseB = other / L"RekenTest-B.dll";
    ASSERT_TRUE(CopyFileW((testsupport::ExeFolder() + L"RekenTest.dll").c_str(), releaseB.c_str(), FALSE));
    const std::string head = "{\"times\":\"RekenBatch times 1\",\"engine\":\"";
    const std::string tail =
        " RekenTest 1.0 (registered)\",\"machine\":\"PC\",\"bitness\":64,\"repeats\":5,\"start\":\"\"}\n";
    const std::wstring qel =
        other.MakeFile(L"qel.jsonl", head + "QelReken.QelData" + tail + "{\"case\":\"een.xml\",\"us\":[1,2,3,4,5]}\n");
    const std::wstring onlyHead = other.MakeFile(L"kop.jsonl", head + "DovReken.DovData" + tail);
    const std::wstring noCalls =
        other.MakeFile(L"leeg.jsonl", head + "DovReken.DovData" + tail + "{\"case\":\"een.xml\",\"us\":[]}\n");
    const std::wstring elsewhere = other.MakeFile(
        L"ander.jsonl", head + "DovReken.DovData" + tail + "{\"case\":\"sub\\\\twee.xml\",\"us\":[1,2,3,4,5]}\n");
    const std::wstring dov = L"Dov " + Quoted(cases.Path());
    const std::wstring gate =
        L" --against " + Quoted(releaseB) + L" --out " + Quoted(other / L"uit") + L" --max-slowdown 1.2";
    const struct {
        std::wstring args;
        std::wstring errPart;
        bool usage;
    } rows[] = {
        {L"Dov " + Quoted(empty.Path()) + L" --jbos 3", L"Unknown option --jbos; did you mean --jobs?", true},
        {L"Dov " + Quoted(empty.Path()) + L" --tolerence 0", L"Unknown option --tolerence; did you mean --tolerance?",
         true},
        {L"Dov " + Quoted(empty.Path()) + L" --wat", L"Unknown option --wat\n", true},
        {L"Dov " + Quoted(empty.Path()) + L" --accept=ja", L"--accept takes no value, not \"ja\"", true},
        {L"Dov " + Quoted(empty.Path()) + L" --jobs=0", L"--jobs needs at least 1", true},
        // An empty value (a script's unset variable) is no file: nothing would be written or read.
        {dov + L" --save-times=", L"--save-times needs a value, not an empty text", true},
        {dov + L" --junit \"\"", L"--junit needs a value, not an empty text", true},
        {dov + L" --baseline=", L"--baseline needs a value, not an empty text", true},
        {L"Dov " + Quoted(empty.Path()) + L" --jobs=2 --timeout=5", L"No cases found", false},
        {dov + L" --filter=nix", L"No case matches the filter", false},
        {dov + gate + L" --repeat 3",
         L"--max-slowdown needs --repeat 5 or more: with 3 calls a case on each side no case can be significantly "
         L"slower (the test's smallest chance is 0.05, not under 0.01)",
         true},
        {dov + gate + L" --repeat 4", L"the test's smallest chance is 0.0143", true},
        {dov + L" --dll " + Quoted(other / L"weg.dll"), L"The engine (" + (other / L"weg.dll") + L"): ", false},
        {dov + L" --save-times " + Quoted(other / L"weg\\tijden.jsonl"),
         L"--save-times " + (other / L"weg\\tijden.jsonl") + L": the folder " + (other / L"weg") + L" does not exist",
         false},
        {dov + L" --save-times " + Quoted(cases / L"neu.xml"),
         L"--save-times " + (cases / L"neu.xml") + L" would be taken for a case by a run over " + cases.Path(), false},
        // A rerun's few cases would replace the times kept of every case.
        {dov + L" --out " + Quoted(other / L"uit") + L" --rerun-failed --save-times " + Quoted(other / L"t.jsonl"),
         L"--save-times keeps the times of every selected case: --rerun-failed runs only those", true},
        // The times file keeps a case by its name: two een.xml would share one's times.
        {dov + L" " + Quoted(twin.Path()) + L" --save-times " + Quoted(other / L"t.jsonl"),
         L"--save-times " + (other / L"t.jsonl") + L": two selected cases are named een.xml (", false},
        {dov + L" --baseline " + Quoted(qel),
         L"The baseline " + qel +
             L" holds the times of QelReken.QelData RekenTest 1.0 (registered); this run's engine is DovReken.DovData",
         false},
        {dov + L" --baseline " + Quoted(onlyHead), L"holds times of none of the 1 selected case (it holds 0 cases)",
         false},
        {dov + L" --baseline " + Quoted(noCalls), L"holds times of none of the 1 selected case (it holds 0 cases)",
         false},
        {dov + L" --baseline " + Quoted(elsewhere),
         L"holds times of none of the 1 selected case (it holds 1 case: sub\\twee.xml)", false},
        {dov + L" --dll " + Quoted(releaseB) + L" --repeat 3 --baseline " + Quoted(onlyHead) + L" --max-slowdown 1.2",
         L"--max-slowdown needs --repeat 5 or more: with 5 calls a case on A and 3 on B", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.args));
        const BatchRun run = RunBatch(row.args);
        EXPECT_EQ(2u, run.exitCode) << Utf8(run.out);
        EXPECT_TRUE(Contains(run.err, L"RekenBatch: ")) << Utf8(run.err);
        EXPECT_TRUE(Contains(run.err, row.errPart)) << Utf8(run.err);
        EXPECT_EQ(row.usage, Contains(run.err, L"\nRekenBatch --help shows the usage.\n")) << Utf8(run.err);
        EXPECT_EQ(L"", run.out);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"een.xml"}), cases.Files()) << "nothing written";
}

// --bits takes the registered engine as a process of that bitness finds it:
// here it is registered for this bitness only, so the other is refused before
// anything runs, naming the view.
TEST_F(RekenBatchTest, BitsChoosesTheRegisteredEnginesView) {
    TempFolder cases(L"batchbits");
    cases.MakeFile(L"een.xml", KopieInput("<e/>"));
    cases.MakeFile(L"een.expected.xml", KopieOutput("<e/>"));
    const std::wstring own = std::to_wstring(sizeof(void*) * 8), other = sizeof(void*) == 8 ? L"32" : L"64";
    // The unused column of a row is empty. An empty text is contained in any other, so it checks
    // nothing there.
    const struct {
        std::wstring bits;
        DWORD exitCode;
        std::wstring out, err;
    } rows[] = {
        {L"", 0, L"\nBitness: " + own + L"-bit\n", L""},
        {L" --bits " + own, 0, L"\nBitness: " + own + L"-bit\n", L""},
        {L" --bits " + other, 2, L"",
         L"DovReken.DovData is not registered for " + other + L"-bit processes (--bits " + other + L")"},
    };
    // Each row adds its option to the same command line over the same passing case, so a different
    // exit code can come from --bits alone.
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.bits));
        const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + row.bits);
        EXPECT_EQ(row.exitCode, run.exitCode) << Utf8(run.err);
        EXPECT_TRUE(Contains(run.out, row.out)) << Utf8(run.out);
        EXPECT_TRUE(Contains(run.err, row.err)) << Utf8(run.err);
    }
}

// Every line of a case list is a case: lines that would write one output are
// refused before anything runs, naming both; one input that two arguments
// reach is one case.
TEST_F(RekenBatchTest, ListLinesThatWouldWriteOneOutputAreRefusedNamingBoth) {
    TempFolder root(L"batchdouble");
    root.MakeFile(L"in.xml", KopieInput("<e/>"));
    root.MakeFile(L"in.expected.xml", KopieOutput("<e/>"));
    root.MakeFile(L"ander.expected.xml", KopieOutput("<x/>"));
    root.MakeFile(L"h.hist1.xml", "<h1/>");  // named as companions: no inputs of their own
    root.MakeFile(L"h.hist2.xml", "<h2/>");
    // An output is named after its input alone, in.xml giving in_out.xml. Two lines with the same
    // input therefore collide whatever their history, expected and code columns say.
    const struct {
        const char* why;
        const wchar_t* engine;
        std::string list;
    } rows[] = {
        {"other histories", L"Qel", "in.xml\th.hist1.xml\t\t\t\r\nin.xml\th.hist2.xml\t\t\t\r\n"},
        {"other expected files", L"Dov",
         "in.xml\t\t\tin.expected.xml\r\n# comment\r\nin.xml\t\t\tander.expected.xml\r\n"},
        {"other codes", L"Dov", "in.xml\t\t\t\t0\r\nin.xml\t\t\t\t3\r\n"},
        {"the same line twice", L"Dov", "in.xml\r\nin.xml\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        root.MakeFile(L"lijst.tsv", row.list);
        const BatchRun run = RunBatch(std::wstring(row.engine) + L" " + Quoted(root / L"lijst.tsv"));
        EXPECT_EQ(2u, run.exitCode) << Utf8(run.out);
        EXPECT_EQ(L"", run.out);
        const int second = row.list.find("# comment") != std::string::npos ? 3 : 2;
        EXPECT_TRUE(Contains(run.err, L"Two cases would write the same output " + (root / L"in_out.xml") + L": " +
                                          (root / L"lijst.tsv") + L", line 1 and " + (root / L"lijst.tsv") +
                                          L", line " + std::to_wstring(second)))
            << Utf8(run.err);
        // The refusal has to come before the engine is called. An output beside the input would
        // show that the first of the two cases had already run.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((root / L"in_out.xml").c_str())) << "nothing ran";
    }
    // The folder search and the file argument both reach in.xml, which is counted once. The
    // history and expected files lie in the same folder and give no cases of their own.
    const BatchRun twice = RunBatch(L"Dov " + Quoted(root.Path()) + L" " + Quoted(root / L"in.xml"));
    EXPECT_EQ(0u, twice.exitCode) << Utf8(twice.out) << Utf8(twice.err);
    EXPECT_EQ(L"1 passed, 0 failed", Lines(twice.out).back());
}

// Every file and folder under `folder` with its bytes (a folder's: "<folder>").
std::map<std::wstring, std::string> FilesUnder(const std::wstring& folder) {
    std::map<std::wstring, std::string> files;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    // A folder that cannot be listed gives an empty map, the same as an empty one.
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        const std::wstring name = data.cFileName, path = folder + L"\\" + name;
        // These two entries stand for the folder itself and its parent. Following them would make
        // the recursion go round without end.
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            files[path] = "<folder>";
            // The inner keys are full paths already, so they can be added without a prefix and
            // cannot clash with the keys of this level.
            for (auto& inner : FilesUnder(path)) files.insert(inner);
        } else {
            files[path] = testsupport::ReadBytes(path);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return files;
}

// No file a run writes may be a file it reads or the user keeps, nor two of
// them one file: such a run is refused before anything runs, naming both
// holders, and leaves every file as it was. Files compare as the files they
// name (letter case and ".." aside here; every other name of a file in
// EveryNameOfAFileIsThatFile). Expected and code files count as written with --accept.
TEST_F(RekenBatchTest, WrittenFilesThatWouldReplaceKeptFilesAreRefusedNamingBoth) {
    TempFolder root(L"batchkept");
    root.MakeFile(L"c.xml", KopieInput("<c/>"));
    root.MakeFile(L"c.expected.xml", KopieOutput("<c/>"));
    root.MakeFile(L"d.xml", KopieInput("<d/>"));
    root.MakeFile(L"h.hist1.xml", "<h1/>");
    root.MakeFile(L"verwacht.xml", KopieOutput("<c/>"));
    root.MakeFile(L"k.xml", KopieInput("<k/>"));
    root.MakeFile(L"k.expected-code", "3");
    root.MakeFolder(L"raw");
    root.MakeFile(L"raw\\x.xml", KopieInput("<x/>"));
    root.MakeFile(L"raw\\x_out.raw.txt", KopieInput("<x/>"));  // kept by the user, and listed as an input
    root.MakeFile(L"y.xml", KopieInput("<y/>"));
    root.MakeFolder(L"spiegel");
    root.MakeFile(L"spiegel\\y_out.xml", KopieInput("<y/>"));
    root.MakeFile(L"RekenBatch.failed.txt.lock", KopieOutput("<c/>"));  // the lock would truncate and delete it
    const std::wstring list = root / L"lijst.tsv";
    auto line = [&list](int n) { return list + L", line " + std::to_wstring(n); };
    const struct {
        const char* why;
        const wchar_t* engine;
        std::string list;
        std::wstring options, error;
    } rows[] = {
        {"expected file is its own input", L"Dov", "c.xml\t\t\tc.xml\r\n", L" --accept",
         L"The expected output of " + line(1) + L" would replace its own input: " + (root / L"c.xml")},
        {"the same, spelled otherwise", L"Dov", "c.xml\t\t\t.\\C.XML\r\n", L" --accept",
         L"The expected output of " + line(1) + L" would replace its own input: " + (root / L"C.XML")},
        {"expected file is another line's input", L"Dov", "c.xml\r\nd.xml\t\t\tc.xml\r\n", L" --accept",
         L"The expected output of " + line(2) + L" would replace the input of " + line(1) + L": " + (root / L"c.xml")},
        {"expected file is another line's history", L"Qel", "c.xml\th.hist1.xml\r\nd.xml\t\t\th.hist1.xml\r\n",
         L" --accept",
         L"The expected output of " + line(2) + L" would replace history 1 of " + line(1) + L": " +
             (root / L"h.hist1.xml")},
        {"two lines with one expected file", L"Dov", "c.xml\t\t\tverwacht.xml\r\nd.xml\t\t\tverwacht.xml\r\n",
         L" --accept",
         L"The expected output of " + line(1) + L" would replace the expected output of " + line(2) + L": " +
             (root / L"verwacht.xml")},
        {"expected file is the case list", L"Dov", "c.xml\t\t\tlijst.tsv\r\n", L" --accept",
         L"The expected output of " + line(1) + L" would replace the case list: " + list},
        {"code file is another line's input", L"Dov", "k.xml\r\nk.expected-code\r\n", L" --accept",
         L"The code file of " + line(1) + L" would replace the input of " + line(2) + L": " +
             (root / L"k.expected-code")},
        {"output is another line's expected file", L"Dov", "c.xml\r\nd.xml\t\t\tc_out.xml\r\n", L"",
         L"The output of " + line(1) + L" would replace the expected output of " + line(2) + L": " +
             (root / L"c_out.xml")},
        {"raw text is another line's input", L"Dov", "raw\\x.xml\r\nraw\\x_out.raw.txt\r\n", L"",
         L"The raw-text file of " + line(1) + L" would replace the input of " + line(2) + L": " +
             (root / L"raw\\x_out.raw.txt")},
        {"--out mirrors an output onto an input", L"Dov", "y.xml\r\nspiegel\\y_out.xml\r\n",
         L" --out " + Quoted(root / L"spiegel"),
         L"The output of " + line(1) + L" would replace the input of " + line(2) + L": " +
             (root / L"spiegel\\y_out.xml")},
        {"--junit onto an input", L"Dov", "c.xml\r\n", L" --junit " + Quoted(root / L"c.xml"),
         L"The --junit report would replace the input of " + line(1) + L": " + (root / L"c.xml")},
        {"--junit onto the main stream of an input", L"Dov", "c.xml\r\n", L" --junit " + Quoted(root / L"c.xml::$DATA"),
         L"The --junit report names a stream of a file (a \":\" in its name): " + (root / L"c.xml::$DATA")},
        {"--html onto an expected file", L"Dov", "c.xml\r\n", L" --html " + Quoted(root / L"C.EXPECTED.XML"),
         L"The --html report would replace the expected output of " + line(1) + L": " + (root / L"C.EXPECTED.XML")},
        {"the rerun list onto a history", L"Qel", "c.xml\tRekenBatch.failed.txt\r\n",
         L" --junit " + Quoted(root / L"r.junit"),
         L"The list of failed cases (--rerun-failed) would replace history 1 of " + line(1) + L": " +
             (root / L"RekenBatch.failed.txt")},
        {"the rerun list's lock onto an expected file", L"Dov", "c.xml\t\t\tRekenBatch.failed.txt.lock\r\n",
         L" --out " + Quoted(root.Path()),
         L"The lock of the list of failed cases would replace the expected output of " + line(1) + L": " +
             (root / L"RekenBatch.failed.txt.lock")},
        {"--junit and --html one file", L"Dov", "c.xml\r\n",
         L" --junit " + Quoted(root / L"r.xml") + L" --html " + Quoted(root / L"raw\\..\\R.XML"),
         L"The --junit report and the --html report would be one file: " + (root / L"raw\\..\\R.XML")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        root.MakeFile(L"lijst.tsv", row.list);
        const auto before = FilesUnder(root.Path());
        const BatchRun run = RunBatch(std::wstring(row.engine) + L" " + Quoted(list) + row.options);
        EXPECT_EQ(2u, run.exitCode) << Utf8(run.out);
        EXPECT_EQ(L"", run.out);
        EXPECT_TRUE(Contains(run.err, row.error)) << Utf8(run.err);
        EXPECT_TRUE(before == FilesUnder(root.Path())) << "nothing written";
    }

    // Without --accept expected files are only read: one that names the input is compared, not written.
    root.MakeFile(L"lijst.tsv", "c.xml\t\t\tc.xml\r\n");
    const BatchRun read = RunBatch(L"Dov " + Quoted(list));
    EXPECT_EQ(1u, read.exitCode) << Utf8(read.err);
    const auto lines = CaseLines(read.out);
    ASSERT_EQ(1u, lines.size()) << Utf8(read.out);
    EXPECT_EQ(0u, lines[0].find(L"FAIL     c.xml")) << Utf8(read.out);
    EXPECT_EQ(KopieInput("<c/>"), testsupport::ReadBytes(root / L"c.xml"));
}

// Every other name the system gives one file is that file: --junit through
// each name of a case's expected file, --results through each name of the
// --dll engine are refused; one folder named twice runs each case once; a
// case's input that is a link to a file the run writes is that file.
TEST_F(RekenBatchTest, EveryNameOfAFileIsThatFile) {
    TempFolder root(L"batchalias");
    const std::wstring cases = root.MakeFolder(L"Long case folder");
    root.MakeFile(L"Long case folder\\een.xml", KopieInput("<e/>"));
    const std::wstring expected = root.MakeFile(L"Long case folder\\een.expected.xml", KopieOutput("<e/>"));
    root.MakeFile(L"Long case folder\\twee.xml", KopieInput("<t/>"));
    root.MakeFile(L"Long case folder\\twee.expected.xml", KopieOutput("<t/>"));
    const std::wstring engines = root.MakeFolder(L"Engine folder");
    const std::wstring dll = engines + L"\\RekenTest.dll";
    ASSERT_TRUE(CopyFileW((testsupport::ExeFolder() + L"RekenTest.dll").c_str(), dll.c_str(), FALSE));
    // The link lies outside the root, so that no walk through the root meets it.
    TempFolder links(L"batchalias link");
    const testsupport::FolderLink link(links / L"root", root.Path());
    const std::wstring otherDrive = testsupport::OtherDrivePath(root.Path());
    auto below = [&root](const std::wstring& path) { return path.substr(root.Path().size()); };
    const struct {
        const char* why;
        std::function<std::wstring(const std::wstring&)> alias;  // empty result: none here
        const char* none;
    } rows[] = {
        {"8.3 short name", [](const std::wstring& p) { return testsupport::ShortPath(p); },
         "the volume gives no short names"},
        {"\\\\?\\", [](const std::wstring& p) { return L"\\\\?\\" + p; }, ""},
        {"\\\\.\\", [](const std::wstring& p) { return L"\\\\.\\" + p; }, ""},
        {"another drive (Z:)",
         [&](const std::wstring& p) { return otherDrive.empty() ? otherDrive : otherDrive + below(p); },
         "not under Wine"},
        {"a symbolic link to a folder above",
         [&](const std::wstring& p) { return link.Made() ? links / L"root" + below(p) : std::wstring(); },
         "no symbolic link could be made here"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        if (row.alias(cases).empty()) {
            std::printf("[  NOTE    ] no row \"%s\": %s\n", row.why, row.none);
            continue;
        }
        const auto before = FilesUnder(root.Path());
        const std::wstring junit = row.alias(expected);
        const BatchRun overExpected = RunBatch(L"Dov " + Quoted(cases) + L" --junit " + Quoted(junit));
        EXPECT_EQ(2u, overExpected.exitCode) << Utf8(overExpected.out);
        EXPECT_TRUE(Contains(overExpected.err, L"The --junit report would replace the expected output of " + cases +
                                                   L"\\een.xml: " + junit))
            << Utf8(overExpected.err);
        const std::wstring results = row.alias(dll);
        const BatchRun overDll =
            RunBatch(L"Dov " + Quoted(cases) + L" --dll " + Quoted(dll) + L" --results " + Quoted(results));
        EXPECT_EQ(2u, overDll.exitCode) << Utf8(overDll.out);
        EXPECT_TRUE(Contains(overDll.err, L"The --results file would replace the --dll engine: " + results))
            << Utf8(overDll.err);
        EXPECT_TRUE(before == FilesUnder(root.Path())) << "nothing written";

        const BatchRun twice = RunBatch(L"Dov " + Quoted(cases) + L" " + Quoted(row.alias(cases)));
        EXPECT_EQ(0u, twice.exitCode) << Utf8(twice.out) << Utf8(twice.err);
        EXPECT_EQ(2u, CaseLines(twice.out).size()) << Utf8(twice.out);
        EXPECT_EQ(L"2 passed, 0 failed", Lines(twice.out).back());
    }

    // A case's own file that is a link to a file the run writes: the report
    // would replace the input's content (and the earlier one is removed first).
    TempFolder linked(L"batchalias linked");
    const std::wstring inputs = linked.MakeFolder(L"cases");
    linked.MakeFile(L"cases\\a.xml", KopieInput("<a/>"));
    const std::wstring report = linked.MakeFile(L"report.xml", KopieInput("<r/>"));
    const std::wstring output = linked.MakeFile(L"cases\\a_out.xml", KopieInput("<o/>"));
    const std::wstring linkName = inputs + L"\\link.xml";
    const struct {
        const char* why;
        std::wstring target, options, message;
    } linkRows[] = {
        {"an input linked to the --junit report", report, L" --junit " + Quoted(report),
         L"The --junit report would replace the input of " + linkName + L": " + report},
        {"an input linked to another case's output", output, L"",
         L"The output of " + inputs + L"\\a.xml would replace the input of " + linkName + L": " + output},
    };
    for (const auto& row : linkRows) {
        SCOPED_TRACE(row.why);
        const testsupport::FolderLink link(linkName, row.target, false);
        if (!link.Made()) {
            std::printf("[  NOTE    ] no row \"%s\": no symbolic link could be made here\n", row.why);
            continue;
        }
        const auto before = FilesUnder(linked.Path());
        const BatchRun run = RunBatch(L"Dov " + Quoted(inputs) + row.options);
        EXPECT_EQ(2u, run.exitCode) << Utf8(run.out);
        EXPECT_TRUE(Contains(run.err, row.message)) << Utf8(run.err);
        EXPECT_TRUE(before == FilesUnder(linked.Path())) << "nothing written";
    }
}

// --merge writes its reports over no shard's results file, no file of the
// cases the results name, no case list or baseline the shards read, and not
// both onto one file, by any of its names.
TEST_F(RekenBatchTest, MergeReportsReplaceNoFileTheMergeReads) {
    TempFolder cases(L"batchmergealias");
    for (const wchar_t* name : {L"a", L"b"}) {
        cases.MakeFile(std::wstring(name) + L".xml", KopieInput("<r/>"));
        cases.MakeFile(std::wstring(name) + L".expected.xml", KopieOutput("<r/>"));
    }
    TempFolder listed(L"batchmergealias lijst");
    listed.MakeFile(L"c.xml", KopieInput("<r/>"));
    listed.MakeFile(L"c.expected.xml", KopieOutput("<r/>"));
    listed.MakeFile(L"lijst.tsv", "c.xml\r\n");
    TempFolder out(L"batchmergealias uit");
    const std::wstring run =
        L"Dov " + Quoted(cases.Path()) + L" " + Quoted(listed / L"lijst.tsv") + L" --out " + Quoted(out.Path());
    // The shards compare with kept times: the merge reads none, but their runs read the file.
    TempFolder kept(L"batchmergealias tijden");
    const std::wstring times = kept / L"tijden.jsonl";
    ASSERT_EQ(0u, RunBatch(run + L" --save-times " + Quoted(times)).exitCode);
    std::wstring shards;
    for (const wchar_t* n : {L"1", L"2"}) {
        const std::wstring results = out / (std::wstring(n) + L".jsonl");
        const BatchRun r =
            RunBatch(run + L" --baseline " + Quoted(times) + L" --shard " + n + L"/2 --results " + Quoted(results));
        ASSERT_EQ(0u, r.exitCode) << Utf8(r.err);
        shards += L" " + Quoted(results);
    }
    const std::wstring input = cases / L"a.xml";
    const std::wstring otherDrive = testsupport::OtherDrivePath(cases / L"b.expected.xml");
    const struct {
        const char* why;
        std::wstring options, message;
    } rows[] = {
        {"--junit onto a shard's file", L" --junit " + Quoted(out / L"2.JSONL"),
         L"The --junit report would replace a shard's results file: " + (out / L"2.JSONL")},
        {"--html onto a case's input", L" --html " + Quoted(L"\\\\?\\" + input),
         L"The --html report would replace the input of " + input + L": \\\\?\\" + input},
        {"--junit onto an expected file through another name",
         L" --junit " + Quoted(otherDrive.empty() ? cases / L"B.EXPECTED.XML" : otherDrive),
         L"The --junit report would replace the expected output of " + (cases / L"b.xml")},
        {"--html onto an output", L" --html " + Quoted(out / L"a_out.xml"),
         L"The --html report would replace the output of " + input + L": " + (out / L"a_out.xml")},
        {"--junit onto a case list the shards read", L" --junit " + Quoted(listed / L"LIJST.TSV"),
         L"The --junit report would replace the case list: " + (listed / L"LIJST.TSV")},
        {"--html onto the baseline the shards read", L" --html " + Quoted(L"\\\\?\\" + times),
         L"The --html report would replace the --baseline file: \\\\?\\" + times},
        {"--junit and --html one file", L" --junit " + Quoted(out / L"r.xml") + L" --html " + Quoted(out / L"R.XML"),
         L"The --junit report and the --html report would be one file: " + (out / L"R.XML")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const auto before = FilesUnder(cases.Path()), beforeOut = FilesUnder(out.Path()),
                   beforeList = FilesUnder(listed.Path()), beforeKept = FilesUnder(kept.Path());
        const BatchRun merge = RunBatch(L"--merge" + shards + row.options);
        EXPECT_EQ(2u, merge.exitCode) << Utf8(merge.out);
        EXPECT_TRUE(Contains(merge.err, row.message)) << Utf8(merge.err);
        EXPECT_TRUE(before == FilesUnder(cases.Path()) && beforeOut == FilesUnder(out.Path()) &&
                    beforeList == FilesUnder(listed.Path()) && beforeKept == FilesUnder(kept.Path()))
            << "nothing written";
    }
    const BatchRun merged =
        RunBatch(L"--merge" + shards + L" --junit " + Quoted(out / L"r.junit") + L" --html " + Quoted(out / L"r.html"));
    EXPECT_EQ(0u, merged.exitCode) << Utf8(merged.err);
}

// An engine whose DLL goes away in the middle of a run (the test engine's
// "weg" moves it aside and ends its worker): the cases that finished are
// reported as usual, those it left are errors that say why, and the reports,
// the results file and the rerun state are written; exit 1.
TEST_F(RekenBatchTest, AnEngineLostMidRunReportsTheFinishedCasesAndErrorsForTheRest) {
    TempFolder cases(L"batchlost");
    for (const wchar_t* name : {L"a", L"c", L"d"}) {
        cases.MakeFile(std::wstring(name) + L".xml", KopieInput("<r/>"));
        cases.MakeFile(std::wstring(name) + L".expected.xml", KopieOutput("<r/>"));
    }
    cases.MakeFile(L"b.xml", "<a rekentest=\"weg\"/>");
    TempFolder copy(L"batchlost dll");
    const std::wstring dll = copy / L"RekenTest.dll";
    ASSERT_TRUE(CopyFileW((testsupport::ExeFolder() + L"RekenTest.dll").c_str(), dll.c_str(), FALSE));
    TempFolder reports(L"batchlost rapport");
    const std::wstring junit = reports / L"r.junit", html = reports / L"r.html", results = reports / L"r.jsonl";
    reports.MakeFile(L"r.junit", "<oud/>");

    const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --dll " + Quoted(dll) + L" -j 1 --junit " +
                                  Quoted(junit) + L" --html " + Quoted(html) + L" --results " + Quoted(results));
    EXPECT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
    const std::wstring gone = L"The engine DLL \"" + dll + L"\" does not exist";
    EXPECT_TRUE(Contains(run.err, L"RekenBatch: the engine was lost during the run: " + gone)) << Utf8(run.err);
    const std::vector<std::wstring> expectedLines = {
        L"PASS     a.xml",
        L"CRASH    b.xml  (engine crashed (exit code 3))",
        L"ERROR    c.xml  (not run: " + gone,
        L"ERROR    d.xml  (not run: " + gone,
    };
    const auto lines = CaseLines(run.out);
    ASSERT_EQ(expectedLines.size(), lines.size()) << Utf8(run.out);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(0u, lines[i].find(expectedLines[i])) << Utf8(lines[i]);
    EXPECT_EQ(L"1 passed, 3 failed", Lines(run.out).back());
    {
        platform::ComInit com;
        platform::XmlDocument report;
        ASSERT_NO_THROW(report.LoadFromFile(junit));
        const JUnitSuite suite = ReadJUnit(report);
        EXPECT_EQ(L"4", suite.tests);
        EXPECT_EQ(L"3", suite.errors);
        EXPECT_TRUE(Contains(suite.cases, L"c.xml error:not run: " + gone)) << Utf8(suite.cases);
    }
    EXPECT_TRUE(Contains(platform::FromUtf8(testsupport::ReadBytes(html)), L"c.xml"));
    EXPECT_TRUE(Contains(platform::FromUtf8(testsupport::ReadBytes(results)), L"c.xml"));
    EXPECT_FALSE(testsupport::ReadBytes(reports / L"RekenBatch.failed.txt").empty()) << "the rerun state";

    // The DLL back: --rerun-failed takes the three that did not pass.
    ASSERT_TRUE(MoveFileExW((dll + L".weg").c_str(), dll.c_str(), 0));
    cases.MakeFile(L"b.xml", KopieInput("<r/>"));
    cases.MakeFile(L"b.expected.xml", KopieOutput("<r/>"));
    const BatchRun rerun = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --dll " + Quoted(dll) + L" --junit " +
                                    Quoted(junit) + L" --rerun-failed");
    EXPECT_EQ(0u, rerun.exitCode) << Utf8(rerun.out) << Utf8(rerun.err);
    EXPECT_EQ(L"3 passed, 0 failed", Lines(rerun.out).back());

    // Two engines, each from a DLL of its own, both lost on b.xml: each side's
    // cases it left are errors, and every pair is reported.
    cases.MakeFile(L"b.xml", "<a rekentest=\"weg\"/>");
    const std::wstring dllA = copy / L"A.dll", dllB = copy / L"RekenTest-B.dll";
    ASSERT_TRUE(MoveFileExW(dll.c_str(), dllA.c_str(), 0));
    ASSERT_TRUE(CopyFileW(dllA.c_str(), dllB.c_str(), FALSE));
    TempFolder out(L"batchlost uit");
    const BatchRun two = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --dll " + Quoted(dllA) + L" --against " +
                                  Quoted(dllB) + L" -j 2 --out " + Quoted(out.Path()));
    EXPECT_EQ(1u, two.exitCode) << Utf8(two.out) << Utf8(two.err);
    for (const std::wstring& side : {L"Engine A: the engine was lost during the run: The engine DLL \"" + dllA,
                                     L"Engine B: the engine was lost during the run: The engine DLL \"" + dllB})
        EXPECT_TRUE(Contains(two.err, side)) << Utf8(two.err);
    const std::vector<std::wstring> pairLines = {L"SAME     a.xml", L"BOTH     b.xml", L"BOTH     c.xml",
                                                 L"BOTH     d.xml"};
    const auto twoLines = CaseLines(two.out);
    ASSERT_EQ(pairLines.size(), twoLines.size()) << Utf8(two.out);
    for (size_t i = 0; i < twoLines.size(); ++i) EXPECT_EQ(0u, twoLines[i].find(pairLines[i])) << Utf8(twoLines[i]);
}

// An element's text is its character data with comments and processing
// instructions taken out, trimmed once at its ends; an entity's text counts
// as written out. The engine copies the input, so the output holds <w> as
// the input has it, and each row's expected file holds its <w>.
TEST_F(RekenBatchTest, TextsAroundCommentsInstructionsAndEntitiesCompareAsTheyRead) {
    TempFolder cases(L"batchtexts");
    // A null verdict means that the case must pass. In pi_glued the instruction has a blank on
    // both sides; once it is taken out two blanks remain, so the text reads "a  b" and differs
    // from "ab".
    const struct {
        const wchar_t* name;
        std::string output, expected;  // the <w> of each
        const wchar_t* verdict;        // the case line, after the name
    } rows[] = {
        {L"pi_glued", "<w>ab</w>", "<w>a <?k?> b</w>", L"/kopie/a/w/text(): expected \"a  b\", actual \"ab\""},
        {L"comment_space", "<w>x<!--c--> y</w>", "<w>x y</w>", nullptr},
        {L"comment_only_blank_between", "<w>x y</w>", "<w>x<!--c--> <!--d-->y</w>", nullptr},
        {L"comment_at_ends", "<w>x</w>", "<w> <!--c--> x <?k?> </w>", nullptr},
        {L"inner_blanks_count", "<w>x  y</w>", "<w>x y</w>", L"/kopie/a/w/text(): expected \"x y\", actual \"x  y\""},
        {L"cdata", "<w><![CDATA[a<b]]></w>", "<w>a&lt;b</w>", nullptr},
        {L"mixed_content", "<w>a<b/> c </w>", "<w> a <!--c--><b/>c</w>", nullptr},
        {L"entity_same", "<w>x ent y</w>", "<w>x &e; y</w>", nullptr},
        {L"entity_differs", "<w>x ent2 y</w>", "<w>x &e; y</w>",
         L"/kopie/a/w/text(): expected \"x ent y\", actual \"x ent2 y\""},
        {L"entity_alone", "<w>ent</w>", "<w>&e;</w>", nullptr},
    };
    for (const auto& row : rows) {
        cases.MakeFile(std::wstring(row.name) + L".xml", KopieInput(row.output));
        // The document type is added to the expected files alone and defines the entity e as
        // "ent". Rows that use the entity depend on it, and for the others it must make no
        // difference.
        cases.MakeFile(std::wstring(row.name) + L".expected.xml",
                       "<!DOCTYPE kopie [<!ENTITY e \"ent\">]>\n" + KopieOutput(row.expected));
    }
    const BatchRun run = RunBatch(L"Zep " + Quoted(cases.Path()));
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.name));
        const std::wstring file = std::wstring(row.name) + L".xml";
        // For a passing row the line end behind the name proves that nothing is said about the
        // case, not even in parentheses.
        if (!row.verdict) {
            EXPECT_TRUE(Contains(run.out, L"PASS     " + file + L"\n")) << Utf8(run.out);
            continue;
        }
        EXPECT_TRUE(Contains(run.out, L"FAIL     " + file + L"\n")) << Utf8(run.out);
        // The second check takes the case's name in the closing report with the difference
        // directly below it, so a difference printed under another case does not satisfy it.
        EXPECT_TRUE(Contains(run.out, L"\n  " + file + L"\n    " + row.verdict + L"\n")) << Utf8(run.out);
    }
}

// The list of differences stops at ten; where there are more, the console,
// JUnit and the HTML page say how many. Ten or fewer read as they always did.
TEST_F(RekenBatchTest, DifferencesBeyondTheListedTenAreCounted) {
    TempFolder cases(L"batchveel");
    // Writes thirty elements, of which the first "differing" have x as their expected value. With
    // 25 the differences lie at r[1] to r[25], and those up to r[10] are listed.
    auto add = [&](const std::wstring& name, int differing) {
        std::string input, expected;
        for (int i = 0; i < 30; ++i) {
            input += "<r v=\"" + std::to_string(i) + "\"/>";
            expected += "<r v=\"" + std::string(i < differing ? "x" : std::to_string(i)) + "\"/>";
        }
        cases.MakeFile(name + L".xml", KopieInput(input));
        cases.MakeFile(name + L".expected.xml", KopieOutput(expected));
    };
    add(L"tien", 10);
    add(L"veel", 25);
    const std::wstring junit = cases / L"veel.junit", html = cases / L"veel.html";
    const BatchRun run =
        RunBatch(L"Dov " + Quoted(cases.Path()) + L" --junit " + Quoted(junit) + L" --html " + Quoted(html));
    EXPECT_EQ(1u, run.exitCode) << Utf8(run.out);
    // The tenth element was written with i = 9, hence the actual value 9 at position 10.
    const std::wstring tenth = L"/kopie/a/r[10]/@v: expected \"x\", actual \"9\"\n";
    // The heading of the next case follows the tenth line at once, so no line about further
    // differences can stand between them.
    EXPECT_TRUE(Contains(run.out, L"\n    " + tenth + L"  veel.xml\n")) << "ten listed, nothing more said\n"
                                                                        << Utf8(run.out);
    EXPECT_TRUE(Contains(run.out, L"\n    " + tenth + L"    10 of 25 differences shown\n")) << Utf8(run.out);
    EXPECT_FALSE(Contains(run.out, L"/kopie/a/r[11]/")) << Utf8(run.out);

    platform::ComInit com;
    platform::XmlDocument report;
    ASSERT_NO_THROW(report.LoadFromFile(junit));
    // The message of a failure tells the two apart as well: a plain count where the list is
    // complete, and "10 of 25" where it is cut off.
    EXPECT_EQ(L"tien.xml failure:10 differences\nveel.xml failure:10 of 25 differences shown\n",
              ReadJUnit(report).cases);
    const std::wstring junitText = platform::FromUtf8(testsupport::ReadBytes(junit));
    EXPECT_TRUE(Contains(junitText, tenth + L"10 of 25 differences shown</failure>")) << Utf8(junitText);
    // Ten of ten: no word more.
    EXPECT_TRUE(Contains(junitText, tenth.substr(0, tenth.size() - 1) + L"</failure>")) << Utf8(junitText);

    const std::wstring page = platform::FromUtf8(testsupport::ReadBytes(html));
    EXPECT_TRUE(Contains(page, L"<p class=\"note\">10 of 25 differences shown.</p>")) << "veel";
    EXPECT_TRUE(Contains(page, L"<p class=\"note\">Only the first ten differences are listed.</p>")) << "tien";
    // The page shows the first difference and counts the others. That is 25 - 1 = 24 for the one
    // case and 10 - 1 = 9 for the other, so the count covers differences that are not listed.
    EXPECT_TRUE(Contains(page, L"actual &quot;0&quot; (and 24 more)<noscript>"));
    EXPECT_TRUE(Contains(page, L"actual &quot;0&quot; (and 9 more)<noscript>"));
}

// A searched folder's companions are found in its listing, in any letter
// case, as the file system finds them; a folder that holds a companion's name
// is no companion; a file named on its own has them looked up one by one.
TEST_F(RekenBatchTest, CompanionsAreFoundInAnyLetterCase) {
    TempFolder cases(L"batchletters");
    cases.MakeFile(L"Code.xml", KopieInput("", " code=\"3\""));
    // Neither Code.xml nor Map.xml has history files. The engine then gets empty texts, and its
    // copy ends in two empty elements.
    const std::string noHistories = "<hist1></hist1><hist2></hist2></kopie>";
    cases.MakeFile(L"code.EXPECTED.xml", "<kopie>" + KopieInput("", " code=\"3\"") + noHistories);
    cases.MakeFile(L"CODE.Expected-Code", "3");
    cases.MakeFile(L"Map.xml", KopieInput("", " code=\"4\""));
    cases.MakeFile(L"Map.expected.xml", "<kopie>" + KopieInput("", " code=\"4\"") + noHistories);
    // A folder by this name states no code. Map.xml is therefore held to the default 0, and its
    // result code 4 is wrong.
    cases.MakeFolder(L"Map.expected-code");
    cases.MakeFile(L"Qel.xml", KopieInput("<i/>"));
    cases.MakeFile(L"qel.HIST1.xml", "<h1/>");
    cases.MakeFile(L"Qel.expected.xml", "<kopie>" + KopieInput("<i/>") + "<hist1><h1/></hist1><hist2></hist2></kopie>");
    const std::vector<std::wstring> lines = {L"PASS     Code.xml", L"FAIL     Map.xml  (result code 4, expected 0)",
                                             L"PASS     Qel.xml"};
    const BatchRun found = RunBatch(L"Qel " + Quoted(cases.Path()));
    EXPECT_EQ(lines, CaseLines(found.out)) << Utf8(found.out) << Utf8(found.err);
    for (size_t i = 0; i < 3; ++i) {
        // The file name starts at position 9, behind the padded verdict. Its length is the
        // position of ".xml" plus 4 minus 9, hence the minus 5: in "PASS     Code.xml" that is 13
        // - 5 = 8 characters.
        const std::wstring name = lines[i].substr(9, lines[i].find(L".xml") - 5);
        // The same case as a file argument must give the same line, so its companions are found
        // without a listing of the folder too.
        const BatchRun named = RunBatch(L"Qel " + Quoted(cases / name));
        EXPECT_EQ(std::vector<std::wstring>{lines[i]}, CaseLines(named.out)) << Utf8(named.out) << Utf8(named.err);
    }
}

// Makes one character of each byte. That is enough for a code file, which holds ASCII digits,
// perhaps a sign, and a line end.
std::wstring CodeFileText(const TempFolder& folder, const wchar_t* name) {
    const std::string bytes = testsupport::ReadBytes(folder / name);
    return std::wstring(bytes.begin(), bytes.end());
}

// Without anything said, a case must give result code 0; a list line's code,
// the case's code file and --code say otherwise, in that order. --accept
// takes the code as right where only the code file or nothing states it.
TEST_F(RekenBatchTest, ExpectedCodeIsZeroUnlessTheCaseSaysOtherwise) {
    TempFolder cases(L"batchcodes");
    // A code of 0 is left out of the attributes, as the engine gives 0 by itself. A null codeFile
    // writes no code file, which is not the same as a file that says 0.
    auto add = [&](const std::wstring& name, int code, const char* codeFile) {
        const std::string attrs = code ? " code=\"" + std::to_string(code) + "\"" : "";
        cases.MakeFile(name + L".xml", KopieInput("", attrs));
        cases.MakeFile(name + L".expected.xml", KopieOutput("", attrs));
        if (codeFile) cases.MakeFile(name + L".expected-code", codeFile);
    };
    add(L"a_nul", 0, nullptr);
    add(L"b_drie", 3, nullptr);
    add(L"c_drie_bestand", 3, "3\r\n");
    // The blanks around the 7, like the line end behind the 3 above, are taken off before the
    // number is read.
    add(L"d_nul_bestand", 0, " 7 ");
    add(L"e_vijf_bestand", 5, "5");
    // The rows run one after the other on the same folder, and their order matters. The third
    // accepts and turns d's code file from 7 into 0, which is why d passes in the fourth.
    const struct {
        const char* why;
        std::wstring options;
        std::vector<std::wstring> lines;
    } rows[] = {
        {"no option",
         L"",
         {L"PASS     a_nul.xml", L"FAIL     b_drie.xml  (result code 3, expected 0)", L"PASS     c_drie_bestand.xml",
          L"FAIL     d_nul_bestand.xml  (result code 0, expected 7)", L"PASS     e_vijf_bestand.xml"}},
        {"--code 3",
         L" --code 3",
         {L"FAIL     a_nul.xml  (result code 0, expected 3)", L"PASS     b_drie.xml", L"PASS     c_drie_bestand.xml",
          L"FAIL     d_nul_bestand.xml  (result code 0, expected 7)", L"PASS     e_vijf_bestand.xml"}},
        // --accept keeps the case's own code file, --code or not: d's says 0 from now on
        // (removing it would make it expect 3); --code itself is written nowhere.
        {"--accept --code 3",
         L" --accept --code 3",
         {L"FAIL     a_nul.xml  (result code 0, expected 3)", L"PASS     b_drie.xml", L"PASS     c_drie_bestand.xml",
          L"PASS     d_nul_bestand.xml", L"PASS     e_vijf_bestand.xml"}},
        {"--code 3 after that",
         L" --code 3",
         {L"FAIL     a_nul.xml  (result code 0, expected 3)", L"PASS     b_drie.xml", L"PASS     c_drie_bestand.xml",
          L"PASS     d_nul_bestand.xml", L"PASS     e_vijf_bestand.xml"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + row.options);
        // At least one case fails in each row, so the exit code is 1 throughout; the lines tell
        // the rows apart.
        EXPECT_EQ(1u, run.exitCode);
        EXPECT_EQ(row.lines, CaseLines(run.out)) << Utf8(run.out);
    }
    // The rewritten file holds the number and a line end, without the blanks that stood in the old
    // one.
    EXPECT_EQ(L"0\r\n", CodeFileText(cases, L"d_nul_bestand.expected-code"));
    for (const wchar_t* none : {L"a_nul.expected-code", L"b_drie.expected-code"})
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((cases / none).c_str())) << Utf8(none);

    // A list line's code wins over the code file, and --accept leaves it alone, --code or not.
    cases.MakeFile(L"lijst.tsv", "c_drie_bestand.xml\t\t\t\t4\r\n");
    // Three codes compete here: 4 in the list, 3 in the code file and 3 on the command line. The
    // case fails against 4, so the list has won, and accepting does not change that.
    const BatchRun listed = RunBatch(L"Dov " + Quoted(cases / L"lijst.tsv") + L" --accept --code 3");
    EXPECT_EQ((std::vector<std::wstring>{L"FAIL     c_drie_bestand.xml  (result code 3, expected 4)"}),
              CaseLines(listed.out));
    // Still the 3 that was there before the run; the 4 of the list has not been written into it.
    EXPECT_EQ(L"3\r\n", CodeFileText(cases, L"c_drie_bestand.expected-code"));

    // Without --code the default is 0 again. b_drie gives 3 and gets a code file, d_nul_bestand
    // gives 0 and loses its file as needless, and a_nul needs none.
    const BatchRun accept = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --accept");
    EXPECT_EQ(0u, accept.exitCode) << Utf8(accept.out);
    EXPECT_TRUE(Contains(accept.out, L"Expected outputs written:\n  code 3   " + (cases / L"b_drie.expected-code") +
                                         L"\n  removed  " + (cases / L"d_nul_bestand.expected-code") + L"\n"))
        << Utf8(accept.out);
    EXPECT_EQ(L"3\r\n", CodeFileText(cases, L"b_drie.expected-code"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((cases / L"d_nul_bestand.expected-code").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((cases / L"a_nul.expected-code").c_str()));
    // An ordinary run afterwards shows that the files as written and removed state the right code
    // for each of the five cases.
    const BatchRun again = RunBatch(L"Dov " + Quoted(cases.Path()));
    EXPECT_EQ(0u, again.exitCode) << Utf8(again.out);
    EXPECT_EQ(L"5 passed, 0 failed", Lines(again.out).back());

    // A code that is no number, or one beyond 32 bits (never clamped to one
    // that fits), ends the run before it starts.
    const std::wstring range = L"from -2147483648 to 2147483647";
    const std::wstring codeFile = L"The code file \"" + (cases / L"a_nul.expected-code") + L"\" holds ";
    // A row spoils one source of the code: the code file, the list or the option. Null means that
    // the row does not use that source.
    const struct {
        const char* codeFile;  // a_nul's
        const char* list;      // a list to run instead of the folder
        std::wstring options, error;
    } refused[] = {
        {"nul", nullptr, L"", codeFile + L"no whole number"},
        {"0x10", nullptr, L"", codeFile + L"no whole number"},
        {"99999999999", nullptr, L"", codeFile + L"99999999999, out of the range of a result code (" + range + L")"},
        {"-2147483649", nullptr, L"", codeFile + L"-2147483649, out of the range of a result code (" + range + L")"},
        {"2147483648", nullptr, L"", codeFile + L"2147483648, out of the range of a result code (" + range + L")"},
        {nullptr, "a_nul.xml\t\t\t\t99999999999\r\n", L"",
         (cases / L"lijst.tsv") + L", line 1: the result code \"99999999999\" is out of range (" + range + L")"},
        {nullptr, nullptr, L" --code 99999999999", L"--code needs a whole number " + range + L", not \"99999999999\""},
        {nullptr, nullptr, L" --code -2147483649", L"--code needs a whole number " + range + L", not \"-2147483649\""},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(Utf8(row.error));
        // Clears what an earlier row or run left. A bad code file that stayed would give its own
        // error in the rows about the list and the option, and an old output, deleted below, would
        // look like a case that ran.
        DeleteFileW((cases / L"a_nul.expected-code").c_str());
        if (row.codeFile) cases.MakeFile(L"a_nul.expected-code", row.codeFile);
        if (row.list) cases.MakeFile(L"lijst.tsv", row.list);
        DeleteFileW((cases / L"a_nul_out.xml").c_str());
        // A row with a list runs the list and not the folder. The other rows search the folder,
        // where a_nul.xml is found with its code file.
        const BatchRun bad = RunBatch(L"Dov " + Quoted(row.list ? cases / L"lijst.tsv" : cases.Path()) + row.options);
        EXPECT_EQ(2u, bad.exitCode);
        EXPECT_EQ(L"", bad.out);
        EXPECT_TRUE(Contains(bad.err, row.error)) << Utf8(bad.err);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((cases / L"a_nul_out.xml").c_str())) << "nothing ran";
    }
}

// The ends of the 32-bit range are codes like any other; an engine that
// returns a code beyond them (as VT_I8) gets an engine error, never the
// nearest code that fits.
TEST_F(RekenBatchTest, ResultCodesAreWhole32BitNumbers) {
    TempFolder cases(L"batchcodes32");
    // The two codes out of range have the nearest 32-bit number in their code file. If the
    // engine's 99999999999 were cut down to 2147483647, c_groot would pass instead of giving an
    // error.
    const struct {
        const wchar_t* name;
        const char *engineCode, *codeFile;
        std::wstring line;
    } rows[] = {
        {L"a_max", "2147483647", "2147483647", L"PASS     a_max.xml"},
        {L"b_min", "-2147483648", "-2147483648\r\n", L"PASS     b_min.xml"},
        {L"c_groot", "99999999999", "2147483647",
         L"ERROR    c_groot.xml  (Overflow while converting variant of type (Int64) into type (Integer))"},
        {L"d_klein", "-99999999999", "-2147483648",
         L"ERROR    d_klein.xml  (Overflow while converting variant of type (Int64) into type (Integer))"},
    };
    std::vector<std::wstring> lines;
    for (const auto& row : rows) {
        const std::string attrs = std::string(" code=\"") + row.engineCode + "\"";
        cases.MakeFile(std::wstring(row.name) + L".xml", KopieInput("", attrs));
        cases.MakeFile(std::wstring(row.name) + L".expected.xml", KopieOutput("", attrs));
        cases.MakeFile(std::wstring(row.name) + L".expected-code", row.codeFile);
        // The rows stand in the order of their names, so the expected lines can be collected in
        // the same loop.
        lines.push_back(row.line);
    }
    const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()));
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(lines, CaseLines(run.out)) << Utf8(run.out);
    // The list states both ends of the range in its code column. It names two of the four cases,
    // so the errors of the other two do not count here.
    const BatchRun list = RunBatch(L"Dov " + Quoted(cases.MakeFile(L"lijst.tsv",
                                                                   "a_max.xml\t\t\t\t2147483647\r\n"
                                                                   "b_min.xml\t\t\t\t-2147483648\r\n")));
    EXPECT_EQ(0u, list.exitCode) << Utf8(list.out) << Utf8(list.err);
    // The code file would win over the option. With it gone, the case passes only if --code itself
    // takes 2147483647.
    DeleteFileW((cases / L"a_max.expected-code").c_str());
    EXPECT_EQ(0u, RunBatch(L"Dov " + Quoted(cases / L"a_max.xml") + L" --code 2147483647").exitCode);
}

// Holds for folders as well as files. A path whose attributes cannot be read counts as absent.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// After a run the files beside a case say what this run gave: an output or a
// raw text of an earlier run that this run did not write goes, whatever
// ended the case, and nothing else of the case is touched.
TEST_F(RekenBatchTest, OutputsOfAnEarlierRunDoNotOutliveAFailure) {
    TempFolder cases(L"batchstale");
    const struct {
        const wchar_t* name;
        std::string later;  // the input of the second run; the first is a copy that gives XML
        const wchar_t* line;
    } rows[] = {
        {L"a_fout", "<a rekentest=\"fout\"/>", L"ERROR    a_fout.xml"},
        {L"b_crash", "<a rekentest=\"crash\"/>", L"CRASH    b_crash.xml"},
        {L"c_slaap", "<a rekentest=\"slaap\"/>", L"TIMEOUT  c_slaap.xml"},
        {L"d_geenxml", "<a rekentest=\"geenxml\"/>", L"NOTXML   d_geenxml.xml"},
        {L"e_leeg", "<a rekentest=\"leeg\"/>", L"FAIL     e_leeg.xml  (the engine gave no output)"},
        {L"f_invoer", "dit is geen xml", L"BADINPUT f_invoer.xml"},
        // its first answer is not XML: the raw text goes when the second gives no answer
        {L"g_raw", "<a rekentest=\"fout\"/>", L"ERROR    g_raw.xml"},
    };
    // The first input of a case makes it leave a file: an output, or for g_raw the raw text. The
    // file ending in _out.txt has almost the name of an output but is none, and so has to stay.
    for (const auto& row : rows) {
        const std::wstring name = row.name;
        cases.MakeFile(name + L".xml", name == L"g_raw" ? "<a rekentest=\"geenxml\"/>" : KopieInput("<w/>"));
        cases.MakeFile(name + L".expected.xml", KopieOutput("<w/>"));
        cases.MakeFile(name + L"_out.txt", "not an output of the case");
    }
    const BatchRun first = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --timeout 2");
    // Six cases pass. The answer of g_raw is no XML, and that alone gives the 1.
    EXPECT_EQ(1u, first.exitCode) << "g_raw";
    for (const auto& row : rows) {
        const std::wstring name = row.name;
        // Makes certain that the first run left the file. Without this, its absence after the
        // second run would prove nothing.
        EXPECT_TRUE(Exists(cases / (name + (name == L"g_raw" ? L"_out.raw.txt" : L"_out.xml")))) << Utf8(name);
        cases.MakeFile(name + L".xml", row.later);
    }

    const BatchRun second = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --timeout 2");
    EXPECT_EQ(1u, second.exitCode);
    const auto lines = CaseLines(second.out);
    // The rows are in the order of their names, as the case lines are, so line i belongs to row i
    // once the numbers agree.
    ASSERT_EQ(std::size(rows), lines.size()) << Utf8(second.out);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::wstring name = rows[i].name;
        SCOPED_TRACE(Utf8(name));
        EXPECT_EQ(0u, lines[i].find(rows[i].line)) << Utf8(lines[i]);
        EXPECT_FALSE(Exists(cases / (name + L"_out.xml")));
        // d_geenxml alone may have a raw text now, which this run wrote. The one that g_raw left
        // in the first run must be gone.
        EXPECT_EQ(name == L"d_geenxml", Exists(cases / (name + L"_out.raw.txt")));
        // The input, the expected file and the file with the similar name still have their bytes,
        // so the cleaning up is limited to the outputs.
        EXPECT_EQ(rows[i].later, testsupport::ReadBytes(cases / (name + L".xml")));
        EXPECT_EQ(KopieOutput("<w/>"), testsupport::ReadBytes(cases / (name + L".expected.xml")));
        EXPECT_EQ("not an output of the case", testsupport::ReadBytes(cases / (name + L"_out.txt")));
    }
}

// --against: B's output of an earlier comparison goes once B fails; A's is this run's.
TEST_F(RekenBatchTest, AnEarlierOutputOfEngineBGoesWhenBNowFails) {
    TempFolder cases(L"batchstaletwee");
    TempFolder out(L"batchstaletwee uit");
    // The same program file as the registered engine. Its name alone makes it take waardeB and
    // faalB from the input.
    const std::wstring releaseB = out / L"RekenTest-B.dll";
    ASSERT_TRUE(CopyFileW((testsupport::ExeFolder() + L"RekenTest.dll").c_str(), releaseB.c_str(), FALSE));
    const std::wstring args =
        L"Dov " + Quoted(cases.Path()) + L" --against " + Quoted(releaseB) + L" --out " + Quoted(out / L"uit");
    cases.MakeFile(L"x.xml", "<t rekentest=\"tweeling\" waardeA=\"1\" waardeB=\"1\"/>");
    const BatchRun same = RunBatch(args);
    EXPECT_EQ(0u, same.exitCode) << Utf8(same.out) << Utf8(same.err);
    // Each engine has a folder of its own under --out, so the two outputs of one case do not
    // overwrite each other.
    EXPECT_TRUE(Exists(out / L"uit\\A\\x_out.xml"));
    EXPECT_TRUE(Exists(out / L"uit\\B\\x_out.xml"));

    // A now gives another value and B fails. This tells a new output of A from the old one, and an
    // old output of B from none.
    cases.MakeFile(L"x.xml", "<t rekentest=\"tweeling\" waardeA=\"2\" faalB=\"1\"/>");
    const BatchRun onlyB = RunBatch(args);
    EXPECT_EQ(1u, onlyB.exitCode);
    EXPECT_TRUE(Contains(onlyB.out, L"ONLY-B")) << Utf8(onlyB.out);
    // The 2 stands in the second input alone, so the file cannot be left over from the first run.
    EXPECT_NE(std::string::npos, testsupport::ReadBytes(out / L"uit\\A\\x_out.xml").find("waarde=\"2\""))
        << "A's output is this run's";
    EXPECT_FALSE(Exists(out / L"uit\\B\\x_out.xml"));
}

// An earlier output that cannot be removed (held open without sharing) stays,
// and the case says that it is not this run's: never a pass beside it.
TEST_F(RekenBatchTest, AnEarlierOutputThatCannotBeRemovedIsSaidNotToBeThisRuns) {
    TempFolder cases(L"batchstaleheld");
    cases.MakeFile(L"a_leeg.xml", "<a rekentest=\"leeg\"/>");
    cases.MakeFile(L"a_leeg.expected-code", "0");  // no output and a stated code: a pass, but for the old output
    cases.MakeFile(L"a_leeg_out.xml", "<eerder/>");
    cases.MakeFile(L"b_fout.xml", "<a rekentest=\"fout\"/>");
    cases.MakeFile(L"b_fout_out.xml", "<eerder/>");
    cases.MakeFile(L"c_vast.xml", KopieInput(""));
    cases.MakeFile(L"c_vast.expected.xml", KopieOutput(""));
    cases.MakeFile(L"c_vast_out.xml", "<eerder/>");
    std::vector<HANDLE> held;
    for (const wchar_t* name : {L"a_leeg_out.xml", L"b_fout_out.xml", L"c_vast_out.xml"}) {
        // Share mode 0 keeps other opens of the file from succeeding while the handle is open, so
        // a worker can neither delete nor replace it.
        held.push_back(CreateFileW((cases / name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(INVALID_HANDLE_VALUE, held.back());
    }
    const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + L" -j 1");
    // Closed after the run and before the checks: while the handles were open, ReadBytes could not
    // open the files either.
    for (HANDLE h : held) CloseHandle(h);
    EXPECT_EQ(1u, run.exitCode);
    // The message is matched up to its colon, behind which the system gives its own reason.
    auto stays = [&](const wchar_t* name) {
        return L"the earlier output " + (cases / name) + L" is not this run's and could not be removed: ";
    };
    // b_fout keeps its engine error in the case line, and c_vast the failure to save. The remark
    // about the earlier output is looked for in the whole text afterwards, for all three cases.
    const struct {
        std::wstring line;
    } rows[] = {
        {L"NOTSAVED a_leeg.xml  (" + stays(L"a_leeg_out.xml")},
        {L"ERROR    b_fout.xml  (Rekenfout in engine (HRESULT 0x80004005"},
        {L"NOTSAVED c_vast.xml  (the output could not be saved: "},
    };
    const auto lines = CaseLines(run.out);
    ASSERT_EQ(std::size(rows), lines.size()) << Utf8(run.out);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(0u, lines[i].find(rows[i].line)) << Utf8(lines[i]);
    for (const wchar_t* name : {L"a_leeg_out.xml", L"b_fout_out.xml", L"c_vast_out.xml"}) {
        EXPECT_TRUE(Contains(run.out, stays(name))) << Utf8(run.out);
        // The old bytes are intact, so a failed removal has not emptied the file or half
        // overwritten it.
        EXPECT_EQ("<eerder/>", testsupport::ReadBytes(cases / name));
    }
}

// Each stage of a case fails in its own way, with its own reason: the case's
// files, the engine call, the engine's answer and saving it.
TEST_F(RekenBatchTest, EachStageOfACaseHasItsOwnOutcome) {
    TempFolder cases(L"batchstages");
    cases.MakeFile(L"a_leeg.xml", "");
    cases.MakeFile(L"b_geen_xml.xml", "dit is geen xml");
    cases.MakeFile(L"c_historie.xml", KopieInput(""));
    cases.MakeFile(L"c_historie.hist1.xml", "<h1>");
    cases.MakeFile(L"d_fout.xml", "<a rekentest=\"fout\"/>");
    cases.MakeFile(L"e_kaal.xml", "<a rekentest=\"kaal\"/>");
    cases.MakeFile(L"f_antwoord.xml", "<a rekentest=\"geenxml\"/>");
    cases.MakeFile(L"g_vast.xml", KopieInput(""));
    cases.MakeFile(L"g_vast.expected.xml", KopieOutput(""));
    cases.MakeFile(L"g_vast_out.xml", "<eerder/>");
    // An earlier output that cannot be replaced while this is open.
    HANDLE held = CreateFileW((cases / L"g_vast_out.xml").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const BatchRun run = RunBatch(L"Qel " + Quoted(cases.Path()) + L" -j 1");
    CloseHandle(held);

    const struct {
        const wchar_t* line;      // the start of the case line
        std::wstring reportPart;  // in the closing report
    } rows[] = {
        {L"BADINPUT a_leeg.xml  (the input \"", L"the input \"" + (cases / L"a_leeg.xml") + L"\" cannot be read: "},
        {L"BADINPUT b_geen_xml.xml  (the input",
         L"the input \"" + (cases / L"b_geen_xml.xml") + L"\" cannot be read: "},
        {L"BADINPUT c_historie.xml  (history 1",
         L"history 1 \"" + (cases / L"c_historie.hist1.xml") + L"\" cannot be read: "},
        {L"ERROR    d_fout.xml  (Rekenfout in engine (HRESULT 0x80004005", L"Rekenfout in engine (HRESULT 0x80004005"},
        // No error object: the system's text for the code, and the code.
        {L"ERROR    e_kaal.xml  (", L"    " + platform::OleErrorMessage(E_FAIL) + L" (HRESULT 0x80004005)\n"},
        {L"NOTXML   f_antwoord.xml  (the output is not XML: ",
         L"the engine's text is kept in " + (cases / L"f_antwoord_out.raw.txt")},
        {L"NOTSAVED g_vast.xml  (the output could not be saved: ", L"the output could not be saved: "},
    };
    const auto lines = CaseLines(run.out);
    ASSERT_EQ(std::size(rows), lines.size()) << Utf8(run.out);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(0u, lines[i].find(rows[i].line)) << Utf8(lines[i]);
        EXPECT_TRUE(Contains(run.out, rows[i].reportPart)) << Utf8(rows[i].reportPart);
    }
    EXPECT_TRUE(Contains(run.out,
                         L"failed: 1 output not XML; errors: 3 unreadable input, 2 engine error, 1 output not saved\n"))
        << Utf8(run.out);
    EXPECT_EQ("dit is geen xml", testsupport::ReadBytes(cases / L"f_antwoord_out.raw.txt"));
    EXPECT_EQ("<eerder/>", testsupport::ReadBytes(cases / L"g_vast_out.xml")) << "the earlier output is kept";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((cases / L"a_leeg_out.xml").c_str()));

    // Once the engine's answer is XML again, the kept text of the earlier run goes.
    cases.MakeFile(L"f_antwoord.xml", KopieInput(""));
    const BatchRun later = RunBatch(L"Qel " + Quoted(cases / L"f_antwoord.xml"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((cases / L"f_antwoord_out.raw.txt").c_str()));
    EXPECT_TRUE(Contains(later.out, L"FAIL     f_antwoord.xml  (no expected output)")) << Utf8(later.out);
}

// A CI job matrix splits a run with --shard; --filter picks cases by name;
// --durations lists the slowest.
TEST_F(RekenBatchTest, ShardsFiltersAndDurations) {
    TempFolder cases(L"batchshards");
    cases.MakeFolder(L"deel");
    // The five names are in path order, with those in the folder deel last, so a shard can be read
    // off as a part of this list.
    for (const wchar_t* name : {L"a", L"b", L"c", L"deel\\d", L"deel\\e"}) {
        cases.MakeFile(std::wstring(name) + L".xml", KopieInput("<r/>"));
        cases.MakeFile(std::wstring(name) + L".expected.xml", KopieOutput("<r/>"));
    }
    // The shards agree with parts of the five cases from 5*(K-1)/N up to 5*K/N, rounded down.
    // Shard 1/2 takes the first two, 2/2 the other three, and 3/3 starts at 5*2/3 = 3 and takes
    // the last two.
    const struct {
        std::wstring options;
        std::vector<std::wstring> lines;
    } rows[] = {
        {L" --shard 1/2", {L"PASS     a.xml", L"PASS     b.xml"}},
        {L" --shard 2/2", {L"PASS     c.xml", L"PASS     deel\\d.xml", L"PASS     deel\\e.xml"}},
        {L" --shard 3/3", {L"PASS     deel\\d.xml", L"PASS     deel\\e.xml"}},
        {L" --filter deel/* --filter A.xml", {L"PASS     a.xml", L"PASS     deel\\d.xml", L"PASS     deel\\e.xml"}},
        {L" --filter deel/* --shard 1/2", {L"PASS     deel\\d.xml"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.options));
        const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + row.options);
        EXPECT_EQ(0u, run.exitCode) << Utf8(run.err);
        EXPECT_EQ(row.lines, CaseLines(run.out));
    }
    const BatchRun none = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --filter x*");
    // A filter without a match ends with 2, like a usage error, so a mistyped pattern does not
    // pass as a run in which nothing failed.
    EXPECT_EQ(2u, none.exitCode);
    EXPECT_TRUE(Contains(none.err, L"No case matches the filter")) << Utf8(none.err);

    const BatchRun slow = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --durations 2");
    const auto all = Lines(slow.out);
    size_t at = 0;
    while (at < all.size() && all[at] != L"Slowest cases:") ++at;
    // Covers the three lines read below. It also fails when the heading is missing, because the
    // loop then leaves "at" at the end.
    ASSERT_LT(at + 3, all.size()) << Utf8(slow.out);
    // --durations 2 gives two lines, each with a time in seconds to three decimals and the name.
    // Which cases they are depends on the machine, so any of the five is accepted.
    for (size_t i = at + 1; i <= at + 2; ++i)
        EXPECT_TRUE(std::regex_match(all[i], std::wregex(L" +\\d+\\.\\d{3} s  (a|b|c|deel\\\\d|deel\\\\e)\\.xml")))
            << Utf8(all[i]);
    // The empty line behind the two shows that no third case was listed.
    EXPECT_EQ(L"", all[at + 3]);
}

// The null value name stands for the key's default value. The size counts bytes, 2048 for the 1024
// characters. A missing key, a value that is no string or one that does not fit gives "(none)", so
// states before and after a run can be compared either way.
std::wstring RegistryDefault(const wchar_t* key) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return L"(none)";
    return value;
}

// The headers of a DLL for another processor than this build's.
std::string OtherBitnessDll() {
    // 512 zero bytes, in which the fields that tell a DLL and its processor are filled in. There
    // is no code or section in it, so it can be inspected but not loaded.
    std::string bytes(0x200, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;  // where the PE header starts
    // The length is given because the signature itself holds two zero bytes; made from a plain C
    // string it would end after "PE".
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    const unsigned machine = sizeof(void*) == 8 ? 0x014C : 0x8664;  // i386 : AMD64
    // The machine type follows the four bytes of the signature, low byte first: 0x8664 is stored
    // as 64 86.
    bytes[0x44] = static_cast<char>(machine & 0xFF);
    bytes[0x45] = static_cast<char>(machine >> 8);
    // The characteristics lie 4 + 18 = 22 bytes behind the start of the PE header. The flag is
    // 0x2000, so in the high byte, one further, it is 0x20.
    bytes[0x40 + 22 + 1] = 0x20;  // IMAGE_FILE_DLL
    return bytes;
}

// --dll: the engine straight from a DLL, registered or not, and the registry
// untouched; what cannot be an engine is refused before any case runs.
TEST_F(RekenBatchTest, EngineStraightFromItsDll) {
    TempFolder cases(L"batchdll");
    cases.MakeFile(L"a.xml", KopieInput("<r/>"));
    cases.MakeFile(L"a.expected.xml", KopieOutput("<r/>"));
    TempFolder copy(L"batchdll kopie \u00e9");
    const std::wstring registered = testsupport::ExeFolder() + L"RekenTest.dll";
    const std::wstring unregistered = copy / L"RekenTest.dll";
    ASSERT_TRUE(CopyFileW(registered.c_str(), unregistered.c_str(), FALSE));
    const wchar_t* keys[] = {L"DovReken.DovData\\CLSID",
                             L"CLSID\\{6936CA7E-19B4-4488-BA66-BA90D7E1CF20}\\InprocServer32"};
    const std::wstring before[] = {RegistryDefault(keys[0]), RegistryDefault(keys[1])};

    for (const std::wstring& dll : {registered, unregistered}) {
        SCOPED_TRACE(Utf8(dll));
        const std::wstring junit = cases / L"dll.junit";
        const BatchRun run =
            RunBatch(L"Dov " + Quoted(cases.Path()) + L" --dll " + Quoted(dll) + L" --junit " + Quoted(junit));
        EXPECT_EQ(0u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
        EXPECT_TRUE(Contains(run.out, L"\nEngine: DovReken.DovData RekenTest 1.0\nFrom: " + dll)) << Utf8(run.out);
        platform::ComInit com;
        platform::XmlDocument report;
        ASSERT_NO_THROW(report.LoadFromFile(junit));
        EXPECT_TRUE(Contains(ReadJUnit(report).properties, L";engine.dll=" + dll + L";engine.dll.version="));
    }
    // The demo engine is registered nowhere here: the version proves which engine ran.
    const std::wstring demo = testsupport::ExeFolder() + L"..\\demo\\DovReken.dll";
    const BatchRun fromDemo = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --dll " + Quoted(demo));
    EXPECT_TRUE(Contains(fromDemo.out, L"\nEngine: DovReken.DovData DovReken demo 1.0\n")) << Utf8(fromDemo.out);
    EXPECT_EQ(before[0], RegistryDefault(keys[0]));
    EXPECT_EQ(before[1], RegistryDefault(keys[1]));

    copy.MakeFile(L"tekst.dll", "geen dll");
    copy.MakeFile(L"Ander.dll", OtherBitnessDll());
    const std::wstring own = std::to_wstring(sizeof(void*) * 8), other = sizeof(void*) == 8 ? L"32" : L"64";
    const struct {
        const wchar_t* engine;
        std::wstring dll;
        std::wstring error;
        bool absent;  // the engine refuses its classes
    } rows[] = {
        {L"Dov", copy / L"weg.dll", L"The engine DLL \"" + (copy / L"weg.dll") + L"\" does not exist", false},
        {L"Dov", copy / L"tekst.dll", L"\"" + (copy / L"tekst.dll") + L"\" is not a DLL", false},
        // Without the other bitness's RekenBatch beside this one, nothing runs.
        {L"Dov", copy / L"Ander.dll",
         L"The engine (" + (copy / L"Ander.dll") + L"): A " + other + L"-bit engine runs in " + other +
             L"-bit workers, and their program \"" + testsupport::ExeFolder() + (other == L"32" ? L"x86" : L"x64") +
             L"\\RekenBatch.exe\" is missing",
         false},
        {L"Dov", testsupport::ExeFolder() + L"RekenTestServer.exe",
         L"is a program, not a DLL: an engine that exists only as a local server must be registered", false},
        {L"Qel", demo, L"DovReken.dll has no class QelData for QelReken.QelData in its type library", false},
        {L"Dov", unregistered, L"The class factory of RekenTest.dll failed: 0x80040154", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.dll));
        std::optional<testsupport::NoEngineScope> absent;
        if (row.absent) absent.emplace();
        const BatchRun run =
            RunBatch(std::wstring(row.engine) + L" " + Quoted(cases.Path()) + L" --dll " + Quoted(row.dll));
        EXPECT_EQ(2u, run.exitCode);
        EXPECT_TRUE(Contains(run.err, row.error)) << Utf8(run.err);
        EXPECT_FALSE(Contains(run.err, L"--help shows the usage")) << "no usage error";
        EXPECT_EQ(L"", run.out);
    }
    // With two engines the refusal names the side and its DLL.
    TempFolder out(L"batchdll uit");
    const BatchRun sideB = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --against " + Quoted(copy / L"Ander.dll") +
                                    L" --out " + Quoted(out.Path()));
    EXPECT_EQ(2u, sideB.exitCode);
    EXPECT_TRUE(Contains(sideB.err, L"RekenBatch: Engine B (" + (copy / L"Ander.dll") + L"): A " + other +
                                        L"-bit engine runs in " + other + L"-bit workers"))
        << Utf8(sideB.err);
}

// The case lines up to their details: "FAIL     b.xml" of "FAIL     b.xml  (1 difference)".
std::vector<std::wstring> CaseHeads(const std::wstring& out) {
    // A line without details has no parenthesis behind two blanks. The search then gives npos, and
    // substr keeps the line whole.
    std::vector<std::wstring> heads = CaseLines(out);
    for (std::wstring& line : heads) line = line.substr(0, line.find(L"  ("));
    return heads;
}

// --rerun-failed takes what did not pass in the runs of the same engine over
// the same folders: a filtered run or a shard forgets no other case's failure.
TEST_F(RekenBatchTest, RerunFailedTakesWhatTheLastRunDidNotPass) {
    TempFolder cases(L"batchrerun");
    TempFolder reports(L"batchrerunreport");
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        cases.MakeFile(std::wstring(name) + L".xml", KopieInput("<r/>"));
        cases.MakeFile(std::wstring(name) + L".expected.xml",
                       KopieOutput(name == std::wstring(L"b") ? "<x/>" : "<r/>"));
    }
    cases.MakeFile(L"weg.xml", KopieInput("<r/>"));  // no expected output: fails
    const std::wstring state = reports / L"RekenBatch.failed.txt";
    const std::wstring run = L"Dov " + Quoted(cases.Path()) + L" --junit " + Quoted(reports / L"r.junit");
    const struct {
        const char* why;
        std::wstring options;
        DWORD exitCode;
        std::vector<std::wstring> lines;
        std::wstring says = {};                       // in the output or the errors
        const wchar_t* remove = nullptr;              // a case removed before the step
        std::optional<std::string> stateBefore = {};  // the state file written before the step
    } steps[] = {
        {"no earlier run", L" --rerun-failed", 2, {}, L"there is no state of an earlier run here (" + state + L")"},
        {"an older form",
         L" --rerun-failed",
         2,
         {},
         L"the state " + state + L" is of another form",
         nullptr,
         "# RekenBatch Dov\t" + Utf8(cases.Path()) + "\r\nb.xml\r\n"},
        // Neither an empty nor a cut file is an older RekenBatch's.
        {"an empty state", L" --rerun-failed", 2, {}, L"the state " + state + L" is empty; run without", nullptr, ""},
        {"a cut state",
         L" --rerun-failed",
         2,
         {},
         L"the state " + state + L" is cut short: its last line, \"end\", is missing",
         nullptr,
         "RekenBatch rerun state 3\r\nrun\tengines\t1\r\nfail\tb.x"},
        {"all", L"", 1, {L"PASS     a.xml", L"FAIL     b.xml", L"PASS     c.xml", L"FAIL     weg.xml"}},
        {"the failed ones", L" --rerun-failed", 1, {L"FAIL     b.xml", L"FAIL     weg.xml"}},
        {"a filtered run", L" --filter a.xml", 0, {L"PASS     a.xml"}},
        {"the failed ones still", L" --rerun-failed", 1, {L"FAIL     b.xml", L"FAIL     weg.xml"}},
        {"one shard", L" --shard 2/2", 1, {L"PASS     c.xml", L"FAIL     weg.xml"}},
        {"the failed ones of the other shard", L" --shard 1/2 --rerun-failed", 1, {L"FAIL     b.xml"}},
        {"one accepted now", L" --rerun-failed --accept --filter b*", 0, {L"CHANGED  b.xml"}},
        {"a shard with nothing failed",
         L" --shard 1/2 --rerun-failed",
         0,
         {L"Nothing to rerun: all 2 selected cases passed in the last run (" + state + L")"}},
        {"the failed one left", L" --rerun-failed", 1, {L"FAIL     weg.xml"}},
        {"a failed case removed",
         L" --rerun-failed",
         0,
         {L"Nothing to rerun: all 3 selected cases passed in the last run (" + state + L")"},
         L"RekenBatch: the rerun state names 1 case to rerun that no longer exist: weg.xml\n",
         L"weg.xml"},
        {"all again", L"", 0, {L"PASS     a.xml", L"PASS     b.xml", L"PASS     c.xml"}},
        {"nothing left",
         L" --rerun-failed",
         0,
         {L"Nothing to rerun: all 3 selected cases passed in the last run (" + state + L")"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        if (step.remove) {
            ASSERT_TRUE(DeleteFileW((cases / step.remove).c_str()));
        }
        if (step.stateBefore) testsupport::WriteBytes(state, *step.stateBefore);
        const BatchRun r = RunBatch(run + step.options);
        EXPECT_EQ(step.exitCode, r.exitCode) << Utf8(r.out) << Utf8(r.err);
        EXPECT_EQ(step.lines, CaseHeads(r.out)) << Utf8(r.out);
        EXPECT_TRUE(Contains(r.out + r.err, step.says)) << Utf8(r.out) << Utf8(r.err);
    }
    // The removed case is gone from the state with the full run; one line per case.
    const std::wstring text = platform::FromUtf8(testsupport::ReadBytes(state));
    EXPECT_TRUE(Contains(text, L"\r\nrun\tfolders\t" + cases.Path() + L"\r\n")) << Utf8(text);
    EXPECT_TRUE(Contains(text, L"\r\npass\ta.xml\r\npass\tb.xml\r\npass\tc.xml\r\nend\r\n")) << Utf8(text);
    EXPECT_FALSE(Contains(text, L"weg.xml"));
    // A run that starts while another holds the state's lock says so, naming
    // the lock, waits for it, then merges.
    HANDLE lock = CreateFileW((state + L".lock").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    cases.MakeFile(L"b.expected.xml", KopieOutput("<x/>"));
    bool waited = false;
    const BatchRun locked =
        RunBatch(run + L" --filter b.xml", 0, [&](const platform::Process& batch, const std::wstring& outPath) {
            const std::wstring errPath = outPath.substr(0, outPath.size() - 7) + L"err.txt";
            for (int i = 0; i < 600 && !Contains(platform::FromUtf8(ReadShared(errPath)), L"waiting"); ++i) Sleep(50);
            waited = !batch.Wait(1000);
            CloseHandle(lock);
        });
    EXPECT_TRUE(waited);
    EXPECT_EQ(1u, locked.exitCode) << Utf8(locked.err);
    EXPECT_EQ(L"RekenBatch: waiting for the rerun state's lock " + state + L".lock, which another program holds\n",
              locked.err);
    EXPECT_TRUE(Contains(platform::FromUtf8(testsupport::ReadBytes(state)),
                         L"\r\npass\ta.xml\r\nfail\tb.xml\r\npass\tc.xml\r\n"));
    // Another engine's state: said, and every case runs.
    const BatchRun other =
        RunBatch(L"Zep " + Quoted(cases.Path()) + L" --junit " + Quoted(reports / L"r.junit") + L" --rerun-failed");
    EXPECT_EQ(
        L"RekenBatch: the rerun state is of another engine (A: ProgID: ZepReken.ZepData now, DovReken.DovData "
        L"in the state): every selected case runs\n",
        other.err);
    EXPECT_EQ(3u, CaseLines(other.out).size()) << Utf8(other.out);
    EXPECT_TRUE(Contains(RunBatch(L"Dov " + Quoted(cases.Path()) + L" --rerun-failed").err,
                         L"--rerun-failed needs the --out folder or the --junit file"));
}

// An input for the test engine's "tweeling" mode: a copy named *-B.dll
// answers as release B, any other as release A.
std::string TwinInput(const std::string& attrs) { return "<t rekentest=\"tweeling\" " + attrs + "/>"; }

// --rerun-failed notices another engine: a DLL at another path, the
// registered engine instead of a DLL, one side of a comparison changed, a
// DLL without a file version replaced at the same path, or the engine's own
// version text changed; it says so, naming the field with both values, and
// runs every selected case.
TEST_F(RekenBatchTest, RerunFailedOfAnotherEngineRunsEverySelectedCase) {
    TempFolder cases(L"batchrerunengine");
    const std::string value = "<tweeling waarde=\"1\"/>";
    const struct {
        const wchar_t* name;
        std::string attrs;
    } inputs[] = {{L"a", "waardeA=\"1\" waardeB=\"1\""},
                  {L"b", "waardeA=\"1\" faalB=\"1\""},
                  {L"c", "faalA=\"1\" waardeB=\"1\""}};
    for (const auto& input : inputs) {
        cases.MakeFile(std::wstring(input.name) + L".xml", TwinInput(input.attrs));
        cases.MakeFile(std::wstring(input.name) + L".expected.xml", value);
    }
    // Release A from two places, release B from two.
    TempFolder copies(L"batchrerunengine kopie");
    copies.MakeFolder(L"twee");
    const std::wstring registered = testsupport::ExeFolder() + L"RekenTest.dll";
    const std::wstring r1 = copies / L"RekenTest.dll", r2 = copies / L"RekenTest-B.dll",
                       r2other = copies / L"twee\\RekenTest-B.dll";
    for (const std::wstring& copy : {r1, r2, r2other}) ASSERT_TRUE(CopyFileW(registered.c_str(), copy.c_str(), FALSE));
    TempFolder reports(L"batchrerunengine rapport");
    TempFolder out(L"batchrerunengine uit");
    const std::wstring one = L"Dov " + Quoted(cases.Path()) + L" --junit " + Quoted(reports / L"r.junit");
    const std::wstring two = L"Dov " + Quoted(cases.Path()) + L" --out " + Quoted(out.Path());
    const std::wstring another = L"RekenBatch: the rerun state is of another engine (";
    const std::wstring everyCase = L"): every selected case runs\n";
    const struct {
        const char* why;
        std::wstring args;
        DWORD exitCode;
        std::vector<std::wstring> lines;
        std::wstring says = {};            // in the errors; empty: none
        const wchar_t* version = nullptr;  // the engine's own version text (REKENTEST_VERSIE); none: its own
        bool replace = false;              // R1 replaced by another file before the step
    } steps[] = {
        {"R1", one + L" --dll " + Quoted(r1), 1, {L"PASS     a.xml", L"PASS     b.xml", L"ERROR    c.xml"}},
        {"R1 again", one + L" --dll " + Quoted(r1) + L" --rerun-failed", 1, {L"ERROR    c.xml"}},
        {"R2",
         one + L" --dll " + Quoted(r2) + L" --rerun-failed",
         1,
         {L"PASS     a.xml", L"ERROR    b.xml", L"PASS     c.xml"},
         another + L"A: DLL: " + r2 + L" now, " + r1 + L" in the state" + everyCase},
        {"R2 again", one + L" --dll " + Quoted(r2) + L" --rerun-failed", 1, {L"ERROR    b.xml"}},
        {"registered",
         one + L" --rerun-failed",
         1,
         {L"PASS     a.xml", L"PASS     b.xml", L"ERROR    c.xml"},
         another + L"A: DLL: registered now, " + r2 + L" in the state" + everyCase},
        {"registered again", one + L" --rerun-failed", 1, {L"ERROR    c.xml"}},
        {"R1 once more", one + L" --dll " + Quoted(r1), 1, {L"PASS     a.xml", L"PASS     b.xml", L"ERROR    c.xml"}},
        {"R1 with another version text",
         one + L" --dll " + Quoted(r1) + L" --rerun-failed",
         1,
         {L"PASS     a.xml", L"PASS     b.xml", L"ERROR    c.xml"},
         another + L"A: version: acc 1.2.3 now, RekenTest 1.0 in the state" + everyCase,
         L"acc 1.2.3"},
        {"R1 with that version text again",
         one + L" --dll " + Quoted(r1) + L" --rerun-failed",
         1,
         {L"ERROR    c.xml"},
         {},
         L"acc 1.2.3"},
        {"R1 replaced at its path",
         one + L" --dll " + Quoted(r1) + L" --rerun-failed",
         1,
         {L"PASS     a.xml", L"PASS     b.xml", L"ERROR    c.xml"},
         another + L"A: content: ",
         L"acc 1.2.3",
         true},
        {"R1 and R2",
         two + L" --dll " + Quoted(r1) + L" --against " + Quoted(r2),
         1,
         {L"SAME     a.xml", L"ONLY-B   b.xml", L"ONLY-A   c.xml"}},
        {"R1 and R2 again",
         two + L" --dll " + Quoted(r1) + L" --against " + Quoted(r2) + L" --rerun-failed",
         1,
         {L"ONLY-B   b.xml", L"ONLY-A   c.xml"}},
        {"B elsewhere",
         two + L" --dll " + Quoted(r1) + L" --against " + Quoted(r2other) + L" --rerun-failed",
         1,
         {L"SAME     a.xml", L"ONLY-B   b.xml", L"ONLY-A   c.xml"},
         another + L"B: DLL: " + r2other + L" now, " + r2 + L" in the state" + everyCase},
        {"A registered",
         two + L" --against " + Quoted(r2other) + L" --filter a* --rerun-failed",
         0,
         {L"SAME     a.xml"},
         another + L"A: DLL: registered now, " + r1 + L" in the state" + everyCase},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        if (step.replace) {
            // The same engine with a byte more: another file, still without a file version.
            std::string bytes = testsupport::ReadBytes(r1);
            ASSERT_TRUE(testsupport::WriteBytes(r1, bytes + '\0'));
        }
        std::optional<testsupport::ScopedEnv> version;
        if (step.version) version.emplace(L"REKENTEST_VERSIE", step.version);
        const BatchRun r = RunBatch(step.args);
        EXPECT_EQ(step.exitCode, r.exitCode) << Utf8(r.out) << Utf8(r.err);
        EXPECT_EQ(step.lines, CaseHeads(r.out)) << Utf8(r.out);
        if (step.says.empty())
            EXPECT_EQ(L"", r.err);
        else
            EXPECT_TRUE(Contains(r.err, step.says)) << Utf8(r.err);
    }
}

// --rerun-failed over a state of other judgement settings (--tolerance,
// --code) says which and takes every selected case: what passed under them
// may fail now. The same settings written otherwise, or another filter, are
// the same run's.
TEST_F(RekenBatchTest, RerunFailedOfOtherJudgementSettingsRunsEverySelectedCase) {
    TempFolder cases(L"batchrerunjudge");
    cases.MakeFile(L"code.xml", KopieInput("<r/>", " code=\"3\""));
    cases.MakeFile(L"code.expected.xml", KopieOutput("<r/>", " code=\"3\""));
    cases.MakeFile(L"getal.xml", KopieInput("<v>1.05</v>"));
    cases.MakeFile(L"getal.expected.xml", KopieOutput("<v>1</v>"));
    cases.MakeFile(L"getal.expected-code", "0");
    cases.MakeFile(L"gewoon.xml", KopieInput("<r/>"));
    cases.MakeFile(L"gewoon.expected.xml", KopieOutput("<r/>"));
    cases.MakeFile(L"gewoon.expected-code", "0");
    TempFolder reports(L"batchrerunjudge rapport");
    const std::wstring state = reports / L"RekenBatch.failed.txt";
    const std::wstring run = L"Dov " + Quoted(cases.Path()) + L" --junit " + Quoted(reports / L"r.junit");
    const std::wstring other = L"RekenBatch: the rerun state is of other judgement settings (";
    const std::wstring everyCase = L"): every selected case runs\n";
    const struct {
        const char* why;
        std::wstring options;
        DWORD exitCode;
        std::vector<std::wstring> lines;
        std::wstring says = {};  // the errors
    } steps[] = {
        {"with both",
         L" --tolerance 0.1 --code 3",
         0,
         {L"PASS     code.xml", L"PASS     getal.xml", L"PASS     gewoon.xml"}},
        {"without the tolerance",
         L" --code 3 --rerun-failed",
         1,
         {L"PASS     code.xml", L"FAIL     getal.xml", L"PASS     gewoon.xml"},
         other + L"tolerance: (none) now, 0.1 in the state" + everyCase},
        {"without it again", L" --code 3 --rerun-failed", 1, {L"FAIL     getal.xml"}},
        {"without the code",
         L" --rerun-failed",
         1,
         {L"FAIL     code.xml", L"FAIL     getal.xml", L"PASS     gewoon.xml"},
         other + L"code: (none) now, 3 in the state" + everyCase},
        {"with the tolerance",
         L" --tolerance 0.1",
         1,
         {L"FAIL     code.xml", L"PASS     getal.xml", L"PASS     gewoon.xml"}},
        {"the same tolerance written otherwise", L" --tolerance 0,10 --rerun-failed", 1, {L"FAIL     code.xml"}},
        {"a filter is no other setting",
         L" --tolerance 0.1 --filter GETAL* --rerun-failed",
         0,
         {L"Nothing to rerun: the selected case passed in the last run (" + state + L")"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        const BatchRun r = RunBatch(run + step.options);
        EXPECT_EQ(step.exitCode, r.exitCode) << Utf8(r.out) << Utf8(r.err);
        EXPECT_EQ(step.lines, CaseHeads(r.out)) << Utf8(r.out);
        EXPECT_EQ(step.says, r.err);
    }
}

// The rerun state is the truth or is not used. A run that cannot update it
// says so and ends with exit code 1: one that finds its lock held past a
// save's time (it says that it waits, naming the lock) leaves its mark, and
// the next rerun takes every selected case; one that cannot even mark the
// state runs no case, and the state stays true.
TEST_F(RekenBatchTest, RerunFailedTrustsNoStateThatARunCouldNotUpdate) {
    TempFolder cases(L"batchrerunlock");
    cases.MakeFile(L"a.xml", KopieInput("<r/>"));
    cases.MakeFile(L"a.expected.xml", KopieOutput("<r/>"));
    cases.MakeFile(L"b.xml", KopieInput("<r/>"));              // no expected output: fails
    cases.MakeFile(L"traag.xml", "<a rekentest=\"slaap\"/>");  // times out: the run is long enough to take the lock
    TempFolder reports(L"batchrerunlock rapport");
    const std::wstring state = reports / L"RekenBatch.failed.txt", lock = state + L".lock";
    const std::wstring run = L"Dov " + Quoted(cases.Path()) + L" --timeout 3 --junit " + Quoted(reports / L"r.junit");
    const std::vector<std::wstring> all = {L"PASS     a.xml", L"FAIL     b.xml", L"TIMEOUT  traag.xml"};
    const std::vector<std::wstring> failed = {L"FAIL     b.xml", L"TIMEOUT  traag.xml"};
    const BatchRun first = RunBatch(run);
    ASSERT_EQ(all, CaseHeads(first.out)) << Utf8(first.err);

    // What holds the file while the run goes on: the state's lock once the run
    // has marked the state, or the state itself from before the run.
    const struct {
        const char* why;
        bool lockAfterMark;
        std::vector<std::wstring> lines;
        std::wstring says;
        std::wstring rerunSays;
        std::vector<std::wstring> rerunLines;
    } rows[] = {
        {"the lock held after the mark", true, all,
         L"RekenBatch: waiting for the rerun state's lock " + lock +
             L", which another program holds\n"
             L"RekenBatch: the rerun state " +
             state + L" cannot be updated: its lock " + lock +
             L" is held by another program (waited 30 s); the next --rerun-failed takes every selected case\n",
         L"RekenBatch: the rerun state " + state + L" lacks what a later run found (", all},
        {"the state held before the run",
         false,
         {},
         L"RekenBatch: the rerun state " + state + L" cannot be updated: Cannot open file \"" + state + L"\".",
         L"",
         failed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        platform::UniqueFileHandle held;
        if (!row.lockAfterMark)
            held.Reset(CreateFileW(state.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        // One worker takes the cases in order: a.xml's line comes after the mark, while traag.xml has 3 s to go.
        const BatchRun r = RunBatch(run + L" -j 1", 0, [&](const platform::Process&, const std::wstring& outPath) {
            if (!row.lockAfterMark) return;
            for (int i = 0; i < 600 && !Contains(platform::FromUtf8(ReadShared(outPath)), L"a.xml"); ++i) Sleep(10);
            held.Reset(CreateFileW(lock.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        });
        EXPECT_TRUE(held) << GetLastError();
        held.Reset();
        EXPECT_EQ(1u, r.exitCode);
        EXPECT_EQ(row.lines, CaseHeads(r.out)) << Utf8(r.out);
        EXPECT_EQ(0u, r.err.find(row.says)) << Utf8(r.err);
        if (row.lockAfterMark) {
            EXPECT_EQ(row.says, r.err);
        } else {
            EXPECT_TRUE(Contains(r.err, L"; no case ran\n")) << Utf8(r.err);
        }

        const BatchRun rerun = RunBatch(run + L" --rerun-failed");
        EXPECT_EQ(1u, rerun.exitCode);
        EXPECT_EQ(row.rerunLines, CaseHeads(rerun.out)) << Utf8(rerun.out);
        EXPECT_EQ(0u, rerun.err.find(row.rerunSays)) << Utf8(rerun.err);
        if (row.rerunSays.empty()) {
            EXPECT_EQ(L"", rerun.err);
        }
        // A rerun of every case holds the whole truth again.
        EXPECT_EQ(failed, CaseHeads(RunBatch(run + L" --rerun-failed").out));
    }
}

// --against: two releases of an engine compared case by case, each outcome,
// both ways round (B from a DLL, or A from a DLL and B the registered one).
TEST_F(RekenBatchTest, TwoEnginesAreComparedCaseByCase) {
    TempFolder cases(L"batchtwee");
    cases.MakeFile(L"beide.xml", TwinInput("faalA=\"1\" faalB=\"1\""));
    cases.MakeFile(L"code.xml", TwinInput("waardeA=\"1\" waardeB=\"1\" codeB=\"3\""));
    cases.MakeFile(L"eenA.xml", TwinInput("faalA=\"1\" waardeB=\"1\""));
    cases.MakeFile(L"eenB.xml", TwinInput("waardeA=\"1\" faalB=\"1\""));
    cases.MakeFile(L"gelijk.xml", TwinInput("waardeA=\"x\" waardeB=\"x\""));
    cases.MakeFile(L"gelijk.expected.xml", "<tweeling waarde=\"x\"/>");
    cases.MakeFile(L"traag.xml", TwinInput("waardeA=\"2\" waardeB=\"2\" slaapA=\"30\" slaapB=\"120\""));
    cases.MakeFile(L"verschil.xml", TwinInput("waardeA=\"1\" waardeB=\"2\""));
    TempFolder copies(L"batchtwee kopie");
    const std::wstring registered = testsupport::ExeFolder() + L"RekenTest.dll";
    const std::wstring releaseB = copies / L"RekenTest-B.dll";
    ASSERT_TRUE(CopyFileW(registered.c_str(), releaseB.c_str(), FALSE));

    const struct {
        const char* why;
        std::wstring engines;
        wchar_t a, b;  // which release each side is
    } rows[] = {
        {"B from its DLL", L" --against " + Quoted(releaseB) + L" --durations 1 --html twee.html", L'A', L'B'},
        {"A from its DLL, B registered", L" --dll " + Quoted(releaseB) + L" --against registered", L'B', L'A'},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const bool swapped = row.a == L'B';
        TempFolder out(L"batchtwee uit");
        const std::wstring junit = out / L"twee.junit";
        const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + row.engines + L" --out " + Quoted(out.Path()) +
                                      L" --junit " + Quoted(junit) + L" -j 2");
        EXPECT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
        const std::vector<std::wstring> lines = {
            L"BOTH     beide.xml",
            swapped ? L"CODE     code.xml  (result code: A 3, B 0)" : L"CODE     code.xml  (result code: A 0, B 3)",
            swapped ? L"ONLY-B   eenA.xml  (B: Rekenfout in release" : L"ONLY-A   eenA.xml  (A: Rekenfout in release",
            swapped ? L"ONLY-A   eenB.xml  (A: Rekenfout in release" : L"ONLY-B   eenB.xml  (B: Rekenfout in release",
            L"SAME     gelijk.xml",
            L"SAME     traag.xml",
            L"DIFFER   verschil.xml  (1 difference)",
        };
        // The engine's error text ends in the system's words for its HRESULT.
        std::vector<std::wstring> got = CaseLines(run.out);
        for (std::wstring& line : got) line = line.substr(0, line.find(L" (HRESULT"));
        EXPECT_EQ(lines, got) << Utf8(run.out);
        EXPECT_TRUE(Contains(run.out,
                             swapped ? L"/tweeling/@waarde: A \"2\", B \"1\"" : L"/tweeling/@waarde: A \"1\", B \"2\""))
            << Utf8(run.out);
        EXPECT_TRUE(Contains(run.out, L"A matched the expected outputs of 1 of 1 case that has one\n"));
        EXPECT_TRUE(Contains(run.out,
                             L"Same 2; not the same: 1 differ, 1 result code differs, 1 only A failed, "
                             L"1 only B failed, 1 both failed\n2 same, 5 not the same\n"));
        // The slow release is B, or A when swapped: only then did the case slow down.
        const size_t slowed = run.out.find(L"Slowed down most:\n");
        EXPECT_EQ(!swapped, slowed != std::wstring::npos && Contains(run.out.substr(slowed), L"s  traag.xml\n"))
            << Utf8(run.out);
        EXPECT_TRUE(Contains(run.out, L"Times: B takes ")) << Utf8(run.out);
        const size_t slowest = run.out.find(L"\nSlowest cases:\n  A ");
        EXPECT_EQ(!swapped, slowest != std::wstring::npos &&
                                Lines(run.out.substr(slowest + 17))[0].find(L" s  traag.xml") != std::wstring::npos)
            << Utf8(run.out);
        // Both answers are kept side by side, each release's own.
        EXPECT_TRUE(Contains(platform::FromUtf8(testsupport::ReadBytes(out / L"A\\verschil_out.xml")),
                             swapped ? L"waarde=\"2\"" : L"waarde=\"1\""));
        EXPECT_TRUE(Contains(platform::FromUtf8(testsupport::ReadBytes(out / L"B\\verschil_out.xml")),
                             swapped ? L"waarde=\"1\"" : L"waarde=\"2\""));

        platform::ComInit com;
        platform::XmlDocument report;
        ASSERT_NO_THROW(report.LoadFromFile(junit));
        const JUnitSuite suite = ReadJUnit(report);
        EXPECT_EQ(L"7", suite.tests);
        EXPECT_EQ(L"4", suite.failures);
        EXPECT_EQ(L"1", suite.errors);
        EXPECT_TRUE(Contains(suite.properties,
                             swapped ? L";engine.a.dll=" + releaseB + L";" : L";engine.b.dll=" + releaseB + L";"))
            << Utf8(suite.properties);
        EXPECT_TRUE(Contains(suite.cases, L"verschil.xml failure:outputs differ: 1 difference system-out:"));
        EXPECT_GT(TimeOf(suite, L"traag.xml"), 0.14);
        KeepForOtherReaders(junit, swapped ? L"against-swapped.junit" : L"against.junit");
        if (!swapped) {
            // The page of the two engines, with the differing outputs side by side.
            const std::wstring page = platform::FromUtf8(testsupport::ReadBytes(L"twee.html"));
            EXPECT_TRUE(Contains(page, L"<td class=\"tag\">ONLY-B</td><td class=\"name\">eenB.xml</td>"));
            EXPECT_TRUE(Contains(page, L"waarde=&quot;2&quot;")) << "B's output shown";
            EXPECT_TRUE(DeleteFileW(L"twee.html"));
        }
    }

    // The same answers everywhere pass; what cannot be compared is refused before anything runs.
    TempFolder out(L"batchtwee uit");
    const std::wstring base = L"Dov " + Quoted(cases.Path()) + L" ";
    const struct {
        std::wstring args;
        DWORD exitCode;
        std::wstring says;
    } uses[] = {
        {L"--filter gelijk.xml --against " + Quoted(releaseB) + L" --out " + Quoted(out.Path()), 0,
         L"1 same, 0 not the same\n"},
        {L"--against " + Quoted(releaseB), 2, L"--against needs --out DIR"},
        {L"--against registered --out " + Quoted(out.Path()), 2, L"compares the registered engine with itself"},
        {L"--against " + Quoted(releaseB) + L" --accept --out " + Quoted(out.Path()), 2,
         L"cannot be used with --against"},
        {L"--against " + Quoted(copies / L"weg.dll") + L" --out " + Quoted(out.Path()), 2, L"does not exist"},
    };
    for (const auto& use : uses) {
        SCOPED_TRACE(Utf8(use.args));
        const BatchRun run = RunBatch(base + use.args);
        EXPECT_EQ(use.exitCode, run.exitCode) << Utf8(run.out) << Utf8(run.err);
        EXPECT_TRUE(Contains(run.out + run.err, use.says)) << Utf8(run.out) << Utf8(run.err);
    }
}

// A worker with short cases has the next one waiting; when the case before it
// hangs, the time-out ends the worker and the waiting case runs on a fresh one.
TEST_F(RekenBatchTest, CasesWaitingBehindAHangingCaseRunOnAFreshWorker) {
    TempFolder cases(L"batchbehind");
    for (const wchar_t* name : {L"a", L"b", L"d", L"e"}) {
        cases.MakeFile(std::wstring(name) + L".xml", KopieInput("<r/>"));
        cases.MakeFile(std::wstring(name) + L".expected.xml", KopieOutput("<r/>"));
    }
    // Its name puts it in the middle, so two cases come before the hanging one and two behind it.
    cases.MakeFile(L"c_slaap.xml", "<a rekentest=\"slaap\"/>");
    // With a single worker d.xml and e.xml cannot run elsewhere. They pass only if a new worker
    // takes over after the time-out has ended the first.
    const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --timeout 2 -j 1");
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(
        (std::vector<std::wstring>{L"PASS     a.xml", L"PASS     b.xml", L"TIMEOUT  c_slaap.xml  (time-out after 2 s)",
                                   L"PASS     d.xml", L"PASS     e.xml"}),
        CaseLines(run.out))
        << Utf8(run.out);
}

// Ctrl+C during a hanging case: the worker is ended at once, the finished
// cases are reported and RekenBatch exits with 1; no half-written file is
// left behind.
TEST_F(RekenBatchTest, CtrlCEndsTheWorkersAndReportsTheFinishedCases) {
    TempFolder cases(L"batchbreak");
    for (const wchar_t* name : {L"a", L"b", L"d"}) {
        cases.MakeFile(std::wstring(name) + L".xml", KopieInput("<r/>"));
        cases.MakeFile(std::wstring(name) + L".expected.xml", KopieOutput("<r/>"));
    }
    cases.MakeFile(L"c_slaap.xml", "<a rekentest=\"slaap\"/>");
    TempFolder reports(L"batchbreakreport");
    const std::wstring junit = reports / L"rapport.junit";
    // An earlier run's reports: gone before the first case, so that a run
    // killed now leaves none to be taken for its own.
    const std::wstring results = reports.MakeFile(L"rapport.jsonl", "earlier");
    const std::wstring html = reports.MakeFile(L"rapport.html", "earlier");
    testsupport::WriteBytes(junit, "earlier");
    bool endedSoon = false, earlierGone = false;
    int workersLeft = -1;
    const BatchRun run =
        RunBatch(L"Dov " + Quoted(cases.Path()) + L" -j 1 --junit " + Quoted(junit) + L" --results " + Quoted(results) +
                     L" --html " + Quoted(html),
                 0, [&](const platform::Process& batch, const std::wstring& outPath) {
                     // Both short cases reported: the worker is in the one that sleeps a minute.
                     for (int i = 0; i < 600 && Lines(platform::FromUtf8(ReadShared(outPath))).size() < 2; ++i)
                         Sleep(50);
                     Sleep(500);
                     earlierGone = GetFileAttributesW(results.c_str()) == INVALID_FILE_ATTRIBUTES &&
                                   GetFileAttributesW(html.c_str()) == INVALID_FILE_ATTRIBUTES &&
                                   GetFileAttributesW(junit.c_str()) == INVALID_FILE_ATTRIBUTES;
                     ASSERT_TRUE(testsupport::PressCtrlC(batch.Handle()));
                     endedSoon = batch.Wait(20000);
                     Sleep(500);
                     workersLeft = static_cast<int>(testsupport::ChildProcesses(batch.Id(), L"RekenBatch.exe").size());
                 });
    EXPECT_TRUE(endedSoon);
    EXPECT_EQ(0, workersLeft);
    EXPECT_EQ(1u, run.exitCode) << Utf8(run.out);
    EXPECT_EQ((std::vector<std::wstring>{L"PASS     a.xml", L"PASS     b.xml"}), CaseLines(run.out)) << Utf8(run.out);
    EXPECT_TRUE(Contains(run.out, L"Interrupted: 2 cases not run\n")) << Utf8(run.out);
    EXPECT_EQ((std::vector<std::wstring>{L"a.expected.xml", L"a.xml", L"a_out.xml", L"b.expected.xml", L"b.xml",
                                         L"b_out.xml", L"c_slaap.xml", L"d.expected.xml", L"d.xml"}),
              cases.Files());
    EXPECT_TRUE(earlierGone);
    EXPECT_EQ(
        (std::vector<std::wstring>{L"RekenBatch.failed.txt", L"rapport.html", L"rapport.jsonl", L"rapport.junit"}),
        reports.Files());
    EXPECT_TRUE(Contains(platform::FromUtf8(testsupport::ReadBytes(results)), L"\"interrupted\":true"));
    EXPECT_EQ(L"2 passed, 0 failed, 2 not run", Lines(run.out).back()) << "what did not run is counted apart";
    KeepForOtherReaders(junit, L"interrupted.junit");
    platform::ComInit com;
    platform::XmlDocument report;
    ASSERT_NO_THROW(report.LoadFromFile(junit)) << "well-formed";
    const JUnitSuite suite = ReadJUnit(report);
    EXPECT_EQ(L"4", suite.tests);
    EXPECT_EQ(L"0", suite.failures);
    EXPECT_EQ(L"2", suite.errors);
    EXPECT_EQ(
        L"a.xml\nb.xml\nc_slaap.xml error:not run: the run was interrupted\n"
        L"d.xml error:not run: the run was interrupted\n",
        suite.cases);
}

// Waits until every one of `paths` exists; false when one has not come within `ms`.
bool WaitForFiles(const std::vector<std::wstring>& paths, DWORD ms) {
    // There is one deadline for all the paths together, so several of them do not multiply the
    // waiting time. An empty list gives true at once.
    const ULONGLONG giveUp = GetTickCount64() + ms;
    for (const std::wstring& path : paths)
        while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (GetTickCount64() > giveUp) return false;
            Sleep(50);
        }
    return true;
}

// Ctrl+C while a case hangs and cases behind it have finished: each finished
// case has its line, in path order, with one engine and with two; the times
// of two engines are compared over the cases both answered, or plainly not.
TEST_F(RekenBatchTest, InterruptedRunsListEveryFinishedCaseAndTimeWhatRanOnBoth) {
    TempFolder copies(L"batchbreak kopie");
    const std::wstring releaseB = copies / L"RekenTest-B.dll";
    ASSERT_TRUE(CopyFileW((testsupport::ExeFolder() + L"RekenTest.dll").c_str(), releaseB.c_str(), FALSE));
    const std::string same = "waardeA=\"1\" waardeB=\"1\" ";
    // Kept times of an earlier run: an interrupted run leaves them as they were.
    TempFolder kept(L"batchbreak tijden");
    const std::wstring times = kept.MakeFile(L"tijden.jsonl", "earlier times\n");
    const struct {
        const char* why;
        std::vector<std::pair<std::wstring, std::string>> files;
        std::wstring options;
        std::vector<std::wstring> finished;  // outputs, under --out, that are there before Ctrl+C
        std::vector<std::wstring> lines;
        std::vector<std::wstring> says;
    } rows[] = {
        {"one engine",
         {{L"a_slaap.xml", "<a rekentest=\"slaap\"/>"},
          {L"b.xml", KopieInput("")},
          {L"b.expected.xml", KopieOutput("")},
          {L"c.xml", KopieInput("")},
          {L"c.expected.xml", KopieOutput("")}},
         L" --save-times " + Quoted(times),
         {L"b_out.xml", L"c_out.xml"},
         {L"PASS     b.xml", L"PASS     c.xml"},
         {L"\nInterrupted: 1 case not run\n", L"\n2 passed, 0 failed, 1 not run\n"}},
        // Two engines run side by side, two workers each: one hangs, the other takes the rest.
        {"two engines, B hanging on a case",
         {{L"a.xml", TwinInput(same + "slaapB=\"60000\"")},
          {L"b.xml", TwinInput(same + "slaapA=\"30\" slaapB=\"60\"")},
          {L"c.xml", TwinInput(same + "slaapA=\"30\" slaapB=\"60\"")}},
         L" --against " + Quoted(releaseB) + L" -j 4",
         // A's answers too: on a busy machine A's workers may start well after B's.
         {L"A\\a_out.xml", L"A\\b_out.xml", L"A\\c_out.xml", L"B\\b_out.xml", L"B\\c_out.xml"},
         {L"NOTRUN   a.xml", L"SAME     b.xml", L"SAME     c.xml"},
         {L"times A's time over the 2 cases both engines answered (median per case ",
          L"\nInterrupted: 1 case not run\n", L"\n2 same, 0 not the same, 1 not run\n"}},
        {"two engines, A hanging on a case",
         {{L"a.xml", TwinInput(same + "slaapA=\"60000\"")}, {L"b.xml", TwinInput(same + "slaapA=\"30\"")}},
         L" --against " + Quoted(releaseB) + L" -j 4",
         {L"A\\b_out.xml", L"B\\a_out.xml", L"B\\b_out.xml"},
         {L"NOTRUN   a.xml", L"SAME     b.xml"},
         {L"times A's time over the 1 case both engines answered", L"\nInterrupted: 1 case not run\n",
          L"\n1 same, 0 not the same, 1 not run\n"}},
        {"two engines, neither answering yet",
         {{L"a.xml", TwinInput(same + "slaapA=\"60000\" slaapB=\"60000\"")}},
         L" --against " + Quoted(releaseB),
         {},
         {L"NOTRUN   a.xml"},
         {L"\nTimes: not compared: no case ran on both engines\n", L"\nInterrupted: 1 case not run\n",
          L"\n0 same, 0 not the same, 1 not run\n"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TempFolder cases(L"batchbreakrij");
        TempFolder out(L"batchbreakrij uit");
        for (const auto& file : row.files) cases.MakeFile(file.first, file.second);
        std::vector<std::wstring> finished;
        for (const std::wstring& name : row.finished) finished.push_back(out / name);
        bool pressed = false;
        const BatchRun run =
            RunBatch(L"Dov " + Quoted(cases.Path()) + L" -j 2" + row.options + L" --out " + Quoted(out.Path()), 0,
                     [&](const platform::Process& batch, const std::wstring&) {
                         // The worker reports a case just after it has saved the output;
                         // the report itself cannot be seen from here, so some slack for
                         // it to arrive on a busy machine.
                         if (!WaitForFiles(finished, 120000)) return;
                         Sleep(1500);
                         pressed = testsupport::PressCtrlC(batch.Handle());
                     });
        EXPECT_TRUE(pressed);
        EXPECT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
        EXPECT_EQ(row.lines, CaseLines(run.out)) << Utf8(run.out);
        for (const std::wstring& text : row.says) EXPECT_TRUE(Contains(run.out, text)) << Utf8(run.out);
        if (Contains(row.options, L"--save-times")) {
            EXPECT_TRUE(
                Contains(run.err, L"RekenBatch: --save-times " + times +
                                      L" not written: the run was interrupted (an earlier file stays as it was)"))
                << Utf8(run.err);
        }
    }
    EXPECT_EQ("earlier times\n", testsupport::ReadBytes(times));
    EXPECT_EQ((std::vector<std::wstring>{L"tijden.jsonl"}), kept.Files());
}

// --against: a worker of each engine greets before any case runs, so an
// engine that cannot be created ends the run at once, whichever side it is.
TEST_F(RekenBatchTest, AnEngineThatCannotBeCreatedEndsATwoEngineRunBeforeAnyCase) {
    TempFolder cases(L"batchgroet");
    for (const wchar_t* name : {L"a.xml", L"b.xml"})
        cases.MakeFile(name, TwinInput("waardeA=\"1\" waardeB=\"1\" slaapA=\"1000\""));
    TempFolder copies(L"batchgroet kopie");
    const std::wstring releaseB = copies / L"RekenTest-B.dll";
    ASSERT_TRUE(CopyFileW((testsupport::ExeFolder() + L"RekenTest.dll").c_str(), releaseB.c_str(), FALSE));
    testsupport::ScopedEnv absent(L"REKENTEST_AFWEZIG", L"B");  // only the copy that plays B refuses
    const struct {
        const char* why;
        std::wstring engines;
        std::wstring error;
    } rows[] = {
        {"B from its DLL", L" --against " + Quoted(releaseB),
         L"Engine B: The class factory of RekenTest-B.dll failed: 0x80040154"},
        {"A from its DLL, B registered", L" --dll " + Quoted(releaseB) + L" --against registered",
         L"Engine A: The class factory of RekenTest-B.dll failed: 0x80040154"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TempFolder out(L"batchgroet uit");
        const std::wstring junit = out / L"groet.junit";
        const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + row.engines + L" --out " + Quoted(out.Path()) +
                                      L" --junit " + Quoted(junit) + L" -j 1");
        EXPECT_EQ(2u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
        // The message starts with the side that could not be created, which is the one playing
        // release B and changes from row to row.
        EXPECT_EQ(0u, run.err.find(row.error)) << Utf8(run.err);
        EXPECT_EQ(L"", run.out);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((out / L"A\\a_out.xml").c_str())) << "no case ran";
        // A run that ends before its first case leaves no JUnit report either.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(junit.c_str()));
    }
}

// A worker that dies before its greeting (as one does now and then that Wine
// could not set up) is started once more, wherever the run starts it: the
// run goes on as if nothing happened. One that dies every time ends the run.
TEST_F(RekenBatchTest, AWorkerThatDiesAtItsStartIsStartedOnceMore) {
    TempFolder cases(L"batchstart");
    for (const wchar_t* name : {L"a", L"b"}) {
        cases.MakeFile(std::wstring(name) + L".xml", KopieInput("<r/>"));
        cases.MakeFile(std::wstring(name) + L".expected.xml", KopieOutput("<r/>"));
    }
    TempFolder copies(L"batchstart kopie");
    const std::wstring releaseB = copies / L"RekenTest-B.dll";
    ASSERT_TRUE(CopyFileW((testsupport::ExeFolder() + L"RekenTest.dll").c_str(), releaseB.c_str(), FALSE));
    const struct {
        const char* why;
        std::wstring engines;
        const wchar_t* side;  // whose first worker dies; nullptr: A's, or the one engine's
        bool always;
        unsigned exitCode;
    } rows[] = {
        {"one engine", L"", nullptr, false, 0},
        {"two engines, A's", L" --against " + Quoted(releaseB), nullptr, false, 0},
        {"two engines, B's", L" --against " + Quoted(releaseB), L"B", false, 0},
        {"one engine, every worker", L"", nullptr, true, 2},
        {"two engines, every worker of B", L" --against " + Quoted(releaseB), L"B", true, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TempFolder out(L"batchstart uit");
        const std::wstring marker = out / L"gestorven";
        testsupport::ScopedEnv dies(L"REKENTEST_STARTWEG", row.always ? L"altijd" : marker.c_str());
        testsupport::ScopedEnv side(L"REKENTEST_STARTWEG_KANT", row.side);
        const BatchRun run =
            RunBatch(L"Dov " + Quoted(cases.Path()) + row.engines + L" --out " + Quoted(out.Path()) + L" -j 1");
        EXPECT_EQ(row.exitCode, run.exitCode) << Utf8(run.out) << Utf8(run.err);
        if (row.always) {
            EXPECT_TRUE(Contains(run.err, L"The worker did not start")) << Utf8(run.err);
            EXPECT_TRUE(Contains(run.err, L"exit code 5")) << Utf8(run.err);
        } else {
            EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(marker.c_str())) << "a worker died";
            const std::wstring verdict = row.engines.empty() ? L"PASS     " : L"SAME     ";
            EXPECT_TRUE(Contains(run.out, verdict + L"a.xml")) << Utf8(run.out);
            EXPECT_TRUE(Contains(run.out, verdict + L"b.xml")) << Utf8(run.out);
        }
    }
}

// What an engine says, its version and the differences of its outputs reach
// the report with their control characters escaped (a tab kept where a
// message has lines of its own) and all other text as it is.
TEST_F(RekenBatchTest, ControlCharactersFromTheEngineAreShownEscaped) {
    TempFolder cases(L"batchtekens");
    cases.MakeFile(L"a_melding.xml", "<a rekentest=\"melding\"/>");
    // U+009B (CSI) is a control character that XML allows.
    cases.MakeFile(L"b_verschil.xml", KopieInput("<w>a&#x9B;b&#9;c&#10;d " + Utf8(L"\u00e9\u4e2d\U0001F600") + "</w>"));
    // The expected text is a single x, so the whole text with its control characters appears as
    // the actual value of the difference.
    cases.MakeFile(L"b_verschil.expected.xml", KopieOutput("<w>x</w>"));
    const std::wstring junit = cases / L"tekens.junit";
    // The variables are set before RunBatch because a child process takes over the environment
    // when it starts. The text ends in a half surrogate pair, a tab and a line feed, which cannot
    // all be printed as they are.
    testsupport::ScopedEnv version(L"REKENTEST_VERSIE",
                                   L"RekenTest \x1B[31m1.0\x01 \u00e9\u4e2d\U0001F600 \xD800\tx\ny");
    testsupport::ScopedEnv message(L"REKENTEST_MELDING",
                                   L"\x1B[2J\x1B[31mRood\x1B[0m\x01\x9B \u00e9\u4e2d\U0001F600 \xDC00\tx");
    const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + L" -j 1 --junit " + Quoted(junit));
    EXPECT_EQ(1u, run.exitCode);
    // An escape character becomes \x1B and U+009B becomes \x9B, with two digits, while the half
    // surrogate gets four. Accents, Chinese characters and the emoji, a complete pair, are
    // unchanged.
    const std::wstring said = L"\\x1B[2J\\x1B[31mRood\\x1B[0m\\x01\\x9B \u00e9\u4e2d\U0001F600 \\uDC00";
    const std::vector<std::wstring> lines = CaseLines(run.out);
    ASSERT_EQ(2u, lines.size()) << Utf8(run.out);
    // In the case line the tab is escaped too, as the line has to stay a single one. The closing
    // report, checked below, keeps it.
    EXPECT_EQ(0u, lines[0].find(L"ERROR    a_melding.xml  (" + said + L"\\tx (HRESULT 0x80004005")) << Utf8(lines[0]);
    EXPECT_EQ(L"FAIL     b_verschil.xml", lines[1]);
    const struct {
        const char* why;
        std::wstring text;
    } reported[] = {
        {"a message of its own keeps its tab", L"\n  a_melding.xml\n    " + said + L"\tx (HRESULT 0x80004005"},
        {"a difference is one line", L": expected \"x\", actual \"a\\x9Bb\\tc\\nd \u00e9\u4e2d\U0001F600\"\n"},
        {"the version is one line",
         L"\nEngine: DovReken.DovData RekenTest \\x1B[31m1.0\\x01 \u00e9\u4e2d\U0001F600 \\uD800\\tx\\ny\n"},
    };
    for (const auto& r : reported) EXPECT_TRUE(Contains(run.out, r.text)) << r.why << "\n" << Utf8(run.out);
    // Lets through what is printable in ASCII, everything from U+00A0 on, the line feed and the
    // tab. The rest fails: the characters below U+0020, U+007F and the range up to U+009F. The
    // number is printed, not the character.
    for (wchar_t c : run.out)
        EXPECT_TRUE((c >= 0x20 && (c < 0x7F || c > 0x9F)) || c == L'\n' || c == L'\t') << static_cast<int>(c);
    platform::ComInit com;
    platform::XmlDocument report;
    // XML 1.0 does not allow an escape character or U+0001, even as a character reference, so one
    // that was not escaped would make the report unreadable.
    EXPECT_NO_THROW(report.LoadFromFile(junit)) << "well-formed";
}

// Where the parser gives no reason (Wine's MSXML says "error", at line 0),
// the report gives its error code and what it tells of the spot.
TEST_F(RekenBatchTest, ParseErrorsGiveTheParsersCodeWhereItGivesNoReason) {
    TempFolder cases(L"batchparse");
    cases.MakeFile(L"a_invoer.xml", "dit is geen xml");
    cases.MakeFile(L"b_uitvoer.xml", "<a rekentest=\"geenxml\"/>");
    cases.MakeFile(L"c_verwacht.xml", KopieInput(""));
    cases.MakeFile(L"c_verwacht.expected.xml", "ook geen xml");
    const std::wstring parser = L"XML parse error 0x80004005; the parser gives neither a reason nor a position";
    const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + L" -j 1");
    EXPECT_EQ(1u, run.exitCode);
    // The same words of the parser appear under three verdicts. It depends on the document whether
    // they are an error of the input, an output that is not XML or a failure because of the
    // expected file.
    EXPECT_EQ((std::vector<std::wstring>{
                  L"BADINPUT a_invoer.xml  (the input \"" + (cases / L"a_invoer.xml") + L"\" cannot be read: " +
                      parser + L")",
                  L"NOTXML   b_uitvoer.xml  (the output is not XML: " + parser + L")",
                  L"FAIL     c_verwacht.xml  (the expected output cannot be read: " + parser + L")",
              }),
              CaseLines(run.out))
        << Utf8(run.out);
}

// A console of this test's own, as a tester's would be; the test's own output
// stays where it was.
class ConsoleScope {
public:
    ConsoleScope() {
        // AllocConsole can replace the three standard handles, so they are kept beforehand and put
        // back in the second loop. Otherwise the output of the test program itself would go to the
        // new console.
        const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        HANDLE saved[3];
        for (int i = 0; i < 3; ++i) saved[i] = GetStdHandle(which[i]);
        // A process can have one console at most; while it is attached to one, AllocConsole fails.
        FreeConsole();
        const bool allocated = AllocConsole() != FALSE;
        for (int i = 0; i < 3; ++i) SetStdHandle(which[i], saved[i]);
        // TRUE makes the handle to the screen inheritable, which it has to be for the child
        // process to use it as its output.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        // If there is no new console the handle stays invalid, and the test stops at its first
        // check.
        if (allocated)
            screen_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
    }
    // The console stays until the process ends: under Wine, FreeConsole would
    // also close the test's own standard handles that were put back.
    ~ConsoleScope() {
        if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
    }
    // A copy would close the same handle a second time.
    ConsoleScope(const ConsoleScope&) = delete;
    ConsoleScope& operator=(const ConsoleScope&) = delete;

    HANDLE Screen() const { return screen_; }
    // The colour of a row's first character.
    WORD AttributeAt(size_t row) const {
        WORD attribute = 0;
        DWORD got = 0;
        ReadConsoleOutputAttribute(screen_, &attribute, 1, COORD{0, static_cast<SHORT>(row)}, &got);
        return attribute;
    }
    // The screen's rows down to the cursor, without trailing blanks.
    std::vector<std::wstring> Rows() const {
        std::vector<std::wstring> rows;
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(screen_, &info)) return rows;
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
            DWORD got = 0;
            ReadConsoleOutputCharacterW(screen_, &row[0], info.dwSize.X, COORD{0, y}, &got);
            row.resize(got);
            row.erase(row.find_last_not_of(L' ') + 1);
            rows.push_back(row);
        }
        return rows;
    }

private:
    HANDLE screen_ = INVALID_HANDLE_VALUE;
};

// On a console RekenBatch keeps one progress line, redrawn as cases end, and
// clears it for the report; names and texts keep their characters.
TEST_F(RekenBatchTest, OnAConsoleOneProgressLineGivesWayToTheReport) {
    ConsoleScope console;
    ASSERT_NE(INVALID_HANDLE_VALUE, console.Screen());
    TempFolder cases(L"batchconsole");
    const std::wstring name = L"a_gr\u00fc\u00dfe_\u20ac";
    cases.MakeFile(name + L".xml", KopieInput("<w v=\"\u00e9\"/>"));
    cases.MakeFile(name + L".expected.xml", KopieOutput("<w v=\"\u00e8\"/>"));
    cases.MakeFile(L"b_slaap.xml", "<a rekentest=\"slaap\"/>");

    platform::ProcessStart start;
    start.exe = testsupport::ExeFolder() + L"RekenBatch.exe";
    start.args = {L"Dov", cases.Path(), L"-j", L"1", L"--timeout", L"6"};
    start.stdHandles = start.inherit = true;
    start.stdOut = start.stdErr = console.Screen();
    testsupport::ScopedEnv colours(L"NO_COLOR", nullptr);
    const platform::Process batch(start);
    // The first case ends at once; the second sleeps until its time-out. A
    // worker and its engine may take long to start on a slow machine: wait for
    // the progress line (or the end of the run) rather than a fixed time.
    std::vector<std::wstring> during;
    const ULONGLONG giveUp = GetTickCount64() + 300000;
    while ((during.empty() || during[0].find(L"1/2") != 0) && GetTickCount64() < giveUp && !batch.Wait(20))
        during = console.Rows();
    // While the sleeping case runs, no case ends: the line ticks all the
    // same, and after a few seconds names the case.
    std::vector<std::wstring> ticks;
    bool named = false;
    while (!named && GetTickCount64() < giveUp && !batch.Wait(100)) {
        const std::vector<std::wstring> now = console.Rows();
        if (now.empty() || now[0].find(L"1/2") != 0) continue;
        if (ticks.empty() || ticks.back() != now[0]) ticks.push_back(now[0]);
        named = Contains(now[0], L"  running 0:0") && Contains(now[0], L" b_slaap.xml");
    }
    EXPECT_TRUE(named) << (ticks.empty() ? std::string() : Utf8(ticks.back()));
    EXPECT_GE(ticks.size(), 3u) << "redrawn every second while nothing ends";
    EXPECT_TRUE(batch.Wait(300000));
    const DWORD exitCode = batch.ExitCode();

    ASSERT_FALSE(during.empty());
    EXPECT_EQ(0u, during[0].find(L"1/2  passed 0  failed 1  errors 0  ")) << Utf8(during[0]);
    EXPECT_EQ(1u, during.size()) << "one line, redrawn in place";
    EXPECT_EQ(1u, exitCode);
    const std::vector<std::wstring> rows = console.Rows();
    std::wstring screen;
    for (const auto& row : rows) screen += row + L"\n";
    EXPECT_FALSE(Contains(screen, L"elapsed")) << Utf8(screen);
    EXPECT_TRUE(Contains(screen, L"\n  " + name + L".xml\n")) << Utf8(screen);
    EXPECT_TRUE(Contains(screen, L"expected \"\u00e8\", actual \"\u00e9\"")) << Utf8(screen);
    EXPECT_TRUE(Contains(screen, L"\n  b_slaap.xml\n    time-out after 6 s\n")) << Utf8(screen);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(L"0 passed, 2 failed", rows[rows.size() - 2]) << Utf8(screen);
    // The verdict in red, as the headings of failures and errors; the rest as the console was.
    const WORD plain = console.AttributeAt(rows.size() - 3);
    const WORD red = static_cast<WORD>((plain & ~0x0F) | FOREGROUND_RED | FOREGROUND_INTENSITY);
    EXPECT_EQ(red, console.AttributeAt(rows.size() - 2));
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row] == L"Failures:" || rows[row] == L"Errors:") {
            EXPECT_EQ(red, console.AttributeAt(row)) << row;
        }
}

// At a console 40 columns wide the progress line is cut to fit, so that
// each redraw stays on its row; with NO_COLOR the verdict keeps the console's colours.
TEST_F(RekenBatchTest, TheProgressLineFitsANarrowConsole) {
    ConsoleScope console;
    ASSERT_NE(INVALID_HANDLE_VALUE, console.Screen());
    SMALL_RECT window{0, 0, 39, 24};
    SetConsoleWindowInfo(console.Screen(), TRUE, &window);
    SetConsoleScreenBufferSize(console.Screen(), COORD{40, 300});
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(console.Screen(), &info));
    ASSERT_EQ(40, info.srWindow.Right - info.srWindow.Left + 1);
    TempFolder cases(L"batchsmal");
    cases.MakeFile(L"a_met_een_lange_naam.xml", KopieInput("<a/>"));
    cases.MakeFile(L"b_slaap_met_een_lange_naam.xml", "<a rekentest=\"slaap\"/>");
    platform::ProcessStart start;
    start.exe = testsupport::ExeFolder() + L"RekenBatch.exe";
    start.args = {L"Dov", cases.Path(), L"-j", L"1", L"--timeout", L"5"};
    start.stdHandles = start.inherit = true;
    start.stdOut = start.stdErr = console.Screen();
    testsupport::ScopedEnv noColour(L"NO_COLOR", L"1");
    const platform::Process batch(start);
    size_t widest = 0, most = 0;
    const ULONGLONG giveUp = GetTickCount64() + 300000;
    while (GetTickCount64() < giveUp && !batch.Wait(50)) {
        // While only the progress line is there (the report begins with an empty row).
        const std::vector<std::wstring> rows = console.Rows();
        if (std::find(rows.begin(), rows.end(), L"") != rows.end()) continue;
        most = std::max(most, rows.size());
        for (const std::wstring& row : rows) widest = std::max(widest, row.size());
    }
    EXPECT_GE(most, 1u) << "the progress line was seen";
    EXPECT_TRUE(batch.Wait(300000));
    EXPECT_LE(widest, 39u) << "cut short of the last column";
    EXPECT_GE(1u, most) << "one row while cases run";
    const std::vector<std::wstring> rows = console.Rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(L"0 passed, 2 failed", rows[rows.size() - 2]);
    EXPECT_EQ(console.AttributeAt(rows.size() - 3), console.AttributeAt(rows.size() - 2)) << "no colours with NO_COLOR";
}

// Where a test's HTML report is copied for the browser test that the test
// script runs afterwards (tests/host/html-report.sh), when it asks.
void KeepForTheBrowser(const std::wstring& html, const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"REKENBATCH_KEEP_HTML", folder, MAX_PATH);
    // Does the same as KeepForOtherReaders for another variable: unset, empty or too long, it
    // leaves the page where it is.
    if (n == 0 || n >= MAX_PATH) return;
    EXPECT_TRUE(CopyFileW(html.c_str(), (std::wstring(folder) + L"\\" + name).c_str(), FALSE));
}

// --html: one page with every outcome, a hostile case name, engine message,
// engine version and XML text in it, none of which may become markup.
// tests/host/html-report.sh loads the page in Chromium.
TEST_F(RekenBatchTest, HtmlReportOfEveryOutcome) {
    // Written with XML escapes, since it goes into the inputs. After parsing it is a closing
    // script tag and an image with a handler, and that is what the report gets to show.
    const std::string hostile = "&lt;/script&gt;&lt;img src=x onerror=&quot;window.pwned=1&quot;&gt;";
    // An environment variable is not parsed as XML, so the version has the markup in plain form.
    testsupport::ScopedEnv version(L"REKENTEST_VERSIE", L"RekenTest </script><img src=x onerror=\"window.pwned=1\">");
    TempFolder cases(L"batchhtml");
    cases.MakeFolder(L"sub");
    cases.MakeFile(L"a_gr\u00fc\u00dfe.xml", KopieInput("<w v=\"1\"/>"));
    cases.MakeFile(L"a_gr\u00fc\u00dfe.expected.xml", KopieOutput("<w v=\"1\"/>"));
    cases.MakeFile(L"sub\\b_anders.xml", KopieInput("<regel b=\"1\"/><regel b=\"2\"/><t>anders</t>"));
    cases.MakeFile(L"sub\\b_anders.expected.xml",
                   KopieOutput("<regel b=\"1\"/><regel b=\"3\"/><t>" + hostile + "</t>"));
    cases.MakeFile(L"c_code.xml", KopieInput("", " code=\"5\""));
    cases.MakeFile(L"c_code.expected.xml", KopieOutput("", " code=\"5\""));
    cases.MakeFile(L"d_melding.xml", "<a rekentest=\"melding\" melding=\"" + hostile + "\"/>");
    cases.MakeFile(L"e_crash.xml", "<a rekentest=\"crash\"/>");
    // The engine gives no output here although an expected file exists, which is an outcome of its
    // own and no difference.
    cases.MakeFile(L"f_leeg.xml", "<a rekentest=\"leeg\"/>");
    cases.MakeFile(L"f_leeg.expected.xml", "<x/>");
    cases.MakeFile(L"g_slaap.xml", "<a rekentest=\"slaap\"/>");
    cases.MakeFile(L"h_zonder.xml", KopieInput(""));
    cases.MakeFile(L"i_onleesbaar.xml", KopieInput(""));
    // The expected file has no closing tag and cannot be parsed, so the case fails without a
    // comparison.
    cases.MakeFile(L"i_onleesbaar.expected.xml", "<kopie>");
    cases.MakeFile(L"j_antwoord.xml", "<a rekentest=\"geenxml\"/>");
    cases.MakeFile(L"k_invoer.xml", "dit is geen xml");
    cases.MakeFile(L"l_vast.xml", KopieInput(""));
    cases.MakeFile(L"l_vast.expected.xml", KopieOutput(""));
    cases.MakeFile(L"l_vast_out.xml", "<eerder/>");
    // The file name itself holds the characters &lt; and so on. A page that does not escape them
    // again would show another name than the one on disk.
    const std::wstring hostileName = L"m_&lt;i&gt;'&amp;.xml";  // as a file name may have it
    cases.MakeFile(hostileName, KopieInput(""));
    cases.MakeFile(L"m_&lt;i&gt;'&amp;.expected.xml", KopieOutput(""));
    const std::wstring html = cases / L"rapport.html";

    // Keeps the earlier output of l_vast.xml from being replaced while the run lasts, which gives
    // the outcome of an output that is not saved.
    HANDLE held = CreateFileW((cases / L"l_vast_out.xml").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --timeout 2 -j 2 --html " + Quoted(html));
    CloseHandle(held);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(L"", run.err);
    // The names run from a to m, 13 cases, of which a and m pass. The other 11 each stand for
    // another way to fail.
    EXPECT_EQ(L"2 passed, 11 failed", Lines(run.out).back()) << Utf8(run.out);

    const std::string bytes = testsupport::ReadBytes(html);
    ASSERT_FALSE(bytes.empty());
    const std::wstring page = platform::FromUtf8(bytes);
    EXPECT_EQ(0u, page.find(L"<!DOCTYPE html>"));
    size_t rows = 0;
    // Counts the rows by the beginning of their tag. The page must have one for each of the 13
    // cases, those that passed included.
    for (size_t at = page.find(L"<tr class=\"case "); at != std::wstring::npos;
         at = page.find(L"<tr class=\"case ", at + 1))
        ++rows;
    EXPECT_EQ(13u, rows);
    EXPECT_FALSE(Contains(page, L"<img")) << "nothing from a file or the engine becomes markup";
    // The & of the name has become &amp;, so &lt; reads as &amp;lt; in the page and the browser
    // shows the name as it is on disk.
    EXPECT_TRUE(Contains(page, L"<td class=\"name\">m_&amp;lt;i&amp;gt;&#39;&amp;amp;.xml</td>"));
    EXPECT_TRUE(Contains(page, L"RekenTest &lt;/script&gt;&lt;img src=x onerror=&quot;window.pwned=1&quot;&gt;"));
    // The mark carries the path of the difference, the same path that the console prints, so the
    // spot in the output can be tied to its line.
    EXPECT_TRUE(Contains(page, L"<mark class=\"d\" data-p=\"/kopie/a/regel[2]/@b\""));
    EXPECT_TRUE(Contains(page, L"<mark class=\"d\" data-p=\"/kopie/a/t/text()\""));
    KeepForTheBrowser(html, L"outcomes.html");

    // A report that cannot be written fails the run, as a JUnit file does.
    TempFolder one(L"batchhtmlfail");
    one.MakeFile(L"een.xml", KopieInput(""));
    one.MakeFile(L"een.expected.xml", KopieOutput(""));
    // The folder weg does not exist, so the page cannot be created.
    const BatchRun unwritable =
        RunBatch(L"Dov " + Quoted(one.Path()) + L" --html " + Quoted(one / L"weg\\rapport.html"));
    // The case itself passed and its total is still printed; the 1 and the message come from the
    // report alone.
    EXPECT_EQ(1u, unwritable.exitCode);
    EXPECT_EQ(0u, unwritable.err.find(L"RekenBatch: ")) << Utf8(unwritable.err);
    EXPECT_TRUE(Contains(unwritable.out, L"1 passed, 0 failed"));
}

// Rows marked as differing in numbers only, by case name, in the page's order.
std::vector<std::wstring> NumericRows(const std::wstring& page) {
    std::vector<std::wstring> names;
    const std::wstring mark = L" data-numeric=\"1\"", name = L"<td class=\"name\">";
    for (size_t at = page.find(mark); at != std::wstring::npos; at = page.find(mark, at + 1)) {
        // The mark stands in the tag that opens a row, so the first name cell behind it belongs to
        // the same row. The name ends at the next tag and is left as the page writes it.
        const size_t from = page.find(name, at) + name.size();
        names.push_back(page.substr(from, page.find(L'<', from) - from));
    }
    return names;
}

// --html: the cases whose every difference is between two decimal numbers
// (last digits of a port) are marked and get a box of their own, on one
// engine and on two; a merge of the results file gives the same marks.
// tests/host/html-report.sh reads the pages in Chromium.
TEST_F(RekenBatchTest, HtmlReportFiltersTheCasesThatDifferInNumbersOnly) {
    TempFolder one(L"batchgetal");
    // The text 2,75 against 2.7500001 is within the tolerance of 0.001, whichever decimal mark is
    // used. The attribute, 1.5 against 1.25, is the numeric difference that marks the case.
    one.MakeFile(L"a_getal.xml", KopieInput("<w v=\"1.5\">2,75</w>"));
    one.MakeFile(L"a_getal.expected.xml", KopieOutput("<w v=\"1.25\">2.7500001</w>"));
    // The attribute differs in numbers, but x against 2 does not. One difference of another kind
    // is enough to leave the case unmarked.
    one.MakeFile(L"b_woord.xml", KopieInput("<w v=\"1.5\">x</w>"));
    one.MakeFile(L"b_woord.expected.xml", KopieOutput("<w v=\"1.25\">2</w>"));
    // Besides a numeric difference the element <x> is missing, and a missing element is no pair of
    // numbers.
    one.MakeFile(L"c_ontbreekt.xml", KopieInput("<w v=\"2\"/>"));
    one.MakeFile(L"c_ontbreekt.expected.xml", KopieOutput("<w v=\"1\"/><x/>"));
    one.MakeFile(L"d_goed.xml", KopieInput("<w v=\"1\"/>"));
    one.MakeFile(L"d_goed.expected.xml", KopieOutput("<w v=\"1.0001\"/>"));
    one.MakeFile(L"e_code.xml", KopieInput("<w v=\"2\"/>", " code=\"5\""));
    one.MakeFile(L"e_code.expected.xml", KopieOutput("<w v=\"1\"/>", " code=\"5\""));
    TempFolder two(L"batchgetal twee");
    // Dov hands the engine its decimal marks as the user's separator: these become 1.25 and 1.5.
    two.MakeFile(L"a_getal.xml", TwinInput("waardeA=\"1,25\" waardeB=\"1,5\""));
    two.MakeFile(L"b_woord.xml", TwinInput("waardeA=\"1\" waardeB=\"een\""));
    // The values are 0.0001 apart, within 0.001, so the case is the same on both engines and has
    // nothing to mark.
    two.MakeFile(L"c_binnen.xml", TwinInput("waardeA=\"3.0001\" waardeB=\"3.0002\""));
    two.MakeFile(L"d_code.xml", TwinInput("waardeA=\"1\" waardeB=\"1.5\" codeB=\"3\""));
    // A difference of 0.01 is above the tolerance, and the minus sign does not keep the values
    // from being numbers.
    two.MakeFile(L"e_getal.xml", TwinInput("waardeA=\"-7\" waardeB=\"-7.01\""));
    TempFolder copies(L"batchgetal kopie");
    const std::wstring releaseB = copies / L"RekenTest-B.dll";
    const std::wstring registered = testsupport::ExeFolder() + L"RekenTest.dll";
    ASSERT_TRUE(CopyFileW(registered.c_str(), releaseB.c_str(), FALSE));

    const struct {
        const char* why;
        std::wstring run;
        std::vector<std::wstring> numeric;
        const wchar_t* keep;
    } rows[] = {
        // d_goed is within the tolerance; e_code's code is wrong besides.
        {"one engine", L"Dov " + Quoted(one.Path()) + L" --tolerance 0.001", {L"a_getal.xml"}, L"numeric-one.html"},
        // c_binnen is within the tolerance; d_code's result codes differ.
        {"two engines",
         L"Dov " + Quoted(two.Path()) + L" --against " + Quoted(releaseB) + L" --tolerance 0.001",
         {L"a_getal.xml", L"e_getal.xml"},
         L"numeric-two.html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TempFolder out(L"batchgetal uit");
        const BatchRun run = RunBatch(row.run + L" --out " + Quoted(out.Path()) + L" --html " +
                                      Quoted(out / L"run.html") + L" --results " + Quoted(out / L"run.jsonl"));
        EXPECT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
        const std::wstring page = platform::FromUtf8(testsupport::ReadBytes(out / L"run.html"));
        EXPECT_EQ(row.numeric, NumericRows(page)) << Utf8(run.out);
        // The number in the label of the box has to agree with the rows that are marked.
        EXPECT_TRUE(Contains(page,
                             L"id=\"numeric-only\"> <span class=\"tag num\">NUMERIC</span> Only numeric "
                             L"differences (" +
                                 std::to_wstring(row.numeric.size()) + L")"));
        // The merge of the run's results file marks the same cases.
        const BatchRun merge =
            RunBatch(L"--merge " + Quoted(out / L"run.jsonl") + L" --html " + Quoted(out / L"merged.html"));
        // The merged run has the same failures, so it ends with 1 as the run itself did.
        EXPECT_EQ(1u, merge.exitCode) << Utf8(merge.err);
        // The results file must carry what decides the mark, because the merge has no engine and
        // no outputs to compare anew.
        EXPECT_EQ(row.numeric, NumericRows(platform::FromUtf8(testsupport::ReadBytes(out / L"merged.html"))));
        KeepForTheBrowser(out / L"merged.html", row.keep);
    }
    // Where no case differs in numbers only there is no box for them.
    TempFolder out(L"batchgetal geen");
    // With a tolerance of 1 the 0.25 of a_getal.xml no longer counts. The cases that still fail
    // have a word, a missing element or a wrong code among their reasons.
    const BatchRun none = RunBatch(L"Dov " + Quoted(one.Path()) + L" --out " + Quoted(out.Path()) + L" --html " +
                                   Quoted(out / L"run.html") + L" --tolerance 1");
    const std::wstring page = platform::FromUtf8(testsupport::ReadBytes(out / L"run.html"));
    EXPECT_TRUE(NumericRows(page).empty());
    EXPECT_FALSE(Contains(page, L"id=\"numeric-only\""));
}

// The results files of N shards merged give the report of one run over every
// case: its case lines, its closing report, its JUnit counts and messages and
// its exit code; both engines' too.
TEST_F(RekenBatchTest, ShardsMergeIntoTheReportOfOneRun) {
    TempFolder cases(L"batchmerge");
    cases.MakeFolder(L"sub");
    cases.MakeFile(L"a_goed.xml", KopieInput("<w v=\"1\"/>"));
    cases.MakeFile(L"a_goed.expected.xml", KopieOutput("<w v=\"1\"/>"));
    cases.MakeFile(L"b_anders.xml", KopieInput("<r b=\"1\"/>"));
    cases.MakeFile(L"b_anders.expected.xml", KopieOutput("<r b=\"2\"/>"));
    cases.MakeFile(L"c_code.xml", KopieInput("", " code=\"5\""));
    cases.MakeFile(L"c_code.expected.xml", KopieOutput("", " code=\"5\""));
    cases.MakeFile(L"d_fout.xml", "<a rekentest=\"fout\"/>");
    cases.MakeFile(L"f_stop.xml", "<a rekentest=\"stop\"/>");
    cases.MakeFile(L"sub\\g_goed.xml", KopieInput("<w/>"));
    cases.MakeFile(L"sub\\g_goed.expected.xml", KopieOutput("<w/>"));
    cases.MakeFile(L"sub\\h_zonder.xml", KopieInput(""));
    // A rule that judges b_anders (and does not let it pass) and one that matches nothing in the compared cases.
    cases.MakeFile(L"rekenbatch.rules", "/kopie/a/r/@b tolerance 0.5\n//nergens ignore\n");
    TempFolder copies(L"batchmerge kopie");
    const std::wstring releaseB = copies / L"RekenTest-B.dll";
    const std::wstring registered = testsupport::ExeFolder() + L"RekenTest.dll";
    ASSERT_TRUE(CopyFileW(registered.c_str(), releaseB.c_str(), FALSE));
    TempFolder twins(L"batchmerge twee");
    twins.MakeFile(L"beide.xml", TwinInput("faalA=\"1\" faalB=\"1\""));
    twins.MakeFile(L"code.xml", TwinInput("waardeA=\"1\" waardeB=\"1\" codeB=\"3\""));
    twins.MakeFile(L"eenB.xml", TwinInput("waardeA=\"1\" faalB=\"1\""));
    twins.MakeFile(L"gelijk.xml", TwinInput("waardeA=\"x\" waardeB=\"x\""));
    twins.MakeFile(L"verschil.xml", TwinInput("waardeA=\"1\" waardeB=\"2\""));

    const struct {
        const char* why;
        std::wstring run;  // the arguments of the run, without reports
        unsigned shards;
        const wchar_t* suite;
        const wchar_t* aCase;   // shown on the merged page
        const wchar_t* paths;   // the console's table of paths
        const wchar_t* notice;  // the rule line that matched nothing, on the error output; empty: none
    } rows[] = {
        {"one engine", L"Dov " + Quoted(cases.Path()) + L" --code 0", 4, L"RekenBatch Dov", L"b_anders.xml",
         L"\nDifferences by path (cases, largest off, largest relative):\n  /kopie/a/r/@b  1  1  0.5\n\nEngine: ",
         // Compared: a_goed, b_anders, c_code and g_goed, in three shards.
         L"rekenbatch.rules:2: //nergens ignore matched nothing in 4 cases\n"},
        {"two engines, gated on speed",
         L"Dov " + Quoted(twins.Path()) + L" --against " + Quoted(releaseB) + L" --repeat 5 --max-slowdown 1.5", 3,
         L"RekenBatch Dov against", L"verschil.xml", L"\nDifferences by path (cases, largest off, largest relative):\n",
         L""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TempFolder out(L"batchmerge uit");
        const std::wstring outOption = L" --out " + Quoted(out.Path());
        const BatchRun whole = RunBatch(row.run + outOption + L" --junit " + Quoted(out / L"whole.junit") +
                                        L" --results " + Quoted(out / L"whole.jsonl"));
        EXPECT_EQ(1u, whole.exitCode) << Utf8(whole.err);
        std::wstring files;
        for (unsigned k = 1; k <= row.shards; ++k) {
            const std::wstring shard = std::to_wstring(k) + L"/" + std::to_wstring(row.shards);
            const std::wstring results = out / (L"shard" + std::to_wstring(k) + L".jsonl");
            const std::wstring junit = out / (L"shard" + std::to_wstring(k) + L".junit");
            const BatchRun part = RunBatch(row.run + outOption + L" --shard " + shard + L" --results " +
                                           Quoted(results) + L" --junit " + Quoted(junit));
            EXPECT_NE(2u, part.exitCode) << Utf8(part.err);
            files += L" " + Quoted(results);
            platform::ComInit com;
            platform::XmlDocument report;
            ASSERT_NO_THROW(report.LoadFromFile(junit));
            const platform::XmlElement suites = platform::ReadElementTree(report);
            for (const auto& s : suites.content)
                if (s.element && s.element->name == L"testsuite") {
                    EXPECT_EQ(std::wstring(row.suite) + L" shard " + shard, Attr(*s.element, L"name"));
                    EXPECT_TRUE(std::regex_match(Attr(*s.element, L"timestamp"),
                                                 std::wregex(L"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d")));
                    EXPECT_NE(L"", Attr(*s.element, L"hostname"));
                }
            KeepForOtherReaders(
                junit, std::wstring(row.shards == 4 ? L"one" : L"two") + L"-shard" + std::to_wstring(k) + L".junit");
        }
        const std::wstring merged = out / L"merged.junit";
        const BatchRun merge =
            RunBatch(L"--merge" + files + L" --junit " + Quoted(merged) + L" --html " + Quoted(out / L"merged.html"));
        EXPECT_EQ(whole.exitCode, merge.exitCode) << Utf8(merge.err);
        // The rules' use summed over the shards: what the whole run said.
        EXPECT_EQ(whole.err, merge.err);
        EXPECT_TRUE(std::wstring(row.notice).empty() ? merge.err.empty() : Contains(merge.err, row.notice))
            << Utf8(merge.err);
        EXPECT_TRUE(Contains(merge.out, row.paths)) << Utf8(merge.out);
        // The same report but the run's times (two engines: the times section).
        auto untimed = [](const std::wstring& text) {
            std::wstring kept;
            for (const std::wstring& line : Lines(text))
                if (!std::regex_search(line, std::wregex(L"\\d\\.\\d{3} s|B/A|Times:|Slowed"))) kept += line + L"\n";
            return kept;
        };
        EXPECT_EQ(untimed(whole.out), untimed(merge.out)) << Utf8(merge.out);
        EXPECT_EQ(row.shards == 4 ? 7u : 5u, CaseLines(merge.out).size()) << Utf8(merge.out);
        if (row.shards == 3) {
            // Too short on both sides, or without times on a side: the merged gate compared nothing.
            EXPECT_TRUE(Contains(merge.out,
                                 L"\nNot compared (2 of 5 selected cases):\n  beide.xml: no time on A or B\n"
                                 L"  eenB.xml: no time on B\n"
                                 L"Speed gate --max-slowdown 1.50: failed: no case was compared\n"))
                << Utf8(merge.out);
            EXPECT_EQ(L"1 same, 4 not the same; speed gate failed", Lines(merge.out).back());
        }

        platform::ComInit com;
        platform::XmlDocument one, all;
        ASSERT_NO_THROW(one.LoadFromFile(out / L"whole.junit"));
        ASSERT_NO_THROW(all.LoadFromFile(merged));
        const JUnitSuite a = ReadJUnit(one), b = ReadJUnit(all);
        EXPECT_EQ(a.tests, b.tests);
        EXPECT_EQ(a.failures, b.failures);
        EXPECT_EQ(a.errors, b.errors);
        EXPECT_EQ(a.cases, b.cases);
        for (unsigned k = 1; k <= row.shards; ++k)
            EXPECT_TRUE(Contains(b.properties, L"shard." + std::to_wstring(k) + L".machine=")) << Utf8(b.properties);
        KeepForOtherReaders(merged, std::wstring(row.shards == 4 ? L"one" : L"two") + L"-merged.junit");
        // The suite's output for CI readers: the table and the rule line.
        const std::wstring junitText = platform::FromUtf8(testsupport::ReadBytes(merged));
        EXPECT_TRUE(Contains(junitText, L"<system-out>Differences by path")) << Utf8(junitText);
        if (*row.notice) {
            EXPECT_TRUE(Contains(junitText, L"Rule lines that matched nothing:\n  " +
                                                std::wstring(row.notice).substr(0, std::wcslen(row.notice) - 1)));
        }
        const std::wstring page = platform::FromUtf8(testsupport::ReadBytes(out / L"merged.html"));
        EXPECT_TRUE(Contains(page, row.aCase));
        EXPECT_TRUE(Contains(page, L"<section id=\"paths\"")) << "the table of paths";
        EXPECT_EQ(*row.notice != 0, Contains(page, L"<code>//nergens ignore</code> matched nothing in 4 cases"));
        EXPECT_TRUE(
            Contains(page, L"<th>Shard " + std::to_wstring(row.shards) + L"/" + std::to_wstring(row.shards) + L"</th>"))
            << "each shard's run named";
        KeepForTheBrowser(out / L"merged.html", std::wstring(row.shards == 4 ? L"one" : L"two") + L"-merged.html");

        // A whole run's results alone give that run's report: no shard to name.
        const BatchRun alone = RunBatch(L"--merge " + Quoted(out / L"whole.jsonl") + L" --junit " +
                                        Quoted(out / L"alone.junit") + L" --html " + Quoted(out / L"alone.html"));
        EXPECT_EQ(whole.exitCode, alone.exitCode) << Utf8(alone.err);
        EXPECT_EQ(untimed(whole.out), untimed(alone.out)) << Utf8(alone.out);
        EXPECT_FALSE(Contains(platform::FromUtf8(testsupport::ReadBytes(out / L"alone.html")), L"<th>Shard"));
        EXPECT_FALSE(Contains(platform::FromUtf8(testsupport::ReadBytes(out / L"alone.junit")), L"\"shard."));
    }
}

// What is no complete set of one run's shards is refused before any report.
TEST_F(RekenBatchTest, MergeRefusesWhatIsNoCompleteSetOfOneRunsShards) {
    TempFolder cases(L"batchmergeweg");
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) {
        cases.MakeFile(std::wstring(name) + L".xml", KopieInput("<r/>"));
        cases.MakeFile(std::wstring(name) + L".expected.xml", KopieOutput("<r/>"));
    }
    TempFolder copies(L"batchmergeweg kopie");
    const std::wstring other = copies / L"RekenTest.dll";
    const std::wstring registered = testsupport::ExeFolder() + L"RekenTest.dll";
    ASSERT_TRUE(CopyFileW(registered.c_str(), other.c_str(), FALSE));
    TempFolder out(L"batchmergeweg uit");
    const std::wstring run = L"Dov " + Quoted(cases.Path()) + L" --out " + Quoted(out.Path());
    auto shard = [&](const std::wstring& name, const std::wstring& options) {
        const std::wstring results = out / name;
        const BatchRun r = RunBatch(run + options + L" --results " + Quoted(results));
        EXPECT_EQ(0u, r.exitCode) << Utf8(r.err);
        return results;
    };
    const std::wstring one = shard(L"1.jsonl", L" --shard 1/2"), two = shard(L"2.jsonl", L" --shard 2/2"),
                       third = shard(L"3.jsonl", L" --shard 1/3"), whole = shard(L"heel.jsonl", L""),
                       dll = shard(L"dll.jsonl", L" --shard 2/2 --dll " + Quoted(other)),
                       code = shard(L"code.jsonl", L" --shard 2/2 --code 0");
    // A case twice: shard 1's file with shard 2's first case in it.
    const std::string twoText = testsupport::ReadBytes(two);
    const size_t headEnd = twoText.find('\n') + 1;
    const std::string firstCase = twoText.substr(headEnd, twoText.find('\n', headEnd) + 1 - headEnd);
    // Its first line names it and its last line counts it: a complete file.
    std::string twiceText = testsupport::ReadBytes(one);
    twiceText.replace(twiceText.find("\"cases\":[\"a.xml\",\"b.xml\"]"), 25,
                      "\"cases\":[\"a.xml\",\"b.xml\",\"c.xml\"]");
    twiceText.replace(twiceText.find("{\"complete\":2}\n"), 15, firstCase + "{\"complete\":3}\n");
    const std::wstring twice = cases.MakeFile(L"twice.jsonl", twiceText);
    // Only a line added after the last: not complete as it is.
    const std::wstring added = cases.MakeFile(L"added.jsonl", testsupport::ReadBytes(one) + firstCase);
    const std::wstring notResults = cases.MakeFile(L"geen.jsonl", "{\"results\":\"iets anders\"}\n");
    // Shard 2's file as a copy or upload cut at a line's end leaves it: without
    // its last line, without a case line, its first line alone.
    std::vector<std::string> twoLines;
    for (size_t at = 0; at < twoText.size();) {
        const size_t end = twoText.find('\n', at) + 1;
        twoLines.push_back(twoText.substr(at, end - at));
        at = end;
    }
    ASSERT_EQ(4u, twoLines.size()) << "a head, c and d, the last line";
    const std::wstring cut = cases.MakeFile(L"cut.jsonl", twoLines[0] + twoLines[1] + twoLines[2]),
                       lost = cases.MakeFile(L"lost.jsonl", twoLines[0] + twoLines[2] + twoLines[3]),
                       headOnly = cases.MakeFile(L"head.jsonl", twoLines[0]);
    std::string hugeText = twoText;
    hugeText.replace(hugeText.find("\"shards\":2"), 10, "\"shards\":4294967295");
    const std::wstring huge = cases.MakeFile(L"huge.jsonl", hugeText);
    std::string distantText = twoText;
    distantText.replace(distantText.find("\"found\":4"), 9, "\"found\":1000000000000000");
    const std::wstring distant = cases.MakeFile(L"far.jsonl", distantText);
    // Speed settings the run text does not match (an edited file): the merge would gate by the first shard's.
    std::string fasterText = twoText;
    fasterText.replace(fasterText.find("\"repeats\":1"), 11, "\"repeats\":5");
    const std::wstring faster = cases.MakeFile(L"repeats.jsonl", fasterText);

    const struct {
        const char* why;
        std::vector<std::wstring> files;
        std::wstring message;
    } rows[] = {
        {"a shard missing", {one}, L"shard 2/2 is missing: every shard's results file is needed"},
        {"a shard twice", {one, two, one}, L"shard 1/2 is given twice: " + one + L" (run {"},
        {"a line after the last", {added, two}, added + L", line 5: a line after the one that marks the file complete"},
        {"a case in two shards", {twice, two}, L"the case c.xml is in " + twice + L" and in " + two},
        {"shards of other numbers", {one, third}, L"is shard 1/2, " + third + L" shard 1/3"},
        {"other speed settings", {one, faster}, faster + L" are of other runs: their speed settings (--repeat, "},
        {"a whole run with a shard", {whole, two}, whole + L" is no shard: its run took every selected case"},
        {"another engine's DLL", {one, dll}, L"other engines: their answers are no one run's; A: DLL: "},
        {"another run's settings",
         {one, code},
         L"are of other runs (code: (none) in " + one + L", 0 in " + code + L")"},
        {"no results file", {notResults}, L"not a results file of this RekenBatch"},
        {"a file cut at a line's end", {one, cut}, cut + L": cut short: no last line marks it complete (2 of the 2 "},
        {"a case line lost", {one, lost}, lost + L", line 2: the case d.xml where the first line names c.xml"},
        {"a file of its first line only", {one, headOnly}, headOnly + L": cut short"},
        {"more shards than --shard takes", {one, huge}, huge + L", line 1: \"shards\" is beyond 2147483647"},
        {"more cases found than there are",
         {one, distant},
         L"their folders held other cases (4 cases found in " + one + L", 1000000000000000 in " + distant + L")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::wstring files;
        for (const std::wstring& f : row.files) files += L" " + Quoted(f);
        const std::wstring junit = out / L"merged.junit";
        DeleteFileW(junit.c_str());
        const BatchRun merge = RunBatch(L"--merge" + files + L" --junit " + Quoted(junit));
        EXPECT_EQ(2u, merge.exitCode);
        EXPECT_TRUE(Contains(merge.err, row.message)) << Utf8(merge.err);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(junit.c_str())) << "no report";
    }
    // Folders and filters are the same in another letter case: the shards merge.
    std::wstring upper = cases.Path();
    CharUpperW(&upper[0]);
    const std::wstring upperOne = out / L"upper.jsonl";
    const BatchRun upperRun = RunBatch(L"Dov " + Quoted(upper) + L" --out " + Quoted(out.Path()) +
                                       L" --filter *.XML --shard 1/2 --results " + Quoted(upperOne));
    EXPECT_EQ(0u, upperRun.exitCode) << Utf8(upperRun.err);
    const std::wstring lowerTwo = shard(L"lower.jsonl", L" --filter *.xml --shard 2/2");
    const BatchRun cased = RunBatch(L"--merge " + Quoted(upperOne) + L" " + Quoted(lowerTwo));
    EXPECT_EQ(0u, cased.exitCode) << Utf8(cased.err);
    EXPECT_TRUE(Contains(cased.out, L"\n4 passed, 0 failed\n")) << Utf8(cased.out);
    // A filter that differs says which field differs, with both values.
    const BatchRun filtered = RunBatch(L"--merge " + Quoted(one) + L" " + Quoted(lowerTwo));
    EXPECT_EQ(2u, filtered.exitCode);
    EXPECT_TRUE(Contains(filtered.err, L"(filter: (none) in " + one + L", *.xml in " + lowerTwo + L")"))
        << Utf8(filtered.err);
    // A case renamed between the shards' runs: shard 1/2 now takes b and c, shard 2/2 took c and d.
    ASSERT_TRUE(MoveFileW((cases / L"a.xml").c_str(), (cases / L"e.xml").c_str()));
    ASSERT_TRUE(MoveFileW((cases / L"a.expected.xml").c_str(), (cases / L"e.expected.xml").c_str()));
    const std::wstring renamed = shard(L"renamed.jsonl", L" --shard 1/2");
    const BatchRun afterRename = RunBatch(L"--merge " + Quoted(renamed) + L" " + Quoted(two));
    EXPECT_EQ(2u, afterRename.exitCode);
    EXPECT_TRUE(Contains(afterRename.err, L"are of other runs: their folders held other cases"))
        << Utf8(afterRename.err);
    // The options of a run do not go with a merge.
    const BatchRun mixed = RunBatch(L"--merge " + Quoted(one) + L" --shard 1/2");
    EXPECT_EQ(2u, mixed.exitCode);
    EXPECT_TRUE(Contains(mixed.err, L"--shard does not go with --merge")) << Utf8(mixed.err);
}

// Two folders that each hold an a.xml: two cases of one name, told apart by
// their places. Their shards merge, and so does the whole run's file.
TEST_F(RekenBatchTest, MergeTakesTwoCasesOfOneNameFromTwoFolders) {
    TempFolder first(L"batchmergenaam een"), second(L"batchmergenaam twee");
    first.MakeFile(L"a.xml", KopieInput("<r/>"));
    first.MakeFile(L"a.expected.xml", KopieOutput("<r/>"));
    second.MakeFile(L"a.xml", KopieInput("<r/>"));
    second.MakeFile(L"a.expected.xml", KopieOutput("<x/>"));
    TempFolder out(L"batchmergenaam uit");
    const std::wstring run = L"Dov " + Quoted(first.Path()) + L" " + Quoted(second.Path());
    std::wstring shards;
    for (const wchar_t* n : {L"1", L"2"}) {
        const std::wstring results = out / (std::wstring(n) + L".jsonl");
        const BatchRun r = RunBatch(run + L" --shard " + n + L"/2 --results " + Quoted(results));
        EXPECT_EQ(std::wstring(n) == L"1" ? 0u : 1u, r.exitCode) << Utf8(r.err);
        shards += L" " + Quoted(results);
    }
    const std::wstring whole = out / L"heel.jsonl";
    EXPECT_EQ(1u, RunBatch(run + L" --results " + Quoted(whole)).exitCode);
    for (const std::wstring& files : {shards, L" " + Quoted(whole)}) {
        SCOPED_TRACE(Utf8(files));
        const BatchRun merged = RunBatch(L"--merge" + files);
        EXPECT_EQ(1u, merged.exitCode) << Utf8(merged.err);
        EXPECT_EQ(L"", merged.err);
        const auto lines = CaseLines(merged.out);
        ASSERT_EQ(2u, lines.size()) << Utf8(merged.out);
        EXPECT_EQ(0u, lines[0].find(L"PASS     a.xml")) << Utf8(merged.out);
        EXPECT_EQ(0u, lines[1].find(L"FAIL     a.xml")) << Utf8(merged.out);
        EXPECT_EQ(L"1 passed, 1 failed", Lines(merged.out).back());
    }
}

// The rerun of a sharded run, as the manual's CI flow has it: each shard
// reruns what it failed, one with nothing to rerun still writes its results,
// and the merge takes them all.
TEST_F(RekenBatchTest, MergeTakesTheShardsOfARerunThatHadNothingToRerun) {
    TempFolder cases(L"batchmergererun");
    cases.MakeFile(L"a.xml", KopieInput("<r/>"));
    cases.MakeFile(L"a.expected.xml", KopieOutput("<r/>"));
    cases.MakeFile(L"b.xml", KopieInput("<r/>"));
    cases.MakeFile(L"b.expected.xml", KopieOutput("<x/>"));
    TempFolder out(L"batchmergererun uit");
    std::wstring files;
    for (const wchar_t* rerunOption : {L"", L" --rerun-failed"}) {
        const std::wstring rerun = rerunOption;
        SCOPED_TRACE(Utf8(rerun));
        files.clear();
        for (int k = 1; k <= 2; ++k) {
            // Each shard on a machine of its own: a state of its own.
            const std::wstring machine = out / (L"shard" + std::to_wstring(k));
            CreateDirectoryW(machine.c_str(), nullptr);
            const std::wstring results = machine + L"\\results.jsonl";
            const BatchRun part =
                RunBatch(L"Dov " + Quoted(cases.Path()) + L" --out " + Quoted(machine) + L" --shard " +
                         std::to_wstring(k) + L"/2" + rerun + L" --results " + Quoted(results));
            EXPECT_EQ(k == 1 ? 0u : 1u, part.exitCode) << Utf8(part.out) << Utf8(part.err);
            if (k == 1 && !rerun.empty()) {
                EXPECT_TRUE(Contains(part.out, L"Nothing to rerun: the selected case passed")) << Utf8(part.out);
            }
            files += L" " + Quoted(results);
        }
        const BatchRun merged = RunBatch(L"--merge" + files);
        EXPECT_EQ(1u, merged.exitCode) << Utf8(merged.err);
        EXPECT_EQ(L"", merged.err);
        EXPECT_EQ(rerun.empty() ? (std::vector<std::wstring>{L"PASS     a.xml", L"FAIL     b.xml"})
                                : std::vector<std::wstring>{L"FAIL     b.xml"},
                  CaseHeads(merged.out))
            << Utf8(merged.out);
        EXPECT_TRUE(Contains(merged.out, L"Engine: DovReken.DovData RekenTest 1.0")) << Utf8(merged.out);
    }
}

// --repeat with --max-slowdown: B a third slower than A on some cases trips
// the gate and names exactly those cases; B as fast as A does not.
TEST_F(RekenBatchTest, TheSpeedGateNamesTheCasesThatAreSignificantlySlower) {
    TempFolder copies(L"batchsnel kopie");
    const std::wstring releaseB = copies / L"RekenTest-B.dll";
    const std::wstring registered = testsupport::ExeFolder() + L"RekenTest.dll";
    ASSERT_TRUE(CopyFileW(registered.c_str(), releaseB.c_str(), FALSE));
    const struct {
        const char* why;
        std::vector<std::pair<std::wstring, std::string>> cases;
        DWORD exitCode;
        std::vector<std::wstring> slower;  // the cases named, in order
    } rows[] = {
        // Microseconds on A, milliseconds on B: a slowdown, not a case too short to time.
        // (First: the page of the row below is the one kept for the browser.)
        {"a short case a thousand times slower on B",
         {{L"a", "slaapA=\"15\" slaapB=\"15\""}, {L"b_kort", "slaapB=\"8\""}},
         1,
         {L"b_kort.xml"}},
        {"B slower on two cases",
         {{L"a", "slaapA=\"15\" slaapB=\"15\""},
          {L"b_traag", "slaapA=\"15\" slaapB=\"21\""},
          {L"c", "slaapA=\"15\" slaapB=\"15\""},
          {L"d_traag", "slaapA=\"20\" slaapB=\"28\""},
          {L"e", "slaapA=\"15\" slaapB=\"14\""},
          {L"f_kort", ""}},
         1,
         {L"b_traag.xml", L"d_traag.xml"}},
        {"B as fast as A",
         {{L"a", "slaapA=\"15\" slaapB=\"15\""},
          {L"b", "slaapA=\"20\" slaapB=\"20\""},
          {L"c", "slaapA=\"15\" slaapB=\"15\""}},
         0,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TempFolder cases(L"batchsnel");
        for (const auto& [name, attrs] : row.cases)
            cases.MakeFile(name + L".xml", TwinInput("waardeA=\"1\" waardeB=\"1\" " + attrs));
        TempFolder out(L"batchsnel uit");
        const std::wstring junit = out / L"snel.junit";
        const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --against " + Quoted(releaseB) + L" --out " +
                                      Quoted(out.Path()) + L" --repeat 5 --max-slowdown 1.10 -j 2 --junit " +
                                      Quoted(junit) + L" --html " + Quoted(out / L"snel.html"));
        EXPECT_EQ(row.exitCode, run.exitCode) << Utf8(run.out) << Utf8(run.err);
        const auto lines = Lines(run.out);
        std::vector<std::wstring> named;
        bool inList = false;
        for (const std::wstring& line : lines) {
            if (line == L"Significantly slower than 1.10 times A:") {
                inList = true;
                continue;
            }
            if (inList && line.compare(0, 2, L"  ") != 0) inList = false;
            if (inList) named.push_back(line.substr(line.rfind(L"  ") + 2));
        }
        EXPECT_EQ(row.slower, named) << Utf8(run.out);
        EXPECT_TRUE(Contains(run.out, L"Speed, the median of 5 calls a case: B/A ")) << Utf8(run.out);
        EXPECT_TRUE(Contains(run.out, row.exitCode ? L"Speed gate --max-slowdown 1.10: failed: B is slower than 1.10 "
                                                   : L"Speed gate --max-slowdown 1.10: passed"))
            << Utf8(run.out);
        EXPECT_EQ(std::to_wstring(row.cases.size()) + L" same, 0 not the same; speed gate " +
                      (row.exitCode ? L"failed" : L"passed"),
                  Lines(run.out).back())
            << "the verdict, the gate's too, last";
        EXPECT_FALSE(Contains(run.out, L"Not compared")) << Utf8(run.out);
        // A case without a sleep is named as too short to time (tests/batch/judge/Speed_test.cpp), or
        // at least not as slower: the list above holds only the two.
        platform::ComInit com;
        platform::XmlDocument report;
        ASSERT_NO_THROW(report.LoadFromFile(junit));
        const JUnitSuite suite = ReadJUnit(report);
        EXPECT_EQ(std::to_wstring(row.slower.size()), suite.failures);
        for (const std::wstring& name : row.slower)
            EXPECT_TRUE(Contains(suite.cases, name + L" failure:B takes ")) << Utf8(suite.cases);
        // The page marks them: tests/host/html-report.mjs reads it in Chromium.
        const std::wstring page = platform::FromUtf8(testsupport::ReadBytes(out / L"snel.html"));
        size_t marked = 0;
        for (size_t at = page.find(L"data-slower=\"1\""); at != std::wstring::npos;
             at = page.find(L"data-slower=\"1\"", at + 1))
            ++marked;
        EXPECT_EQ(row.slower.size(), marked);
        if (row.exitCode) KeepForTheBrowser(out / L"snel.html", L"speed.html");
        // A failed gate is the suite's: the rerun of what failed takes every
        // pair again (their outputs were the same) and judges the gate anew.
        if (row.exitCode) {
            const BatchRun rerun =
                RunBatch(L"Dov " + Quoted(cases.Path()) + L" --against " + Quoted(releaseB) + L" --out " +
                         Quoted(out.Path()) + L" --repeat 5 --max-slowdown 1.10 -j 2 --rerun-failed");
            EXPECT_EQ(1u, rerun.exitCode) << Utf8(rerun.out) << Utf8(rerun.err);
            EXPECT_EQ(std::to_wstring(row.cases.size()) + L" same, 0 not the same; speed gate failed",
                      Lines(rerun.out).back())
                << Utf8(rerun.out);
        }
    }
}

// An answer that changes between the calls of --repeat is no answer to rely on.
TEST_F(RekenBatchTest, AnAnswerThatChangesBetweenRepeatsIsAFailure) {
    TempFolder cases(L"batchwissel");
    // The control case: three calls with the same answer pass as one would.
    cases.MakeFile(L"vast.xml", TwinInput("waardeA=\"1\""));
    cases.MakeFile(L"vast.expected.xml", "<tweeling waarde=\"1\"/>");
    // With this attribute the answer changes between the calls. The verdict has to be UNSTABLE and
    // not a difference from the expected file.
    cases.MakeFile(L"wissel.xml", TwinInput("waardeA=\"1\" wisselA=\"1\""));
    cases.MakeFile(L"wissel.expected.xml", "<tweeling waarde=\"1\"/>");
    // The change shows only when a case is called more than once, hence --repeat 3.
    const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --repeat 3 -j 1");
    EXPECT_EQ(1u, run.exitCode) << Utf8(run.err);
    const std::vector<std::wstring> expected = {
        L"PASS     vast.xml",
        L"UNSTABLE wissel.xml  (the answer changed between calls: call 2 of 3 gave another output than call 1",
    };
    const auto lines = CaseLines(run.out);
    ASSERT_EQ(expected.size(), lines.size()) << Utf8(run.out);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(0u, lines[i].find(expected[i])) << Utf8(lines[i]);
    EXPECT_TRUE(Contains(run.out, L"1 unstable")) << Utf8(run.out);
}

// --save-times keeps one engine's times; --baseline compares a later run of
// another engine with them, with the same gate, without running the first.
TEST_F(RekenBatchTest, AStoredBaselineGatesARunWithoutTheOldEngine) {
    TempFolder copies(L"batchbasis kopie");
    const std::wstring releaseB = copies / L"RekenTest-B.dll";
    ASSERT_TRUE(CopyFileW((testsupport::ExeFolder() + L"RekenTest.dll").c_str(), releaseB.c_str(), FALSE));
    TempFolder cases(L"batchbasis");
    for (const auto& [name, attrs] : {std::pair<std::wstring, std::string>{L"a", "slaapA=\"15\" slaapB=\"15\""},
                                      {L"b_traag", "slaapA=\"15\" slaapB=\"21\""},
                                      {L"c", "slaapA=\"20\" slaapB=\"19\""}}) {
        cases.MakeFile(name + L".xml", TwinInput("waardeA=\"1\" waardeB=\"1\" " + attrs));
        cases.MakeFile(name + L".expected.xml", "<tweeling waarde=\"1\"/>");
    }
    TempFolder kept(L"batchbasis tijden");
    const std::wstring base = kept / L"basis.jsonl";
    const BatchRun first = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --repeat 5 --save-times " + Quoted(base));
    EXPECT_EQ(0u, first.exitCode) << Utf8(first.out) << Utf8(first.err);
    const std::string stored = testsupport::ReadBytes(base);
    EXPECT_EQ(0u, stored.find("{\"times\":\"RekenBatch times 1\",\"engine\":\"DovReken.DovData RekenTest 1.0"))
        << stored;

    const std::wstring later = L"Dov " + Quoted(cases.Path()) + L" --dll " + Quoted(releaseB) + L" --repeat 5";
    const std::wstring gatedJUnit = kept / L"gated.junit";
    const BatchRun gated =
        RunBatch(later + L" --baseline " + Quoted(base) + L" --max-slowdown 1.10 --junit " + Quoted(gatedJUnit));
    EXPECT_EQ(1u, gated.exitCode) << Utf8(gated.out) << Utf8(gated.err);
    EXPECT_TRUE(Contains(gated.out, L"\nBaseline (A): DovReken.DovData RekenTest 1.0 (registered), "))
        << Utf8(gated.out);
    EXPECT_FALSE(Contains(gated.out, L"weaker comparison")) << "the same machine and bitness";
    EXPECT_TRUE(Contains(gated.out, L"Significantly slower than 1.10 times A:\n")) << Utf8(gated.out);
    EXPECT_TRUE(
        std::regex_search(gated.out, std::wregex(L"\n  1\\.[3-5]\\dx +[0-9.]+ ms -> [0-9.]+ ms  b_traag\\.xml\n")))
        << Utf8(gated.out);
    EXPECT_TRUE(
        Contains(gated.out, L"Speed gate --max-slowdown 1.10: failed: B is slower than 1.10 times A on 1 case"));
    EXPECT_EQ(L"3 passed, 0 failed; speed gate failed", Lines(gated.out).back())
        << "the answers are right, the gate's verdict last";
    // The gate's failure is the suite's, not only its slower case's: a rerun of
    // what failed takes every case again and judges the gate anew, not
    // "nothing to rerun" and a pass.
    const BatchRun rerun = RunBatch(later + L" --baseline " + Quoted(base) + L" --max-slowdown 1.10 --junit " +
                                    Quoted(kept / L"rerun.junit") + L" --rerun-failed");
    EXPECT_EQ(1u, rerun.exitCode) << Utf8(rerun.out) << Utf8(rerun.err);
    EXPECT_EQ(3u, CaseLines(rerun.out).size()) << Utf8(rerun.out);
    EXPECT_EQ(L"3 passed, 0 failed; speed gate failed", Lines(rerun.out).back()) << Utf8(rerun.out);

    // The same times as if kept on another machine: said, and still compared.
    std::string elsewhere = stored;
    const size_t machine = elsewhere.find("\"machine\":\"") + 11;
    elsewhere.replace(machine, elsewhere.find('"', machine) - machine, "ANDERE-PC");
    const std::wstring other = kept.MakeFile(L"elders.jsonl", elsewhere);
    const BatchRun weaker = RunBatch(later + L" --baseline " + Quoted(other));
    EXPECT_EQ(0u, weaker.exitCode) << "no gate: " << Utf8(weaker.err);
    EXPECT_TRUE(Contains(weaker.out, L"The baseline ran on another machine (ANDERE-PC): a weaker comparison"))
        << Utf8(weaker.out);

    // Shards of the gated run, each with its results: their merge gives the
    // gate of one run over every case, and fails as it does.
    TempFolder shards(L"batchbasis shards");
    std::wstring files;
    for (int k = 1; k <= 2; ++k) {
        const std::wstring results = shards / (L"s" + std::to_wstring(k) + L".jsonl");
        const BatchRun part = RunBatch(later + L" --baseline " + Quoted(base) + L" --max-slowdown 1.10 --shard " +
                                       std::to_wstring(k) + L"/2 --results " + Quoted(results));
        EXPECT_NE(2u, part.exitCode) << Utf8(part.err);
        files += L" " + Quoted(results);
    }
    const std::wstring mergedJUnit = shards / L"all.junit";
    const BatchRun merged = RunBatch(L"--merge" + files + L" --junit " + Quoted(mergedJUnit));
    EXPECT_EQ(1u, merged.exitCode) << Utf8(merged.out) << Utf8(merged.err);
    // The JUnit files of the run and of the merge both name the slower case.
    {
        platform::ComInit com;
        for (const std::wstring& junit : {gatedJUnit, mergedJUnit}) {
            platform::XmlDocument report;
            ASSERT_NO_THROW(report.LoadFromFile(junit));
            const JUnitSuite suite = ReadJUnit(report);
            EXPECT_EQ(L"1", suite.failures) << Utf8(junit);
            EXPECT_TRUE(Contains(suite.cases, L"b_traag.xml failure:B takes ")) << Utf8(suite.cases);
            EXPECT_TRUE(Contains(suite.properties, L"speed.gate=failed;")) << Utf8(suite.properties);
        }
    }
    EXPECT_TRUE(Contains(merged.out, L"\nBaseline (A): DovReken.DovData RekenTest 1.0 (registered), "))
        << Utf8(merged.out);
    EXPECT_TRUE(
        Contains(merged.out, L"Speed gate --max-slowdown 1.10: failed: B is slower than 1.10 times A on 1 case"))
        << Utf8(merged.out);
    EXPECT_EQ(L"3 passed, 0 failed; speed gate failed", Lines(merged.out).back()) << Utf8(merged.out);
    // A shard gated against other kept times is of another run.
    const std::wstring otherShard = shards / L"s2-elders.jsonl";
    RunBatch(later + L" --baseline " + Quoted(other) + L" --max-slowdown 1.10 --shard 2/2 --results " +
             Quoted(otherShard));
    const BatchRun otherBase = RunBatch(L"--merge " + Quoted(shards / L"s1.jsonl") + L" " + Quoted(otherShard));
    EXPECT_EQ(2u, otherBase.exitCode);
    EXPECT_TRUE(Contains(otherBase.err, L"are of other runs (baseline content: ")) << Utf8(otherBase.err);
    // A shard that holds no case has nothing to look up in the baseline: not refused.
    const BatchRun emptyShard = RunBatch(later + L" --baseline " + Quoted(base) + L" --shard 1/4");
    EXPECT_EQ(0u, emptyShard.exitCode) << Utf8(emptyShard.out) << Utf8(emptyShard.err);
    EXPECT_FALSE(Contains(emptyShard.err, L"holds times of none")) << Utf8(emptyShard.err);

    const std::wstring bad = kept.MakeFile(L"geen.jsonl", "{\"results\":\"RekenBatch results 1\"}\n");
    const BatchRun refused = RunBatch(later + L" --baseline " + Quoted(bad));
    EXPECT_EQ(2u, refused.exitCode);
    EXPECT_TRUE(Contains(refused.err, L"not a times file of this RekenBatch")) << Utf8(refused.err);

    // Names are looked up letter case aside: the gate compares and passes.
    std::string upper = stored;
    for (const char* name : {"a.xml", "b_traag.xml", "c.xml"}) {
        const std::string quoted = std::string("\"case\":\"") + name + "\"";
        std::string big = quoted;
        for (char& ch : big) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        big.replace(0, 7, "\"case\":");
        upper.replace(upper.find(quoted), quoted.size(), big);
    }
    const std::wstring capitals = kept.MakeFile(L"hoofdletters.jsonl", upper);
    const BatchRun same = RunBatch(later + L" --baseline " + Quoted(capitals) + L" --max-slowdown 1.10 --filter a.xml");
    EXPECT_EQ(0u, same.exitCode) << Utf8(same.out) << Utf8(same.err);
    EXPECT_EQ(L"1 passed, 0 failed; speed gate passed", Lines(same.out).back()) << Utf8(same.out);

    // A case added since the baseline is named, and the gate does not pass on it.
    cases.MakeFile(L"d_nieuw.xml", TwinInput("waardeA=\"1\" waardeB=\"1\" slaapB=\"40\""));
    cases.MakeFile(L"d_nieuw.expected.xml", "<tweeling waarde=\"1\"/>");
    const BatchRun added =
        RunBatch(later + L" --baseline " + Quoted(base) + L" --max-slowdown 1.10 --filter a.xml --filter d_nieuw.xml");
    EXPECT_EQ(1u, added.exitCode) << Utf8(added.out) << Utf8(added.err);
    EXPECT_TRUE(Contains(added.out, L"\nNot compared (1 of 2 selected cases):\n  d_nieuw.xml: not in the baseline"))
        << Utf8(added.out);
    EXPECT_TRUE(Contains(added.out, L"Speed gate --max-slowdown 1.10: failed: 1 selected case was not compared\n"))
        << Utf8(added.out);
    EXPECT_EQ(L"2 passed, 0 failed; speed gate failed", Lines(added.out).back()) << Utf8(added.out);
}

}  // namespace
