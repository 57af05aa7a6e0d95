// RekenBatch benchmark, with the test engine in the build's prefix:
//  1. runner overhead per case against the run core alone (small cases, the
//     engine's near no-op "kopie" call);
//  2. throughput of -j 2 against -j 1 with a CPU-bound engine call;
//  3. soak: 2,000 cases through one worker, its handles, windows and private
//     bytes after 100 cases and near the end;
//  4. two engines (--against) over the small cases at -j 2, against one
//     engine at -j 1 and at -j 2;
//  5. start-up with --dll against the registered engine, the same test
//     engine DLL both ways: a worker from its start to its greeting, and
//     RekenBatch over one small case.
//  6. judging an output of many equal siblings: MSXML's parse of the two
//     documents, their copy into trees and the comparison, each on its own;
//  7. finding the cases of one folder of many files: FindCases alone, and
//     RekenBatch over the folder filtered to one case.
//  8. the speed gate's false alarms with two identical engines, and the
//     smallest slowdown it finds.
// "batch_bench.exe overhead [cases]" runs only 1., "batch_bench.exe against [cases]" only 4., "batch_bench.exe
// dll-start [starts]" only 5., "batch_bench.exe siblings [counts]" only 6. (default 10000 100000), "batch_bench.exe
// discover [files]" only 7. (default 1000 10000 30000), "batch_bench.exe gate [runs] [cases]" only 8. (default 20 50).
#include <windows.h>
#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Compare.h"
#include "batch/run/WorkerProcess.h"
#include "engine/AutoObject.h"
#include "platform/base/Exception.h"
#include "platform/base/Handles.h"
#include "platform/base/Process.h"
#include "harness/window/Identity.h"
#include "harness/run/RunCore.h"
#include "platform/com/ComInit.h"
#include "platform/xml/Msxml.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlTree.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Processes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"

namespace {

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

void MakeCases(const testsupport::TempFolder& folder, int count, const std::string& attrs) {
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "c%05d", i);
        const std::wstring base(name, name + std::strlen(name));
        const std::string input = "<a rekentest=\"" + std::string(attrs.empty() ? "kopie" : "reken") + "\"" + attrs +
                                  "><regel b=\"" + std::to_string(i) + "\"/></a>";
        folder.MakeFile(base + L".xml", input);
        folder.MakeFile(base + L".expected.xml", "<kopie>" + input + "</kopie>");
    }
}

// Starts RekenBatch; `onLine(pid, n)` is called after each line of its output.
// The output goes to a file that is followed while it grows: under Wine a pipe
// given to RekenBatch stays open for a while after it has ended.
template <class OnLine>
double RunBatch(const std::wstring& args, OnLine onLine, DWORD* exitCode = nullptr) {
    testsupport::TempFolder streams(L"bench_streams");
    const std::wstring outPath = streams / L"out.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    platform::UniqueFileHandle writeEnd(CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const platform::UniqueFileHandle readEnd(CreateFileW(
        outPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    platform::ProcessStart run;
    run.exe = testsupport::ExeFolder() + L"RekenBatch.exe";
    run.rawArgs = args;
    run.stdHandles = run.inherit = true;
    run.stdOut = run.stdErr = writeEnd.Get();
    const double start = Now();
    platform::Process batch;
    try {
        batch = platform::Process(run);
    } catch (const platform::Exception&) {
        std::printf("cannot start RekenBatch\n");
        return 0;
    }
    writeEnd.Reset();
    char buffer[4096];
    int lines = 0;
    auto follow = [&] {
        DWORD got = 0;
        while (ReadFile(readEnd.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
            for (DWORD i = 0; i < got; ++i)
                if (buffer[i] == '\n') onLine(batch.Id(), ++lines);
    };
    // Followed every 20 ms: a tighter poll would take processor time from the
    // workers when both processors are busy.
    while (!batch.Wait(20)) follow();
    const double elapsed = Now() - start;
    follow();
    if (exitCode) *exitCode = batch.ExitCode();
    return elapsed;
}

DWORD ChildOf(DWORD parent) {
    const std::vector<DWORD> children = testsupport::ChildProcesses(parent, L"RekenBatch.exe");
    return children.empty() ? 0 : children.back();
}

// GetProcessHandleCount gives 0 under Wine: count the system's handle list.
struct HandleEntry {
    ULONG OwnerPid;
    BYTE ObjectType, HandleFlags;
    USHORT HandleValue;
    PVOID ObjectPointer;
    ACCESS_MASK AccessMask;
};
struct HandleList {
    ULONG Count;
    HandleEntry Handles[1];
};

// Handles by object type number.
std::map<int, ULONG> HandleTypes(DWORD pid) {
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    static const Query query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    std::vector<unsigned char> buffer(1 << 20);
    ULONG needed = 0;
    while (query(16 /* SystemHandleInformation */, buffer.data(), static_cast<ULONG>(buffer.size()), &needed) ==
           static_cast<LONG>(0xC0000004))
        buffer.resize(buffer.size() * 2);
    const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
    std::map<int, ULONG> types;
    for (ULONG i = 0; i < list->Count; ++i)
        if (list->Handles[i].OwnerPid == pid) ++types[list->Handles[i].ObjectType];
    return types;
}

ULONG HandleCount(DWORD pid) {
    ULONG n = 0;
    for (const auto& t : HandleTypes(pid)) n += t.second;
    return n;
}

std::string TypesText(const std::map<int, ULONG>& types) {
    std::string text;
    for (const auto& t : types) text += " " + std::to_string(t.first) + ":" + std::to_string(t.second);
    return text;
}

struct WindowCount {
    DWORD pid;
    int n;
};
BOOL CALLBACK CountChild(HWND, LPARAM p) {
    ++reinterpret_cast<WindowCount*>(p)->n;
    return TRUE;
}
BOOL CALLBACK CountTop(HWND w, LPARAM p) {
    auto* c = reinterpret_cast<WindowCount*>(p);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == c->pid) {
        ++c->n;
        EnumChildWindows(w, CountChild, p);
    }
    return TRUE;
}

struct Sample {
    ULONG handles = 0;
    int windows = 0;
    SIZE_T privateBytes = 0;  // PrivateUsage (Wine: the pagefile usage)
    SIZE_T workingSet = 0;
};

Sample Measure(DWORD pid) {
    Sample s;
    s.handles = HandleCount(pid);
    WindowCount w{pid, 0};
    EnumWindows(CountTop, reinterpret_cast<LPARAM>(&w));
    s.windows = w.n;
    HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    PROCESS_MEMORY_COUNTERS_EX m{};
    m.cb = sizeof m;
    if (p && GetProcessMemoryInfo(p, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m))
        s.privateBytes = m.PrivateUsage ? m.PrivateUsage : m.PagefileUsage;
    s.workingSet = m.WorkingSetSize;
    if (p) CloseHandle(p);
    return s;
}

// The engine's "reken" loop on `threads` threads of this process at once.
double LoopSeconds(long millions, int threads) {
    auto work = [millions] {
        volatile unsigned long long sum = 0;
        for (long long i = 0; i < millions * 1000000LL; ++i) sum = sum + static_cast<unsigned long long>(i) * 7;
    };
    const double t0 = Now();
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) running.emplace_back(work);
    for (auto& t : running) t.join();
    return Now() - t0;
}

std::wstring Q(const std::wstring& s) { return L"\"" + s + L"\""; }

// The value at `q` of the way through the sorted values (0 the least, 0.5 the
// median, 1 the most), between two neighbours where it falls between them.
double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const size_t low = static_cast<size_t>(at);
    const size_t high = std::min(low + 1, v.size() - 1);
    return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}

// Each start of one kind is paired with the start of the other that followed
// it, so that the machine's load, which drifts, weighs on both alike.
void PrintStartUps(const char* what, int starts, const std::vector<double>& registered,
                   const std::vector<double>& fromDll) {
    auto ms = [](double s) { return s * 1000; };
    std::vector<double> differences;
    for (size_t i = 0; i < registered.size(); ++i) differences.push_back(fromDll[i] - registered[i]);
    std::printf(
        "dll start-up, %s, %d starts each, median (min to max): registered %.1f ms (%.1f to %.1f), --dll %.1f ms "
        "(%.1f to %.1f); --dll / registered: median %.3f, best %.3f; --dll minus registered per pair: median "
        "%+.1f ms (middle half %+.1f to %+.1f)\n",
        what, starts, ms(Quantile(registered, 0.5)), ms(Quantile(registered, 0)), ms(Quantile(registered, 1)),
        ms(Quantile(fromDll, 0.5)), ms(Quantile(fromDll, 0)), ms(Quantile(fromDll, 1)),
        Quantile(fromDll, 0.5) / Quantile(registered, 0.5), Quantile(fromDll, 0) / Quantile(registered, 0),
        ms(Quantile(differences, 0.5)), ms(Quantile(differences, 0.25)), ms(Quantile(differences, 0.75)));
}

// 5. The registered engine against the same DLL through --dll, taking turns
// (one of each first, not counted). A worker creates the engine and greets
// the runner with its version: through the registry, or through the DLL's
// type library and class factory. RekenBatch over one small case adds, with
// --dll, the runner's inspection of the DLL.
void DllStartUp(int starts) {
    const std::wstring dll = testsupport::ExeFolder() + L"RekenTest.dll";
    {
        platform::UniqueKernelHandle cancel(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        batch::WorkerStart start;
        start.exe = testsupport::ExeFolder() + L"RekenBatch.exe";
        start.identity = L"Dov";
        auto greeting = [&](const std::wstring& from) {
            start.dll = from;
            const double t0 = Now();
            const batch::WorkerProcess worker(start, cancel.Get());
            const double t = Now() - t0;
            if (!worker.Ready()) std::printf("dll start-up: no worker: %ls\n", worker.EngineFailure().c_str());
            return worker.Ready() ? t : 0.0;
        };
        std::vector<double> byRegistry, byDll;
        for (int i = 0; i <= starts; ++i) {
            const double r = greeting(L""), d = greeting(dll);
            if (r == 0 || d == 0) return;
            if (i == 0) continue;
            byRegistry.push_back(r);
            byDll.push_back(d);
        }
        PrintStartUps("a worker from its start to its greeting", starts, byRegistry, byDll);
    }
    testsupport::TempFolder one(L"bench_start");
    MakeCases(one, 1, "");
    const std::wstring registered = L"Dov " + Q(one.Path()) + L" -j 1";
    const std::wstring fromDll = registered + L" --dll " + Q(dll);
    std::vector<double> byRegistry, byDll;
    auto none = [](DWORD, int) {};
    for (int i = 0; i <= starts; ++i) {
        DWORD codeRegistry = 0, codeDll = 0;
        const double r = RunBatch(registered, none, &codeRegistry);
        const double d = RunBatch(fromDll, none, &codeDll);
        if (codeRegistry != 0 || codeDll != 0) {
            std::printf("dll start-up: a run failed (exit codes %lu registered, %lu --dll)\n", codeRegistry, codeDll);
            return;
        }
        if (i == 0) continue;
        byRegistry.push_back(r);
        byDll.push_back(d);
    }
    PrintStartUps("RekenBatch over 1 case", starts, byRegistry, byDll);
}

}  // namespace

// 4. The same small cases through one engine at -j 1 and -j 2, and through
// two (the registered test engine and a copy of its DLL) at -j 2; the three
// take turns, five rounds, the best of each counts.
void TwoEngines(int cases) {
    auto none = [](DWORD, int) {};
    testsupport::TempFolder many(L"bench_two"), copy(L"bench_two_b"), out(L"bench_two_out");
    MakeCases(many, cases, "");
    const std::wstring b = copy / L"RekenTest-B.dll";
    if (!CopyFileW((testsupport::ExeFolder() + L"RekenTest.dll").c_str(), b.c_str(), FALSE)) {
        std::printf("cannot copy the test engine\n");
        return;
    }
    double j1 = 1e9, j2 = 1e9, two = 1e9;
    DWORD code = 0;
    for (int r = 0; r < 5; ++r) {
        j1 = std::min(j1, RunBatch(L"Dov " + Q(many.Path()) + L" -j 1", none));
        j2 = std::min(j2, RunBatch(L"Dov " + Q(many.Path()) + L" -j 2", none));
        two = std::min(two, RunBatch(L"Dov " + Q(many.Path()) + L" -j 2 --against " + Q(b) + L" --out " + Q(out.Path()),
                                     none, &code));
    }
    std::printf(
        "two engines, best of 5: %d cases; one engine -j 1 %.3f s, -j 2 %.3f s; --against -j 2 %.3f s (exit %lu) = "
        "%.2fx one engine -j 1, %.2fx one engine -j 2\n",
        cases, j1, j2, two, code, two / j1, two / j2);
}

// 6. An output of `count` same-named siblings (about 50 bytes each) that equals
// its expected file, two files. Best of `rounds`.
void Siblings(int count, int rounds) {
    testsupport::TempFolder folder(L"bench_siblings");
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<uitvoer>\n";
    for (int i = 0; i < count; ++i)
        text +=
            "  <regel nr=\"" + std::to_string(i) + "\" bedrag=\"" + std::to_string(i % 1000) + ",50\">tekst</regel>\n";
    text += "</uitvoer>\n";
    const std::wstring expected = folder.MakeFile(L"Run.expected.xml", text);
    const std::wstring actual = folder.MakeFile(L"Run_out.xml", text);
    platform::ComInit com;
    double parse = 1e9, copy = 1e9, judge = 1e9;
    size_t differences = 0;
    for (int r = 0; r < rounds; ++r) {
        const double t0 = Now();
        platform::XmlDocument e, a;
        e.PreserveWhiteSpace();
        a.PreserveWhiteSpace();
        e.LoadFromFile(expected);
        a.LoadFromFile(actual);
        const double t1 = Now();
        const platform::XmlElement et = platform::ReadElementTree(e), at = platform::ReadElementTree(a);
        const double t2 = Now();
        differences = batch::CompareTrees(et, at, batch::CompareOptions{}).size();
        const double t3 = Now();
        parse = std::min(parse, t1 - t0);
        copy = std::min(copy, t2 - t1);
        judge = std::min(judge, t3 - t2);
    }
    std::printf(
        "siblings, best of %d: %d equal siblings (%.1f MB a file); MSXML parse of both %.3f s, copy into trees "
        "%.3f s, comparison %.3f s (%zu differences); copy and comparison %.2fx the parse\n",
        rounds, count, text.size() / 1e6, parse, copy, judge, differences, (copy + judge) / parse);
    std::fflush(stdout);
}

// 7. `files` files in one folder: half inputs, half their expected files.
void Discover(int files) {
    testsupport::TempFolder folder(L"bench_discover");
    for (int i = 0; i < files / 2; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "c%05d", i);
        const std::wstring base(name, name + std::strlen(name));
        folder.MakeFile(base + L".xml", "<a rekentest=\"kopie\"/>");
        folder.MakeFile(base + L".expected.xml", "<kopie><a rekentest=\"kopie\"/></kopie>");
    }
    double find = 1e9, run = 1e9;
    size_t cases = 0;
    DWORD code = 0;
    for (int r = 0; r < 3; ++r) {
        const double t0 = Now();
        cases = batch::FindCases({folder.Path()}, false, std::wstring()).size();
        find = std::min(find, Now() - t0);
        run = std::min(run, RunBatch(
                                L"Dov " + Q(folder.Path()) + L" --filter c00007.xml -j 1", [](DWORD, int) {}, &code));
    }
    std::printf(
        "discover, best of 3: %d files in one folder (%zu cases); FindCases %.3f s; RekenBatch filtered to "
        "one case %.3f s (exit %lu)\n",
        files, cases, find, run, code);
    std::fflush(stdout);
}

// 8. The speed gate: `runs` runs of two identical engines (the test engine
// and a copy, B) over `cases` cases of 20 ms, --repeat 5 --max-slowdown 1.10:
// each run that fails is a false alarm. Then B slowed on every case by 5 to
// 30 %: which slowdowns the gate finds.
std::string JUnitProperty(const std::string& junit, const std::string& name) {
    const std::string key = "name=\"" + name + "\" value=\"";
    const size_t at = junit.find(key);
    if (at == std::string::npos) return "?";
    return junit.substr(at + key.size(), junit.find('"', at + key.size()) - at - key.size());
}

void Gate(int runs, int cases) {
    testsupport::TempFolder copy(L"bench_gate_b"), out(L"bench_gate_out");
    const std::wstring b = copy / L"RekenTest-B.dll";
    if (!CopyFileW((testsupport::ExeFolder() + L"RekenTest.dll").c_str(), b.c_str(), FALSE)) {
        std::printf("cannot copy the test engine\n");
        return;
    }
    auto folderFor = [cases](const testsupport::TempFolder& folder, int slowB) {
        for (int i = 0; i < cases; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "g%03d.xml", i);
            folder.MakeFile(std::wstring(name, name + std::strlen(name)),
                            "<t rekentest=\"tweeling\" waardeA=\"1\" waardeB=\"1\" slaapA=\"20\" slaapB=\"" +
                                std::to_string(slowB) + "\"/>");
        }
    };
    auto run = [&](const testsupport::TempFolder& folder, std::string& ratio, std::string& interval) {
        const std::wstring junit = out / L"gate.junit";
        DWORD code = 0;
        const double seconds = RunBatch(
            L"Dov " + Q(folder.Path()) + L" --against " + Q(b) + L" --out " + Q(out.Path()) +
                L" -j 2 --repeat 5 --max-slowdown 1.10 --junit " + Q(junit),
            [](DWORD, int) {}, &code);
        const std::string text = testsupport::ReadBytes(junit);
        ratio = JUnitProperty(text, "speed.ratio");
        interval = JUnitProperty(text, "speed.interval");
        return std::make_pair(code, seconds);
    };
    {
        testsupport::TempFolder same(L"bench_gate_same");
        folderFor(same, 20);
        int alarms = 0;
        for (int r = 0; r < runs; ++r) {
            std::string ratio, interval;
            const auto [code, seconds] = run(same, ratio, interval);
            if (code != 0) ++alarms;
            std::printf("gate, identical engines, run %d: exit %lu, B/A %s (%s), %.1f s\n", r + 1, code, ratio.c_str(),
                        interval.c_str(), seconds);
            std::fflush(stdout);
        }
        std::printf("gate, identical engines: %d false alarms in %d runs of %d cases\n", alarms, runs, cases);
    }
    for (int slowB : {21, 22, 23, 24, 25, 26}) {
        testsupport::TempFolder slower(L"bench_gate_slow");
        folderFor(slower, slowB);
        std::string ratio, interval;
        const auto [code, seconds] = run(slower, ratio, interval);
        std::printf("gate, B sleeps %d ms against A's 20 (%+d %%): %s, B/A %s (%s), %.1f s\n", slowB, (slowB - 20) * 5,
                    code == 1 ? "found" : "not found", ratio.c_str(), interval.c_str(), seconds);
        std::fflush(stdout);
    }
}

// 1. Overhead per case. The three measures take turns, five rounds, and
// the best of each counts: the host's load only ever adds time.
void Overhead(int overheadCases) {
    auto none = [](DWORD, int) {};

    testsupport::TempFolder many(L"bench_many"), one(L"bench_one");
    MakeCases(many, overheadCases, "");
    MakeCases(one, 1, "");
    platform::ComInit com;
    // As in the worker: the documents through one kept class factory.
    platform::DomFactoryScope documents;
    const engine::AutoObject engine = engine::AutoObject::Create(harness::kTestDovReken.progId);
    auto runCore = [&] {
        const double t0 = Now();
        for (int i = 0; i < overheadCases; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "\\c%05d.xml", i);
            harness::RunFiles files;
            files.input = many.Path() + std::wstring(name, name + std::strlen(name));
            harness::Run(harness::kTestDovReken, engine, files, harness::RunSettings{});
        }
        return (Now() - t0) / overheadCases;
    };
    double best1 = 1e9, bestN = 1e9, bestCore = 1e9;
    for (int r = 0; r < 5; ++r) {
        best1 = std::min(best1, RunBatch(L"Dov " + Q(one.Path()) + L" -j 1", none));
        bestN = std::min(bestN, RunBatch(L"Dov " + Q(many.Path()) + L" -j 1", none));
        bestCore = std::min(bestCore, runCore());
    }
    const double runnerPerCase = (bestN - best1) / (overheadCases - 1);
    std::printf(
        "overhead, best of 5: %d cases; RekenBatch -j 1: 1 case %.3f s, %d cases %.3f s -> %.2f ms/case; "
        "run core alone %.2f ms/case; runner overhead %.2f ms/case\n",
        overheadCases, best1, overheadCases, bestN, runnerPerCase * 1000, bestCore * 1000,
        (runnerPerCase - bestCore) * 1000);
}

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wstring(argv[1]) == L"siblings") {
        std::vector<int> counts;
        for (int i = 2; i < argc; ++i) counts.push_back(_wtoi(argv[i]));
        if (counts.empty()) counts = {10000, 100000};
        for (int n : counts) Siblings(n, n >= 1000000 ? 1 : 3);
        return 0;
    }
    testsupport::RegisterTestEngines();
    if (argc > 1 && std::wstring(argv[1]) == L"discover") {
        std::vector<int> counts;
        for (int i = 2; i < argc; ++i) counts.push_back(_wtoi(argv[i]));
        if (counts.empty()) counts = {1000, 10000, 30000};
        for (int n : counts) Discover(n);
        return 0;
    }
    if (argc > 1 && std::wstring(argv[1]) == L"overhead") {
        Overhead(argc > 2 ? _wtoi(argv[2]) : 500);
        return 0;
    }
    if (argc > 1 && std::wstring(argv[1]) == L"against") {
        TwoEngines(argc > 2 ? _wtoi(argv[2]) : 500);
        return 0;
    }
    if (argc > 1 && std::wstring(argv[1]) == L"gate") {
        Gate(argc > 2 ? _wtoi(argv[2]) : 20, argc > 3 ? _wtoi(argv[3]) : 50);
        return 0;
    }
    if (argc > 1 && std::wstring(argv[1]) == L"dll-start") {
        DllStartUp(argc > 2 ? _wtoi(argv[2]) : 25);
        return 0;
    }
    const int overheadCases = argc > 1 ? _wtoi(argv[1]) : 500;
    const int soakCases = argc > 2 ? _wtoi(argv[2]) : 2000;
    auto none = [](DWORD, int) {};

    Overhead(overheadCases);

    // 2. Throughput with a CPU-bound call: cases per second once the run is
    // under way, taken as the time 12 more cases add (18 cases against 6), so
    // the start-up (measured under 1.) drops out; the whole run of 18 is shown
    // too. A virtual machine's two processors may share the host's cores, so
    // each round also measures what a second thread gives on the bare loop.
    {
        testsupport::TempFolder six(L"bench_cpu6"), eighteen(L"bench_cpu18");
        MakeCases(six, 6, " lussen=\"1000\"");
        MakeCases(eighteen, 18, " lussen=\"1000\"");
        struct Times {
            double one = 1e9, two = 1e9, j1of6 = 1e9, j1of18 = 1e9, j2of6 = 1e9, j2of18 = 1e9;
        } best;
        for (int r = 0; r < 5; ++r) {
            Times t;
            t.one = LoopSeconds(1000, 1);
            t.two = LoopSeconds(1000, 2);
            t.j1of6 = RunBatch(L"Dov " + Q(six.Path()) + L" -j 1", none);
            t.j1of18 = RunBatch(L"Dov " + Q(eighteen.Path()) + L" -j 1", none);
            t.j2of6 = RunBatch(L"Dov " + Q(six.Path()) + L" -j 2", none);
            t.j2of18 = RunBatch(L"Dov " + Q(eighteen.Path()) + L" -j 2", none);
            std::printf(
                "throughput round %d: bare loop 2 threads %.2fx 1 thread; -j 1 6 / 18 cases %.2f / %.2f s, "
                "-j 2 %.2f / %.2f s; under way -j 2 %.2fx -j 1, whole run of 18 %.2fx\n",
                r + 1, 2 * t.one / t.two, t.j1of6, t.j1of18, t.j2of6, t.j2of18,
                (t.j1of18 - t.j1of6) / (t.j2of18 - t.j2of6), t.j1of18 / t.j2of18);
            best.one = std::min(best.one, t.one);
            best.two = std::min(best.two, t.two);
            best.j1of6 = std::min(best.j1of6, t.j1of6);
            best.j1of18 = std::min(best.j1of18, t.j1of18);
            best.j2of6 = std::min(best.j2of6, t.j2of6);
            best.j2of18 = std::min(best.j2of18, t.j2of18);
        }
        std::printf(
            "throughput, best times of 5: bare loop 2 threads %.2fx 1 thread; under way -j 2 %.2fx -j 1, whole run of "
            "18 %.2fx\n",
            2 * best.one / best.two, (best.j1of18 - best.j1of6) / (best.j2of18 - best.j2of6),
            best.j1of18 / best.j2of18);
    }

    // 3. Soak through one worker. Handles opened for the case in hand come and
    // go, so each end of the run is sampled a number of times between lines
    // 100 and 300 and in the last 250 but 50; the fewest handles of each count.
    {
        testsupport::TempFolder soak(L"bench_soak");
        MakeCases(soak, soakCases, "");
        struct Span {
            Span(int from, int to) : from(from), to(to), next(from) {}
            int from, to, next;
            ULONG fewest = ~0UL, most = 0;
            Sample atFewest;
            std::map<int, ULONG> types;
        };
        Span early(100, 300), late(soakCases - 250, soakCases - 50);
        DWORD worker = 0;
        std::string series;  // a leak climbs along the way
        int nextMark = 100;
        auto take = [&](Span& span, int line) {
            if (line < span.next || line >= span.to) return;
            span.next = line + 10;
            const Sample now = Measure(worker);
            span.most = std::max(span.most, now.handles);
            if (now.handles < span.fewest) {
                span.fewest = now.handles;
                span.atFewest = now;
                span.types = HandleTypes(worker);
            }
        };
        auto sample = [&](DWORD runner, int line) {
            if (line == 1) worker = ChildOf(runner);
            if (!worker) return;
            take(early, line);
            take(late, line);
            if (line >= nextMark && line < soakCases - 50) {
                series += " " + std::to_string(line) + ":" + std::to_string(HandleCount(worker));
                nextMark += 250;
            }
        };
        DWORD code = 0;
        const double t = RunBatch(L"Dov " + Q(soak.Path()) + L" -j 1", sample, &code);
        auto growth = [](double a, double b) { return a > 0 ? (b - a) / a * 100 : 0.0; };
        const Sample& first = early.atFewest;
        const Sample& last = late.atFewest;
        std::printf(
            "soak: %d cases in %.1f s (exit %lu); lines %d-%d / %d-%d: fewest handles %lu / %lu (%+.2f%%; most %lu / "
            "%lu), windows %d / %d, private bytes %llu / %llu (%+.2f%%), working set %llu / %llu (%+.2f%%)\n",
            soakCases, t, code, early.from, early.to, late.from, late.to, first.handles, last.handles,
            growth(first.handles, last.handles), early.most, late.most, first.windows, last.windows,
            static_cast<unsigned long long>(first.privateBytes), static_cast<unsigned long long>(last.privateBytes),
            growth(static_cast<double>(first.privateBytes), static_cast<double>(last.privateBytes)),
            static_cast<unsigned long long>(first.workingSet), static_cast<unsigned long long>(last.workingSet),
            growth(static_cast<double>(first.workingSet), static_cast<double>(last.workingSet)));
        std::printf("soak: handles along the way:%s; by type, early:%s; late:%s\n", series.c_str(),
                    TypesText(early.types).c_str(), TypesText(late.types).c_str());
    }
    TwoEngines(overheadCases);
    DllStartUp(25);
    return 0;
}
