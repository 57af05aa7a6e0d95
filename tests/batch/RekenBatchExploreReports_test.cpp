// The reports of --explore through the real RekenBatch under Wine, with the
// test engine's "factuur" mode (a copy named *-B.dll is release B, which adds
// a cent to a total of three lines or more where one is above 1000, and
// crashes on a negative count): the page, the results file, the merge of an
// explored run's shards.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tests/batch/InvoiceReleases.h"
#include "platform/base/Utf8.h"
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
size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct Found {
    unsigned long hits = 0, first = 0;
    bool operator==(const Found& o) const { return hits == o.hits && first == o.first; }
};

// Each FOUND line's signature with its hits and its first input.
std::map<std::wstring, Found> FoundLines(const std::wstring& out) {
    std::map<std::wstring, Found> found;
    for (const std::wstring& line : testsupport::Lines(out)) {
        if (line.compare(0, 9, L"FOUND    ") != 0) continue;
        const size_t open = line.find(L"  (");
        Found f;
        f.hits = std::wcstoul(line.c_str() + open + 3, nullptr, 10);
        const size_t first = line.find(L"first at ");
        if (first != std::wstring::npos) f.first = std::wcstoul(line.c_str() + first + 9, nullptr, 10);
        found[line.substr(9, open - 9)] = f;
    }
    return found;
}

// Where a test's page is copied for the browser test (tests/host/html-report.sh), when it asks.
void KeepForTheBrowser(const std::wstring& html, const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"REKENBATCH_KEEP_HTML", folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    EXPECT_TRUE(CopyFileW(html.c_str(), (std::wstring(folder) + L"\\" + name).c_str(), FALSE));
}

std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to) {
    const size_t at = text.find(from);
    EXPECT_NE(std::wstring::npos, at) << Utf8(from);
    if (at != std::wstring::npos) text.replace(at, from.size(), to);
    return text;
}

class RekenBatchExploreReportsTest : public InvoiceReleases {
protected:
    std::wstring Run(const std::wstring& out, const std::wstring& more) const {
        return L"Dov " + Quoted(cases_.Path()) + Against() + L" --out " + Quoted(out) + L" -j 2 " + more;
    }
};

const wchar_t* const kRounding = L"differ: /factuur/@totaal";
const wchar_t* const kCrash = L"B fails: CRASH";

// One explored run's page and results file; the merge of that file alone
// reports the run again.
TEST_F(RekenBatchExploreReportsTest, ThePageShowsEachFindingWithBothAnswersAndTheResultsMergeBack) {
    TempFolder out(L"batchexplorerep uit");
    const std::wstring page = out / L"explore.html", results = out / L"explore.jsonl";
    const BatchRun run =
        RunBatch(Run(out.Path(), L"--explore 400 --seed 7 --html " + Quoted(page) + L" --results " + Quoted(results)),
                 0, nullptr, std::wstring(), 300000);
    ASSERT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
    const std::map<std::wstring, Found> found = FoundLines(run.out);
    ASSERT_EQ(2u, found.size()) << Utf8(run.out);
    ASSERT_EQ(1u, found.count(kRounding)) << Utf8(run.out);
    ASSERT_EQ(1u, found.count(kCrash)) << Utf8(run.out);

    const std::string html = testsupport::ReadBytes(page);
    EXPECT_NE(std::string::npos, html.find("<section id=\"findings\"")) << html.substr(0, 2000);
    EXPECT_NE(std::string::npos, html.find("<tr><th>Seed</th><td>7</td></tr>"));
    EXPECT_NE(std::string::npos, html.find("400 of 400, derived from 2 stored inputs"));
    for (const wchar_t* signature : {kRounding, kCrash})
        EXPECT_NE(std::string::npos, html.find("<code class=\"sig\">" + Utf8(signature) + "</code>"))
            << Utf8(signature);
    EXPECT_NE(std::string::npos,
              html.find(std::to_string(found.at(kRounding).hits) + " of 400 inputs, the first input " +
                        std::to_string(found.at(kRounding).first)));
    // The rounding's total marked in A's answer and in B's; B's crash said.
    EXPECT_EQ(2u, CountOf(html, "<mark class=\"d\" data-p=\"/factuur/@totaal\"")) << html;
    EXPECT_NE(std::string::npos, html.find("<div class=\"msg\">B: ")) << html;
    EXPECT_EQ(2u, CountOf(html, "The minimal input <code>"));
    KeepForTheBrowser(page, L"explore.html");

    // The results file alone is the whole run: its merge reports the same findings.
    TempFolder merged(L"batchexplorerep merged");
    const BatchRun merge = RunBatch(L"--merge " + Quoted(results) + L" --html " + Quoted(merged / L"all.html") +
                                    L" --junit " + Quoted(merged / L"all.xml"));
    EXPECT_EQ(1u, merge.exitCode) << Utf8(merge.out) << Utf8(merge.err);
    EXPECT_EQ(found, FoundLines(merge.out)) << Utf8(merge.out);
    EXPECT_TRUE(Contains(merge.out, L"400 explored, 2 findings")) << Utf8(merge.out);
    const std::string junit = testsupport::ReadBytes(merged / L"all.xml");
    EXPECT_NE(std::string::npos, junit.find("<property name=\"explore.seed\" value=\"7\"/>")) << junit;
    EXPECT_EQ(2u, CountOf(junit, "<failure type=\"finding\"")) << junit;
    EXPECT_EQ(2u,
              CountOf(testsupport::ReadBytes(merged / L"all.html"), "<mark class=\"d\" data-p=\"/factuur/@totaal\""));
}

// Shards of one explored run, one after the other into one --out folder:
// each explores its share with a seed of its own, keeps its findings apart,
// and their merge is one run of all the inputs. Shards of another seed or
// another N are refused, as is --shard without --seed.
TEST_F(RekenBatchExploreReportsTest, ShardsOfAnExploredRunMergeIntoOne) {
    TempFolder out(L"batchexplorerep shards");
    std::vector<std::map<std::wstring, Found>> shards;
    for (int k = 1; k <= 2; ++k) {
        const std::wstring shard = std::to_wstring(k) + L"/2";
        const BatchRun run = RunBatch(Run(out.Path(), L"--explore 401 --seed 7 --shard " + shard + L" --results " +
                                                          Quoted(out / (L"shard" + std::to_wstring(k) + L".jsonl"))),
                                      0, nullptr, std::wstring(), 300000);
        ASSERT_EQ(1u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
        EXPECT_TRUE(Contains(run.out, k == 1 ? L"Exploring inputs 1 to 201 of 401 (shard 1/2)"
                                             : L"Exploring inputs 202 to 401 of 401 (shard 2/2)"))
            << Utf8(run.out);
        EXPECT_TRUE(Contains(run.out, k == 1 ? L"201 explored" : L"200 explored")) << Utf8(run.out);
        EXPECT_TRUE(Contains(run.out, L"kept in found\\shard-" + std::to_wstring(k) + L"\\")) << Utf8(run.out);
        shards.push_back(FoundLines(run.out));
        for (const auto& [signature, f] : shards.back())
            EXPECT_TRUE(k == 1 ? f.first <= 201 : f.first > 201) << Utf8(signature) << " first at " << f.first;
    }
    EXPECT_NE(shards[0], shards[1]) << "each shard explores inputs of its own";

    std::map<std::wstring, Found> whole = shards[0];
    for (const auto& [signature, f] : shards[1]) {
        auto [at, added] = whole.emplace(signature, f);
        if (!added) at->second.hits += f.hits;  // the first is the first shard's
    }
    const std::wstring s1 = Quoted(out / L"shard1.jsonl"), s2 = Quoted(out / L"shard2.jsonl");
    const BatchRun merge = RunBatch(L"--merge " + s2 + L" " + s1 + L" --html " + Quoted(out / L"merged.html"));
    EXPECT_EQ(1u, merge.exitCode) << Utf8(merge.out) << Utf8(merge.err);
    EXPECT_EQ(whole, FoundLines(merge.out)) << Utf8(merge.out);
    EXPECT_TRUE(Contains(merge.out, L"401 explored")) << Utf8(merge.out);
    const std::string html = testsupport::ReadBytes(out / L"merged.html");
    EXPECT_NE(std::string::npos, html.find("401 of 401, derived from 2 stored inputs"));
    EXPECT_NE(std::string::npos, html.find("<th>Shard 2/2</th>"));
    KeepForTheBrowser(out / L"merged.html", L"explore-merged.html");

    // Not one run's shards.
    const std::wstring second = platform::FromUtf8(testsupport::ReadBytes(out / L"shard2.jsonl"));
    const struct {
        std::wstring from, to, refusal;
    } others[] = {
        {L"[\"seed\",\"7\"]", L"[\"seed\",\"8\"]", L"seed: 7 in "},
        {L"[\"explore\",\"401\"]", L"[\"explore\",\"400\"]", L"explore: 401 in "},
    };
    for (const auto& other : others) {
        TempFolder tampered(L"batchexplorerep other");
        testsupport::WriteBytes(tampered / L"shard2.jsonl", Utf8(Replaced(second, other.from, other.to)));
        const BatchRun refused = RunBatch(L"--merge " + s1 + L" " + Quoted(tampered / L"shard2.jsonl"));
        EXPECT_EQ(2u, refused.exitCode) << Utf8(refused.out);
        EXPECT_TRUE(Contains(refused.err, L"are of other runs (" + other.refusal)) << Utf8(refused.err);
    }
    const BatchRun alone = RunBatch(L"--merge " + s1);
    EXPECT_EQ(2u, alone.exitCode);
    EXPECT_TRUE(Contains(alone.err, L"shard 2/2 is missing")) << Utf8(alone.err);
    const BatchRun noSeed = RunBatch(Run(out.Path(), L"--explore 10 --shard 1/2"));
    EXPECT_EQ(2u, noSeed.exitCode);
    EXPECT_TRUE(Contains(noSeed.err, L"--shard with --explore needs --seed S")) << Utf8(noSeed.err);
}

// One engine alone that finds nothing: the page says so, with the seed it chose.
TEST_F(RekenBatchExploreReportsTest, APageWithoutFindings) {
    TempFolder out(L"batchexplorerep leeg");
    const BatchRun run =
        RunBatch(L"Dov " + Quoted(cases_.Path()) + L" --dll " + Quoted(engines_ / L"RekenTest.dll") + L" --out " +
                 Quoted(out.Path()) + L" --explore 20 -j 2 --html " + Quoted(out / L"p.html"));
    ASSERT_EQ(0u, run.exitCode) << Utf8(run.out) << Utf8(run.err);
    const std::string html = testsupport::ReadBytes(out / L"p.html");
    EXPECT_NE(std::string::npos, html.find("No derived input showed a finding.")) << html;
    EXPECT_NE(std::string::npos, html.find(">0 findings in 20 inputs</p>")) << html;
    const size_t seed = run.out.find(L"(seed ");
    ASSERT_NE(std::wstring::npos, seed) << Utf8(run.out);
    const std::wstring chosen = run.out.substr(seed + 6, run.out.find(L')', seed) - seed - 6);
    EXPECT_NE(std::string::npos, html.find("<tr><th>Seed</th><td>" + Utf8(chosen) + "</td></tr>")) << html;
}

}  // namespace
