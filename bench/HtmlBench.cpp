// The HTML report of a large run: 10,000 cases (one in ten differing, with
// their documents on disk, and a few of every other outcome), the time to
// write the page (best of five) and its size. The page is left at the path
// given, for bench/html-paint.mjs to time in Chromium. With "merge", the
// same cases as the results files of 10 shards, merged by the real
// RekenBatch.exe --merge into a JUnit file and the page (best of three,
// process start included).
// Usage: html_bench.exe PAGE [cases [merge]]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/report/HtmlReport.h"
#include "batch/report/ResultsFile.h"
#include "platform/base/Process.h"
#include "platform/base/TextFile.h"
#include "platform/com/ComInit.h"
#include "platform/base/Utf8.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"

namespace {

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// A document of some 40 lines, one value of which is `v`.
std::string Document(size_t i, int v) {
    std::string d = "<uitvoer geval=\"" + std::to_string(i) + "\">";
    for (int r = 0; r < 40; ++r)
        d += "<regel nr=\"" + std::to_string(r) + "\" bedrag=\"" + std::to_string(r == 17 ? v : r * 3) + ",50\"/>";
    return d + "</uitvoer>";
}

batch::CaseResult ResultFor(size_t i) {
    using batch::Outcome;
    batch::CaseResult r;
    r.finished = true;
    r.called = true;
    r.output = true;
    r.elapsedMilliseconds = 3 + i % 211;
    if (i % 10 == 0) {
        r.outcome = Outcome::Differs;
        r.differences = {
            {L"/uitvoer/regel[18]/@bedrag", L"51,50", L"52,50", L"off by 1, relative 0.019; no tolerance"}};
    } else if (i % 97 == 1) {
        r.outcome = Outcome::WrongCode;
        r.resultCode = 3;
        r.message = L"result code 3, expected 0";
    } else if (i % 499 == 2) {
        r.outcome = Outcome::EngineError;
        r.called = r.output = false;
        r.message = L"Rekenfout in engine. (HRESULT 0x80004005)";
    }
    return r;
}

// The cases as the results files of `shards` shards of one run; then
// RekenBatch.exe --merge of them into `page` and a JUnit file beside it.
void Merge(const std::vector<batch::Case>& cases, const std::vector<batch::CaseResult>& results,
           const batch::RunFacts& facts, const testsupport::TempFolder& folder, const wchar_t* page) {
    const unsigned shards = 10;
    std::wstring files;
    for (unsigned k = 1; k <= shards; ++k) {
        batch::RunResults part;
        part.runId = L"bench-" + std::to_wstring(k);
        part.signature.Add(L"folders", L"C:\\bench");
        part.found = cases.size();
        part.foundKey = L"bench";
        part.a = facts;
        part.a.shard = k;
        part.a.shards = shards;
        part.a.machine = L"BENCH" + std::to_wstring(k);
        part.a.startTime = L"2026-12-17 08:00:0" + std::to_wstring(k % 10);
        for (size_t i = (k - 1) * cases.size() / shards; i < k * cases.size() / shards; ++i) {
            part.cases.push_back(cases[i]);
            part.cases.back().position = i;
            part.results.push_back(results[i]);
        }
        const std::wstring file = folder / (L"results-" + std::to_wstring(k) + L".jsonl");
        platform::SaveUtf8File(file, batch::ResultsText(part));
        files += L" \"" + file + L"\"";
    }
    double best = 1e9;
    DWORD code = 0;
    for (int round = 0; round < 3; ++round) {
        platform::ProcessStart start;
        start.exe = testsupport::ExeFolder() + L"RekenBatch.exe";
        start.rawArgs =
            L" --merge" + files + L" --junit \"" + folder / L"merged.junit" + L"\" --html \"" + page + L"\"";
        start.stdHandles = true;  // none: the report's lines go nowhere
        const double t0 = Now();
        platform::Process merge(start);
        merge.Wait(INFINITE);
        best = std::min(best, Now() - t0);
        code = merge.ExitCode();
    }
    std::printf(
        "merge: %zu cases in %u shards merged by RekenBatch.exe --merge into JUnit and the page in %.3f s "
        "(best of 3, exit %lu)\n",
        cases.size(), shards, best, code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::printf("usage: html_bench.exe PAGE [cases]\n");
        return 2;
    }
    const size_t count = argc > 2 ? static_cast<size_t>(_wtoi(argv[2])) : 10000;
    platform::ComInit com;
    testsupport::TempFolder folder(L"bench_html");
    std::vector<batch::Case> cases(count);
    std::vector<batch::CaseResult> results;
    for (size_t i = 0; i < count; ++i) {
        batch::Case& c = cases[i];
        c.name = L"map" + std::to_wstring(i / 500) + L"\\geval" + std::to_wstring(i) + L".xml";
        const std::wstring base = folder / (L"g" + std::to_wstring(i));
        c.input = base + L".xml";
        c.expected = base + L".expected.xml";
        c.output = base + L"_out.xml";
        results.push_back(ResultFor(i));
        if (results.back().outcome == batch::Outcome::Differs) {
            folder.MakeFile(L"g" + std::to_wstring(i) + L".expected.xml", Document(i, 51));
            folder.MakeFile(L"g" + std::to_wstring(i) + L"_out.xml", Document(i, 52));
        }
    }
    batch::RunFacts facts;
    facts.identity = L"Dov";
    facts.progId = L"DovReken.DovData";
    facts.version = L"DovReken 1.0";
    facts.bitness = sizeof(void*) * 8;
    facts.runMilliseconds = 123456;
    std::wstring page;
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const double t0 = Now();
        page = batch::HtmlReport(cases, results, facts);
        best = std::min(best, Now() - t0);
    }
    if (argc > 3 && std::wstring(argv[3]) == L"merge") {
        Merge(cases, results, facts, folder, argv[1]);
        return 0;
    }
    const double t0 = Now();
    platform::SaveUtf8File(argv[1], page);
    const double save = Now() - t0;
    const std::string utf8 = platform::ToUtf8(page);
    std::printf("html: %zu cases; page written in %.3f s (best of 5) and saved in %.3f s; %.2f MB (UTF-8)\n", count,
                best, save, static_cast<double>(utf8.size()) / 1e6);
    return 0;
}
