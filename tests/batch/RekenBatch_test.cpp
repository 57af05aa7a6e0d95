// RekenBatch as shipped, started as a process under Wine with the test engine:
// every outcome of a case, the reports, the exit codes, accepting outputs,
// case lists, histories and Unicode names.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ComInit.h"
#include "platform/XmlDocument.h"
#include "platform/XmlTree.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Processes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"
#include "platform/Utf8.h"

namespace {

using testsupport::TempFolder;

struct BatchRun {
    DWORD exitCode = STILL_ACTIVE;
    std::wstring out;
    std::wstring err;
};

HANDLE InheritableFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Under Wine 8, once RekenBatch has started a worker, its standard handles
// stay open in the Wine server for a while after it has ended (not so when it
// started none); what it wrote is complete, so read beside that writer.
std::string ReadShared(const std::wstring& path) {
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

// What a test does while RekenBatch runs, given the process and its output file.
using WhileRunning = std::function<void(const PROCESS_INFORMATION&, const std::wstring&)>;

// Runs RekenBatch with `args`; its standard output and error are captured in files.
BatchRun RunBatch(const std::wstring& args, DWORD creationFlags = 0, const WhileRunning& whileRunning = nullptr) {
    TempFolder streams(L"batchstreams");
    const std::wstring outPath = streams / L"out.txt", errPath = streams / L"err.txt";
    BatchRun run;
    {
        HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
        const std::wstring exe = testsupport::ExeFolder() + L"RekenBatch.exe";
        std::wstring command = L"\"" + exe + L"\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out;
        si.hStdError = err;
        PROCESS_INFORMATION pi{};
        const BOOL started =
            CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, TRUE, creationFlags, nullptr, nullptr, &si, &pi);
        CloseHandle(out);
        CloseHandle(err);
        if (!started) {
            ADD_FAILURE() << "RekenBatch did not start";
            return run;
        }
        if (whileRunning) whileRunning(pi, outPath);
        if (WaitForSingleObject(pi.hProcess, 90000) == WAIT_TIMEOUT) {
            TerminateProcess(pi.hProcess, 99);
            ADD_FAILURE() << "RekenBatch did not end";
        }
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    run.out = platform::FromUtf8(ReadShared(outPath));
    run.err = platform::FromUtf8(ReadShared(errPath));
    return run;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The per-case lines: those before the first empty line.
std::vector<std::wstring> CaseLines(const std::wstring& out) {
    std::vector<std::wstring> lines;
    for (const auto& line : Lines(out)) {
        if (line.empty()) break;
        lines.push_back(line);
    }
    return lines;
}

std::string Utf8(const std::wstring& text) { return testsupport::Utf8(text); }

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// An input for the test engine's "kopie" mode and the output it gives.
std::string KopieInput(const std::string& inner, const std::string& attrs = "") {
    return "<a rekentest=\"kopie\"" + attrs + ">" + inner + "</a>";
}
std::string KopieOutput(const std::string& inner, const std::string& attrs = "") {
    return "<kopie>" + KopieInput(inner, attrs) + "</kopie>";
}

class RekenBatchTest : public ::testing::Test {
protected:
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
        L"ERROR    d_fout.xml  (Rekenfout in engine)",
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
    EXPECT_TRUE(Contains(two.out, L"    /kopie/a/regel[2]/@b: expected \"3\", actual \"2\"\n"));
    EXPECT_TRUE(Contains(two.out, L"\nEngine: DovReken.DovData RekenTest 1.0\n"));
    const auto all = Lines(two.out);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(L"1 passed, 8 failed", all.back());
    EXPECT_EQ(
        L"Passed 1; failed: 1 differ, 1 wrong result code, 1 no expected output, 0 no output, "
        L"0 unreadable expected output; errors: 1 engine error, 2 crashed, 2 time-out",
        all[all.size() - 2]);
    EXPECT_TRUE(testsupport::ReadBytes(cases / (unicodeName + L"_out.xml")).size() > 0) << "output beside the input";

    {
        platform::ComInit com;
        platform::XmlDocument report;
        ASSERT_NO_THROW(report.LoadFromFile(junit)) << "well-formed";
        const platform::XmlElement suites = platform::ReadElementTree(report);
        ASSERT_EQ(L"testsuites", suites.name);
        const platform::XmlElement* suite = nullptr;
        for (const auto& c : suites.content)
            if (c.element && c.element->name == L"testsuite") suite = c.element.get();
        ASSERT_NE(nullptr, suite);
        auto attr = [](const platform::XmlElement& e, const wchar_t* name) {
            for (const auto& a : e.attributes)
                if (a.name == name) return a.value;
            return std::wstring(L"(none)");
        };
        EXPECT_EQ(L"9", attr(*suite, L"tests"));
        EXPECT_EQ(L"3", attr(*suite, L"failures"));
        EXPECT_EQ(L"5", attr(*suite, L"errors"));
        std::wstring properties, cases;
        for (const auto& c : suite->content) {
            if (!c.element) continue;
            if (c.element->name == L"properties") {
                for (const auto& p : c.element->content)
                    if (p.element) properties += attr(*p.element, L"name") + L"=" + attr(*p.element, L"value") + L";";
            }
            if (c.element->name != L"testcase") continue;
            cases += attr(*c.element, L"name");
            for (const auto& f : c.element->content)
                if (f.element) cases += L" " + f.element->name + L":" + attr(*f.element, L"message");
            cases += L"\n";
        }
        EXPECT_EQ(L"engine.progid=DovReken.DovData;engine.version=RekenTest 1.0;decimal.separator=.;bitness=" +
                      std::to_wstring(sizeof(void*) * 8) + L";",
                  properties);
        EXPECT_TRUE(Contains(cases, unicodeName + L".xml\n"));
        EXPECT_TRUE(Contains(cases, L"d_fout.xml error:Rekenfout in engine\n"));
        EXPECT_TRUE(Contains(cases, L"f_stop.xml error:engine crashed (exit code 3)\n"));
        EXPECT_TRUE(Contains(cases, L"g_slaap.xml error:time-out after 2 s\n"));
        EXPECT_TRUE(Contains(cases, L"h_zonder.xml failure:no expected output\n"));
        EXPECT_TRUE(Contains(cases, L"sub\\b_anders.xml failure:1 difference\n"));
        EXPECT_TRUE(Contains(cases, L"sub\\c_code.xml failure:result code 5, expected 0\n"));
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
    const std::string gelijk = testsupport::ReadBytes(cases / L"gelijk.expected.xml");

    const BatchRun accept = RunBatch(L"Dov " + Quoted(cases.Path()) + L" --accept -j 2");
    EXPECT_EQ(0u, accept.exitCode) << Utf8(accept.out);
    EXPECT_EQ((std::vector<std::wstring>{L"PASS     gelijk.xml", L"CREATED  nieuw.xml", L"CHANGED  oud.xml"}),
              CaseLines(accept.out));
    EXPECT_TRUE(Contains(accept.out, L"Expected outputs written:\n  created  " + (cases / L"nieuw.expected.xml") +
                                         L"\n  changed  " + (cases / L"oud.expected.xml") + L"\n"));
    EXPECT_EQ(gelijk, testsupport::ReadBytes(cases / L"gelijk.expected.xml")) << "an equal one is left alone";
    EXPECT_EQ(testsupport::ReadBytes(cases / L"oud_out.xml"), testsupport::ReadBytes(cases / L"oud.expected.xml"));
    EXPECT_EQ(testsupport::ReadBytes(cases / L"nieuw_out.xml"), testsupport::ReadBytes(cases / L"nieuw.expected.xml"));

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
    root.MakeFile(L"in\\niet.xml", "<a rekentest=\"fout\"/>");  // not listed
    root.MakeFile(L"verwacht\\een.xml", KopieOutput("<e/>"));
    root.MakeFile(L"verwacht\\twee.xml", KopieOutput("", " code=\"7\""));
    root.MakeFile(L"verwacht\\drie.xml", KopieOutput("", " code=\"7\""));
    root.MakeFile(L"lijst\\cases.tsv",
                  "# input\thist1\thist2\texpected\tcode\r\n"
                  "..\\in\\een.xml\t\t\t..\\verwacht\\een.xml\t\r\n"
                  "\r\n"
                  "..\\in\\twee.xml\t\t\t..\\verwacht\\twee.xml\t7\r\n"
                  "..\\in\\drie.xml\t\t\t..\\verwacht\\drie.xml\t6\r\n");
    const BatchRun run = RunBatch(L"Dov " + Quoted(root / L"lijst\\cases.tsv") + L" -j 2");
    EXPECT_EQ(1u, run.exitCode);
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
    root.MakeFile(L"cases\\deel\\beide.expected.xml",
                  "<kopie>" + KopieInput("<i/>") + "<hist1><h1/></hist1><hist2><h2/></hist2></kopie>");
    // History 1 is missing: the engine gets an empty text for it.
    root.MakeFile(L"cases\\half.xml", KopieInput("<i/>"));
    root.MakeFile(L"cases\\half.hist2.xml", "<h2/>");
    root.MakeFile(L"cases\\half.expected.xml",
                  "<kopie>" + KopieInput("<i/>") + "<hist1></hist1><hist2><h2/></hist2></kopie>");
    const BatchRun run = RunBatch(L"Qel " + Quoted(root / L"cases") + L" --out " + Quoted(root / L"uit"));
    EXPECT_EQ(0u, run.exitCode) << Utf8(run.out);
    EXPECT_EQ((std::vector<std::wstring>{L"PASS     deel\\beide.xml", L"PASS     half.xml"}), CaseLines(run.out));
    EXPECT_FALSE(testsupport::ReadBytes(root / L"uit\\deel\\beide_out.xml").empty());
    EXPECT_FALSE(testsupport::ReadBytes(root / L"uit\\half_out.xml").empty());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((root / L"cases\\half_out.xml").c_str()))
        << "nothing beside the inputs";
}

TEST_F(RekenBatchTest, EngineThatCannotBeCreatedEndsTheRunWithCode2) {
    TempFolder cases(L"batchnoengine");
    cases.MakeFile(L"een.xml", KopieInput(""));
    testsupport::NoEngineScope noEngine;
    const BatchRun run = RunBatch(L"Dov " + Quoted(cases.Path()));
    EXPECT_EQ(2u, run.exitCode) << Utf8(run.out);
    EXPECT_EQ(0u, run.err.find(L"Kan DovReken.dll niet laden: ")) << Utf8(run.err);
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
    for (const wchar_t* part : {L"Exit codes:", L"--jobs", L"--timeout", L"--junit", L"--accept", L"--out", L"--code",
                                L"--tolerance", L".expected.xml", L".hist1.xml", L"*.tsv"})
        EXPECT_TRUE(Contains(help.out, part)) << std::string(part, part + wcslen(part));
}

// Ctrl+C as the system delivers it to a console program: a thread of its own
// started in the program at CtrlRoutine, which calls the program's handlers.
bool PressCtrlC(HANDLE process) {
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    if (!routine) return false;
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, routine, reinterpret_cast<void*>(CTRL_C_EVENT), 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

// A worker with short cases has the next one waiting; when the case before it
// hangs, the time-out ends the worker and the waiting case runs on a fresh one.
TEST_F(RekenBatchTest, CasesWaitingBehindAHangingCaseRunOnAFreshWorker) {
    TempFolder cases(L"batchbehind");
    for (const wchar_t* name : {L"a", L"b", L"d", L"e"}) {
        cases.MakeFile(std::wstring(name) + L".xml", KopieInput("<r/>"));
        cases.MakeFile(std::wstring(name) + L".expected.xml", KopieOutput("<r/>"));
    }
    cases.MakeFile(L"c_slaap.xml", "<a rekentest=\"slaap\"/>");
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
    bool endedSoon = false;
    int workersLeft = -1;
    const BatchRun run = RunBatch(
        L"Dov " + Quoted(cases.Path()) + L" -j 1 --junit " + Quoted(junit), 0,
        [&](const PROCESS_INFORMATION& pi, const std::wstring& outPath) {
            // Both short cases reported: the worker is in the one that sleeps a minute.
            for (int i = 0; i < 600 && Lines(platform::FromUtf8(ReadShared(outPath))).size() < 2; ++i) Sleep(50);
            Sleep(500);
            ASSERT_TRUE(PressCtrlC(pi.hProcess));
            endedSoon = WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0;
            Sleep(500);
            workersLeft = static_cast<int>(testsupport::ChildProcesses(pi.dwProcessId, L"RekenBatch.exe").size());
        });
    EXPECT_TRUE(endedSoon);
    EXPECT_EQ(0, workersLeft);
    EXPECT_EQ(1u, run.exitCode) << Utf8(run.out);
    EXPECT_EQ((std::vector<std::wstring>{L"PASS     a.xml", L"PASS     b.xml"}), CaseLines(run.out)) << Utf8(run.out);
    EXPECT_TRUE(Contains(run.out, L"Interrupted: 2 cases not run\n")) << Utf8(run.out);
    EXPECT_EQ((std::vector<std::wstring>{L"a.expected.xml", L"a.xml", L"a_out.xml", L"b.expected.xml", L"b.xml",
                                         L"b_out.xml", L"c_slaap.xml", L"d.expected.xml", L"d.xml"}),
              cases.Files());
    EXPECT_EQ((std::vector<std::wstring>{L"rapport.junit"}), reports.Files());
    platform::ComInit com;
    platform::XmlDocument report;
    ASSERT_NO_THROW(report.LoadFromFile(junit)) << "well-formed";
    const platform::XmlElement suites = platform::ReadElementTree(report);
    int testcases = 0;
    for (const auto& suite : suites.content)
        if (suite.element)
            for (const auto& c : suite.element->content)
                if (c.element && c.element->name == L"testcase") ++testcases;
    EXPECT_EQ(2, testcases);
}

// A console of this test's own, as a tester's would be; the test's own output
// stays where it was.
class ConsoleScope {
public:
    ConsoleScope() {
        const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        HANDLE saved[3];
        for (int i = 0; i < 3; ++i) saved[i] = GetStdHandle(which[i]);
        FreeConsole();
        const bool allocated = AllocConsole() != FALSE;
        for (int i = 0; i < 3; ++i) SetStdHandle(which[i], saved[i]);
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (allocated)
            screen_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
    }
    // The console stays until the process ends: under Wine, FreeConsole would
    // also close the test's own standard handles that were put back.
    ~ConsoleScope() {
        if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
    }
    ConsoleScope(const ConsoleScope&) = delete;
    ConsoleScope& operator=(const ConsoleScope&) = delete;

    HANDLE Screen() const { return screen_; }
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

    const std::wstring exe = testsupport::ExeFolder() + L"RekenBatch.exe";
    std::wstring command = L"\"" + exe + L"\" Dov " + Quoted(cases.Path()) + L" -j 1 --timeout 3";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = si.hStdError = console.Screen();
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    // The first case ends at once; the second sleeps until its time-out. A
    // worker and its engine may take long to start on a slow machine: wait for
    // the progress line (or the end of the run) rather than a fixed time.
    std::vector<std::wstring> during;
    const ULONGLONG giveUp = GetTickCount64() + 300000;
    while ((during.empty() || during[0].find(L"1/2") != 0) && GetTickCount64() < giveUp &&
           WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT)
        during = console.Rows();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 300000));
    DWORD exitCode = 0;
    GetExitCodeProcess(pi.hProcess, &exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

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
    EXPECT_TRUE(Contains(screen, L"\n  b_slaap.xml\n    time-out after 3 s\n")) << Utf8(screen);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(L"0 passed, 2 failed", rows[rows.size() - 2]) << Utf8(screen);
}

}  // namespace
