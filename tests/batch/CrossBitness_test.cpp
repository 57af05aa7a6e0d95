// A 32-bit engine against its 64-bit port in one run: this build's RekenBatch
// with the other build's beside it (x86\ beside a 64-bit one, x64\ beside a
// 32-bit one) and the test engine built for both bitnesses. Runs where Wine
// runs programs of both bitnesses; skipped, saying why, where it does not.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "platform/base/Exception.h"
#include "platform/base/Process.h"
#include "platform/base/Utf8.h"
#include "tests/support/BatchRun.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"

namespace {

using testsupport::BatchRun;
using testsupport::RunBatch;
using testsupport::TempFolder;

const unsigned kOwn = sizeof(void*) * 8, kOther = kOwn == 64 ? 32 : 64;
// Programs of the other bitness start slowly where they run emulated.
const DWORD kWaitMs = 900000;

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }
bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }
std::string Utf8(const std::wstring& text) { return testsupport::Utf8(text); }
std::wstring Bits(unsigned bits) { return std::to_wstring(bits) + L"-bit"; }

// The other build's binaries: build/<arch>/bin beside this one's.
std::wstring OtherBuild() {
    return testsupport::ExeFolder() + L"..\\..\\" + (kOwn == 64 ? L"i686" : L"x86_64") + L"\\bin\\";
}

void Copy(const std::wstring& from, const std::wstring& to) {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
        throw platform::OSError(L"Cannot copy " + from, L"CopyFileW", GetLastError());
}

// RekenBatch as the zip ships it, the old engine (A, the other bitness) and
// its port (B, this bitness), and the cases.
struct CrossSetup {
    TempFolder root{L"crossbits"};
    std::wstring batch, dllA, dllB, cases, skip;

    CrossSetup() {
        const std::wstring other = OtherBuild() + L"RekenBatch.exe";
        if (GetFileAttributesW(other.c_str()) == INVALID_FILE_ATTRIBUTES) {
            skip = L"no build of the other bitness at " + OtherBuild();
            return;
        }
        const std::wstring folder = root / (kOther == 32 ? L"x86" : L"x64");
        for (const std::wstring& d : {folder, root / L"R-old", root / L"R-new", root / L"cases"})
            CreateDirectoryW(d.c_str(), nullptr);
        batch = root / L"RekenBatch.exe";
        Copy(testsupport::ExeFolder() + L"RekenBatch.exe", batch);
        Copy(other, folder + L"\\RekenBatch.exe");
        dllA = root / L"R-old\\RekenTest.dll";
        dllB = root / L"R-new\\RekenTest-B.dll";  // the test engine's twin mode answers as side B
        Copy(OtherBuild() + L"RekenTest.dll", dllA);
        Copy(testsupport::ExeFolder() + L"RekenTest.dll", dllB);
        cases = root / L"cases";
        const std::string kopie = "<a rekentest=\"kopie\"><regel b=\"1\"/></a>";
        const struct {
            const wchar_t* name;
            std::string input;
        } files[] = {
            {L"kopie.xml", kopie},
            {L"kopie.expected.xml", "<kopie>" + kopie + "</kopie>"},
            {L"tw-gelijk.xml", "<a rekentest=\"tweeling\" waardeA=\"7\" waardeB=\"7\"/>"},
            {L"tw-anders.xml", "<a rekentest=\"tweeling\" waardeA=\"1.5\" waardeB=\"1.6\"/>"},
            {L"tw-faalt.xml", "<a rekentest=\"tweeling\" waardeA=\"3\" faalB=\"1\"/>"},
        };
        for (const auto& f : files) testsupport::WriteBytes(cases + L"\\" + f.name, f.input);
        // A worker of the other bitness must start here at all.
        try {
            platform::ProcessStart start;
            start.exe = folder + L"\\RekenBatch.exe";
            start.args = {L"--version"};
            const platform::Process version(start);
            if (!version.Wait(kWaitMs) || version.ExitCode() != 0)
                skip = L"a " + Bits(kOther) + L" program does not run here";
        } catch (const platform::Exception& e) {
            skip = L"a " + Bits(kOther) + L" program does not start here: " + e.Message();
        }
    }
};

class CrossBitness : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setup_ = new CrossSetup; }
    static void TearDownTestSuite() {
        delete setup_;
        setup_ = nullptr;
    }
    void SetUp() override {
        if (!setup_->skip.empty()) GTEST_SKIP() << Utf8(setup_->skip);
    }
    const CrossSetup& S() const { return *setup_; }
    BatchRun Run(const std::wstring& args) const { return RunBatch(args, 0, nullptr, S().batch, kWaitMs); }

    static CrossSetup* setup_;
};

CrossSetup* CrossBitness::setup_ = nullptr;

// --dll of the other bitness alone: its workers are the other build's.
TEST_F(CrossBitness, AnEngineOfTheOtherBitnessRunsInItsOwnWorkers) {
    const BatchRun run = Run(L"Dov " + Quoted(S().cases) + L" --filter kopie.xml --dll " + Quoted(S().dllA) +
                             L" --out " + Quoted(S().root / L"out-alone"));
    EXPECT_EQ(0u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
    EXPECT_TRUE(Contains(run.out, L"PASS     kopie.xml\n")) << Utf8(run.out);
    EXPECT_TRUE(Contains(run.out, L"\nBitness: " + Bits(kOther) + L"\n")) << Utf8(run.out);
}

// The old engine against its port: the same, differing and failing cases
// judged as between any two engines, each side's bitness named.
TEST_F(CrossBitness, TheOldEngineAgainstItsPortInOneRun) {
    const std::wstring junit = S().root / L"cross.junit.xml";
    const BatchRun run =
        Run(L"Dov " + Quoted(S().cases) + L" --filter tw-*.xml -j 2 --dll " + Quoted(S().dllA) + L" --against " +
            Quoted(S().dllB) + L" --out " + Quoted(S().root / L"out-two") + L" --junit " + Quoted(junit));
    EXPECT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
    for (const wchar_t* line : {L"DIFFER   tw-anders.xml", L"ONLY-B   tw-faalt.xml", L"SAME     tw-gelijk.xml"})
        EXPECT_TRUE(Contains(run.out, line)) << Utf8(run.out);
    EXPECT_TRUE(Contains(run.out, L"/tweeling/@waarde: A \"1.5\", B \"1.6\"")) << Utf8(run.out);
    EXPECT_TRUE(Contains(run.out, L"\nA: DovReken.DovData RekenTest 1.0 (" + Bits(kOther) + L", " + S().dllA +
                                      L") against B: DovReken.DovData RekenTest 1.0 (" + Bits(kOwn) + L", " + S().dllB +
                                      L")\n"))
        << Utf8(run.out);
    EXPECT_TRUE(Contains(
        run.out, L"A and B ran in processes of different bitness (A " + Bits(kOther) + L", B " + Bits(kOwn) + L")"))
        << Utf8(run.out);
    const std::wstring report = platform::FromUtf8(testsupport::ReadBytes(junit));
    EXPECT_TRUE(Contains(report, L"name=\"engine.a.bitness\" value=\"" + std::to_wstring(kOther) + L"\""));
    EXPECT_TRUE(Contains(report, L"name=\"engine.b.bitness\" value=\"" + std::to_wstring(kOwn) + L"\""));
    // With the numbers' difference within the tolerance, only the failure remains.
    const BatchRun tolerated =
        Run(L"Dov " + Quoted(S().cases) + L" --filter tw-*.xml -j 2 --tolerance 0.2 --dll " + Quoted(S().dllA) +
            L" --against " + Quoted(S().dllB) + L" --out " + Quoted(S().root / L"out-two"));
    EXPECT_EQ(1u, tolerated.exitCode);
    EXPECT_TRUE(Contains(tolerated.out, L"SAME     tw-anders.xml")) << Utf8(tolerated.out);
    EXPECT_TRUE(Contains(tolerated.out, L"2 same, 1 not the same\n")) << Utf8(tolerated.out);
}

// The engine registered for both bitnesses: --bits takes the view asked for,
// and without it RekenBatch's own. Registers in the prefix, so only where the
// run has a prefix of its own.
TEST_F(CrossBitness, BitsChoosesTheViewOfAnEngineRegisteredForBoth) {
    if (kOwn != 64) GTEST_SKIP() << "registers with the 32-bit regsvr32 of a 64-bit system";
    wchar_t own[8] = L"";
    GetEnvironmentVariableW(L"REKEN_OWN_PREFIX", own, 8);
    if (std::wstring(own) != L"1")
        GTEST_SKIP() << "registers for 32-bit processes: needs a prefix of its own (REKEN_OWN_PREFIX=1)";
    testsupport::RegisterTestEngines();
    wchar_t system32[MAX_PATH];
    ASSERT_NE(0u, GetSystemWow64DirectoryW(system32, MAX_PATH));
    platform::ProcessStart start;
    start.exe = std::wstring(system32) + L"\\regsvr32.exe";
    start.args = {L"/s", OtherBuild() + L"RekenTest.dll"};
    const platform::Process regsvr(start);
    ASSERT_TRUE(regsvr.Wait(kWaitMs));
    ASSERT_EQ(0u, regsvr.ExitCode());
    const struct {
        const wchar_t* bits;
        unsigned shown;
    } rows[] = {{L"", kOwn}, {L" --bits 32", 32}, {L" --bits 64", 64}};
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.bits));
        const BatchRun run = Run(L"Dov " + Quoted(S().cases) + L" --filter kopie.xml --out " +
                                 Quoted(S().root / L"out-registered") + row.bits);
        EXPECT_EQ(0u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
        EXPECT_TRUE(Contains(run.out, L"\nBitness: " + Bits(row.shown) + L"\n")) << Utf8(run.out);
    }
}

}  // namespace
