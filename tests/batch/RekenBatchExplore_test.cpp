// --explore through the real RekenBatch under Wine, with the test engine's
// "factuur" mode: two releases (a copy named *-B.dll is release B) with
// planted differences that the stored inputs do not show. B adds a cent to
// the total when a line's amount is above 1000 and there are at least three
// lines, and crashes when a line's count is negative.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/ComInit.h"
#include "tests/batch/InvoiceReleases.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlTree.h"
#include "tests/support/BatchRun.h"
#include "tests/support/FileAliases.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Processes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"

namespace {

using testsupport::BatchRun;
using testsupport::RunBatch;
using testsupport::TempFolder;

using testsupport::Contains;
using testsupport::Quoted;
using testsupport::Utf8;

std::vector<std::wstring> FoundLines(const std::wstring& out) {
    std::vector<std::wstring> lines;
    for (const std::wstring& line : testsupport::Lines(out))
        if (line.compare(0, 9, L"FOUND    ") == 0) lines.push_back(line.substr(9, line.find(L"  (") - 9));
    return lines;
}

// The elements and attributes of a kept input, as one line: "a[rekentest] regel[bedrag] regel regel".
std::wstring Shape(const std::wstring& path) {
    platform::ComInit com;
    platform::XmlDocument d;
    d.LoadFromFile(path);
    const platform::XmlElement root = platform::ReadElementTree(d);
    std::wstring shape;
    std::function<void(const platform::XmlElement&)> walk = [&](const platform::XmlElement& e) {
        shape += (shape.empty() ? L"" : L" ") + e.name;
        if (!e.attributes.empty()) {
            shape += L"[";
            for (size_t i = 0; i < e.attributes.size(); ++i) shape += (i ? L"," : L"") + e.attributes[i].name;
            shape += L"]";
        }
        for (const auto& c : e.content)
            if (c.element) walk(*c.element);
    };
    walk(root);
    return shape;
}

// A kept finding's text names only the answers that lie beside it.
void ExpectAnswersAsSaid(const std::wstring& folder) {
    const std::string said = testsupport::ReadBytes(folder + L"\\finding.txt");
    for (const char* file : {"case.expected.xml", "case.B_out.xml"}) {
        const bool there = GetFileAttributesW((folder + L"\\" + std::wstring(file, file + strlen(file))).c_str()) !=
                           INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(there, said.find(std::string(file) + " is ") != std::string::npos) << said;
    }
}

class RekenBatchExploreTest : public InvoiceReleases {};

TEST_F(RekenBatchExploreTest, FindsEachPlantedDifferenceAndShrinksItToItsMinimalShape) {
    TempFolder out(L"batchexplore uit");
    const std::wstring run = L"Dov " + Quoted(cases_.Path()) + Against() + L" --out " + Quoted(out.Path()) +
                             L" --explore 400 --seed 7 -j 2 --junit " + Quoted(out / L"explore.junit");
    const BatchRun first = RunBatch(run, 0, nullptr, std::wstring(), 300000);
    EXPECT_EQ(1u, first.exitCode) << Utf8(first.out) << Utf8(first.err);
    std::vector<std::wstring> found = FoundLines(first.out);
    std::sort(found.begin(), found.end());
    const std::vector<std::wstring> expected = {L"B fails: CRASH", L"differ: /factuur/@totaal"};
    EXPECT_EQ(expected, found) << Utf8(first.out);
    EXPECT_TRUE(Contains(first.out, L"(seed 7)")) << Utf8(first.out);

    // The known minimal shapes: a single negative count; three lines, one amount above 1000.
    EXPECT_EQ(L"a[rekentest] regel[aantal]", Shape(out / L"found\\b-fails-crash\\case.xml"));
    ExpectAnswersAsSaid(out / L"found\\b-fails-crash");
    ExpectAnswersAsSaid(out / L"found\\differ-factuur-totaal");
    const std::wstring rounding = Shape(out / L"found\\differ-factuur-totaal\\case.xml");
    EXPECT_EQ(L"a[rekentest] regel[bedrag] regel regel", rounding);
    const std::string kept = testsupport::ReadBytes(out / L"found\\differ-factuur-totaal\\case.xml");
    EXPECT_EQ(0u, kept.find("<?xml version=\"1.0\"")) << "the stored input's declaration" << kept;

    // The found cases show the disagreement again.
    TempFolder again(L"batchexplore again");
    const BatchRun replay = RunBatch(L"Dov " + Quoted(out / L"found") + Against() + L" --out " + Quoted(again.Path()));
    EXPECT_EQ(1u, replay.exitCode) << Utf8(replay.out);
    EXPECT_TRUE(Contains(replay.out, L"b-fails-crash\\case.xml")) << Utf8(replay.out);
    EXPECT_TRUE(Contains(replay.out, L"differ-factuur-totaal\\case.xml")) << Utf8(replay.out);

    // The same seed, the same findings from the same inputs.
    TempFolder out2(L"batchexplore uit2");
    const BatchRun second = RunBatch(L"Dov " + Quoted(cases_.Path()) + Against() + L" --out " + Quoted(out2.Path()) +
                                         L" --explore 400 --seed 7 -j 2",
                                     0, nullptr, std::wstring(), 300000);
    auto withoutFolder = [](std::wstring text, const std::wstring& folder) {
        for (size_t at; (at = text.find(folder)) != std::wstring::npos;) text.replace(at, folder.size(), L"OUT");
        return text;
    };
    EXPECT_EQ(withoutFolder(first.out, out.Path()), withoutFolder(second.out, out2.Path()));
}

TEST_F(RekenBatchExploreTest, OneEngineAloneFindsACrash) {
    TempFolder out(L"batchexplore een");
    const BatchRun run = RunBatch(L"Dov " + Quoted(cases_.Path()) + L" --dll " + Quoted(engines_ / L"RekenTest-B.dll") +
                                      L" --out " + Quoted(out.Path()) + L" --explore 300 --seed 11 -j 2",
                                  0, nullptr, std::wstring(), 300000);
    EXPECT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
    EXPECT_EQ(std::vector<std::wstring>{L"fails: CRASH"}, FoundLines(run.out)) << Utf8(run.out);
    EXPECT_EQ(L"a[rekentest] regel[aantal]", Shape(out / L"found\\fails-crash\\case.xml"));
}

// Qel: a found case keeps the histories its input ran with, and a later
// finding without them kept in the same folder keeps none of the earlier ones.
TEST_F(RekenBatchExploreTest, QelHistoriesComeAlongIntoTheFoundCase) {
    TempFolder with(L"batchexplore qel"), without(L"batchexplore qel zonder"), out(L"batchexplore qel uit");
    const std::string input = testsupport::ReadBytes(cases_ / L"klein.xml");
    with.MakeFile(L"k.xml", input);
    with.MakeFile(L"k.hist1.xml", "<h><x v=\"1\"/></h>");
    with.MakeFile(L"k.hist2.xml", "<h2><y v=\"2\"/></h2>");
    without.MakeFile(L"k.xml", input);
    auto exists = [](const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
    const struct {
        const TempFolder& cases;
        const wchar_t* seed;
        bool histories;
    } rows[] = {{with, L"5", true}, {without, L"42", false}};
    for (const auto& row : rows) {
        const BatchRun run = RunBatch(L"Qel " + Quoted(row.cases.Path()) + Against() + L" --out " + Quoted(out.Path()) +
                                          L" --explore 150 --seed " + row.seed + L" -j 2",
                                      0, nullptr, std::wstring(), 300000);
        EXPECT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
        std::vector<std::wstring> found = FoundLines(run.out);
        std::sort(found.begin(), found.end());
        ASSERT_EQ((std::vector<std::wstring>{L"B fails: CRASH", L"differ: /factuur/@totaal"}), found) << Utf8(run.out);
        for (const wchar_t* folder : {L"found\\b-fails-crash\\", L"found\\differ-factuur-totaal\\"})
            for (const wchar_t* hist : {L"case.hist1.xml", L"case.hist2.xml"})
                EXPECT_EQ(row.histories, exists(out / (std::wstring(folder) + hist))) << Utf8(folder) << Utf8(hist);
        TempFolder again(L"batchexplore qel again");
        const BatchRun replay =
            RunBatch(L"Qel " + Quoted(out / L"found") + Against() + L" --out " + Quoted(again.Path()));
        EXPECT_EQ(1u, replay.exitCode) << Utf8(replay.out);
        EXPECT_TRUE(Contains(replay.out, L"ONLY-B   b-fails-crash\\case.xml")) << Utf8(replay.out);
        EXPECT_TRUE(Contains(replay.out, L"DIFFER   differ-factuur-totaal\\case.xml")) << Utf8(replay.out);
    }
}

// Two errors of B share the signature "B fails: ERROR": the shrink keeps to
// the one it was found with ("Aantal te groot.") and does not drift to the
// other ("Regel zonder bedrag."), which a shorter input gives.
TEST_F(RekenBatchExploreTest, ShrinkingKeepsToTheErrorItWasFoundWith) {
    TempFolder cases(L"batchexplore fouten"), out(L"batchexplore fouten uit");
    cases.MakeFile(L"f.xml",
                   "<a rekentest=\"factuur\" fouten=\"1\"><regel bedrag=\"1.00\" aantal=\"50\"/>"
                   "<regel bedrag=\"2.00\" aantal=\"60\"/></a>");
    const BatchRun run = RunBatch(
        L"Dov " + Quoted(cases.Path()) + Against() + L" --out " + Quoted(out.Path()) + L" --explore 100 --seed 1 -j 2",
        0, nullptr, std::wstring(), 300000);
    EXPECT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
    const std::vector<std::wstring> found = FoundLines(run.out);
    ASSERT_NE(found.end(), std::find(found.begin(), found.end(), L"B fails: ERROR")) << Utf8(run.out);
    EXPECT_EQ(L"a[rekentest,fouten] regel[aantal]", Shape(out / L"found\\b-fails-error\\case.xml"));
    TempFolder again(L"batchexplore fouten again");
    const BatchRun replay =
        RunBatch(L"Dov " + Quoted(out / L"found\\b-fails-error") + Against() + L" --out " + Quoted(again.Path()));
    EXPECT_EQ(1u, replay.exitCode) << Utf8(replay.out);
    EXPECT_TRUE(Contains(replay.out, L"B: Aantal te groot")) << Utf8(replay.out);
}

TEST_F(RekenBatchExploreTest, EqualReleasesFindNothing) {
    TempFolder out(L"batchexplore gelijk");
    const BatchRun run =
        RunBatch(L"Dov " + Quoted(cases_.Path()) + L" --dll " + Quoted(engines_ / L"RekenTest.dll") + L" --against " +
                 Quoted(engines_ / L"RekenTest.dll") + L" --out " + Quoted(out.Path()) + L" --explore 100 -j 2");
    EXPECT_EQ(0u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
    EXPECT_TRUE(FoundLines(run.out).empty()) << Utf8(run.out);
    EXPECT_TRUE(Contains(run.out, L"100 explored, 0 findings")) << Utf8(run.out);
}

// Ctrl+C while exploring: what was found so far is reported and kept. Seed
// 3 shows the rounding difference first at derived input 45.
TEST_F(RekenBatchExploreTest, CtrlCKeepsWhatWasFoundSoFar) {
    TempFolder out(L"batchexplore onderbroken");
    bool pressed = false;
    const BatchRun run = RunBatch(
        L"Dov " + Quoted(cases_.Path()) + Against() + L" --out " + Quoted(out.Path()) +
            L" --explore 100000 --seed 3 -j 2 --junit " + Quoted(out / L"onderbroken.xml"),
        0,
        [&](const platform::Process& batch, const std::wstring&) {
            // Until both engines have answered well past input 45 (slow where 32-bit code is emulated).
            const std::wstring answered = out / L"explore\\B\\d80_out.xml";
            for (int i = 0; i < 6000 && GetFileAttributesW(answered.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
            pressed = testsupport::PressCtrlC(batch.Handle());
            batch.Wait(240000);
        },
        std::wstring(), 400000);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
    EXPECT_TRUE(Contains(run.out, L"Interrupted: what was found and shrunk so far is kept\n")) << Utf8(run.out);
    // No green for CI: the JUnit report has the interruption as an error.
    const std::string junit = testsupport::ReadBytes(out / L"onderbroken.xml");
    EXPECT_NE(std::string::npos, junit.find("<error type=\"interrupted\" message=\"the run was interrupted: "))
        << junit;
    EXPECT_NE(std::string::npos, junit.find(" errors=\"1\"")) << junit;
    const std::vector<std::wstring> found = FoundLines(run.out);
    ASSERT_FALSE(found.empty()) << Utf8(run.out);
    for (const std::wstring& f : found) {
        const std::wstring folder =
            out / (L"found\\" + std::wstring(f == L"B fails: CRASH" ? L"b-fails-crash" : L"differ-factuur-totaal"));
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"\\case.xml").c_str())) << Utf8(f);
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"\\finding.txt").c_str())) << Utf8(f);
        ExpectAnswersAsSaid(folder);
    }
}

// What exploring refuses before anything runs (exit code 2); its kept
// findings are no report's place, nor a merge's.
TEST_F(RekenBatchExploreTest, RefusedBeforeExploring) {
    TempFolder out(L"batchexplore geweigerd");
    const std::wstring base = L"Dov " + Quoted(cases_.Path()) + Against();
    const struct {
        std::wstring args;
        std::wstring says;
    } rows[] = {
        {L" --explore 10", L"needs --out DIR"},
        {L" --out " + Quoted(out.Path()) + L" --explore 10 --repeat 3", L"--repeat does not go with --explore"},
        {L" --out " + Quoted(out.Path()) + L" --explore 0", L"--explore needs a number of inputs"},
        {L" --out " + Quoted(out.Path()) + L" --explore 10 --seed x", L"--seed needs a whole number"},
        {L" --out " + Quoted(out.Path()) + L" --seed 3", L"--seed and --shrink-calls are for --explore"},
        {L" --out " + Quoted(out.Path()) + L" --explore 10 --junit " + Quoted(out / L"found\\r.xml"),
         L"where --explore keeps its inputs and findings"},
        {L" --out " + Quoted(out.Path()) + L" --explore 10 --html " + Quoted(out / L"explore\\p.html"),
         L"where --explore keeps its inputs and findings"},
    };
    for (const auto& row : rows) {
        const BatchRun run = RunBatch(base + row.args);
        EXPECT_EQ(2u, run.exitCode) << Utf8(row.args) << Utf8(run.out);
        EXPECT_TRUE(Contains(run.out + run.err, row.says)) << Utf8(row.args) << ": " << Utf8(run.out + run.err);
    }
    // Nothing to explore from: the one stored input is not well-formed, and the parser's reason is given.
    TempFolder broken(L"batchexplore kapot");
    broken.MakeFile(L"kapot.xml", "<a rekentest=\"factuur\"><regel></a>");
    const BatchRun none =
        RunBatch(L"Dov " + Quoted(broken.Path()) + Against() + L" --out " + Quoted(out.Path()) + L" --explore 10");
    EXPECT_EQ(2u, none.exitCode) << Utf8(none.out + none.err);
    EXPECT_TRUE(Contains(none.err, L"kapot.xml is no input to explore from: XML parse error")) << Utf8(none.err);
    EXPECT_TRUE(Contains(none.err, L"no stored input to explore from")) << Utf8(none.err);
    // A merge's page onto a kept finding.
    const std::wstring results = out / L"r.jsonl";
    const BatchRun explored =
        RunBatch(base + L" --out " + Quoted(out.Path()) + L" --explore 200 --seed 7 -j 2 --results " + Quoted(results),
                 0, nullptr, std::wstring(), 300000);
    ASSERT_EQ(1u, explored.exitCode) << Utf8(explored.out) << Utf8(explored.err);
    const std::wstring kept = out / L"found\\b-fails-crash\\case.xml";
    const std::string before = testsupport::ReadBytes(kept);
    const BatchRun merged = RunBatch(L"--merge " + Quoted(results) + L" --html " + Quoted(kept));
    EXPECT_EQ(2u, merged.exitCode) << Utf8(merged.out) << Utf8(merged.err);
    EXPECT_EQ(before, testsupport::ReadBytes(kept));

    // The found cases of that run as stored cases, into the same --out folder by another name.
    std::wstring upper = out.Path();
    CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    std::vector<std::wstring> aliases = {L"\\\\?\\" + out.Path(), upper};
    for (const std::wstring& other : {testsupport::ShortPath(out.Path()), testsupport::OtherDrivePath(out.Path())})
        if (!other.empty()) aliases.push_back(other);
    const TempFolder links(L"batchexplore link");
    const testsupport::FolderLink link(links / L"uit", out.Path());
    if (link.Made()) aliases.push_back(links / L"uit");
    for (const std::wstring& alias : aliases) {
        const BatchRun run = RunBatch(L"Dov " + Quoted(out / L"found") + Against() + L" --out " + Quoted(alias) +
                                      L" --explore 5 --seed 1 -j 1");
        EXPECT_EQ(2u, run.exitCode) << Utf8(alias) << Utf8(run.out);
        EXPECT_TRUE(Contains(run.err, L"of the stored cases lies")) << Utf8(alias) << ": " << Utf8(run.out + run.err);
        EXPECT_EQ(before, testsupport::ReadBytes(kept)) << Utf8(alias);
    }
}

}  // namespace
