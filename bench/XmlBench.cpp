// Measures what a calculation run costs in XML work, against the floor that
// MSXML itself sets for the same document:
//   harness: XmlDocument load from file, serialise, normalise, load from
//            text, save (temporary file moved into place);
//   floor:   MSXML load(path), xml, loadXML of that string, save(path).
// Also the normalisation's throughput and the peak memory of either pipeline
// (measured in a child process per pipeline, so peaks do not mix).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "harness/run/Normalise.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComInit.h"
#include "platform/base/Exception.h"
#include "platform/base/Handles.h"
#include "platform/base/Process.h"
#include "platform/xml/Msxml.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDocument.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// A document of about `megabytes` MB (UTF-8 on disk): records with decimal
// marks, commas and text in several scripts.
void Generate(const std::wstring& path, size_t megabytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw platform::EInOutError(L"cannot create " + path);
    std::string chunk = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoer>\n";
    const size_t target = megabytes * 1000 * 1000;
    size_t written = 0;
    for (unsigned i = 0; written + chunk.size() < target; ++i) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "  <regel nr=\"%u\" bedrag=\"%u.%02u\" naam=\"Jansen, B.V. \xce\xa9\xd0\x96\xe6\x96\x87\">"
                      "Omschrijving %u.5, tekst</regel>\n",
                      i, i % 100000, i % 100, i % 1000);
        chunk += line;
        if (chunk.size() > (1 << 20)) {
            DWORD n = 0;
            WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr);
            written += chunk.size();
            chunk.clear();
        }
    }
    chunk += "</invoer>\n";
    DWORD n = 0;
    WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr);
    CloseHandle(h);
}

struct Stages {
    double load = 0, serialise = 0, normalise = 0, parse = 0, save = 0;
    double Total() const { return load + serialise + normalise + parse + save; }
};

Stages Harness(const std::wstring& in, const std::wstring& out, std::wstring* textOut = nullptr) {
    Stages t;
    platform::XmlDocument doc;
    auto start = Clock::now();
    doc.LoadFromFile(in);
    t.load = Seconds(start);
    start = Clock::now();
    std::wstring text = doc.Text();
    t.serialise = Seconds(start);
    start = Clock::now();
    harness::NormaliseInPlace(text, L',');
    t.normalise = Seconds(start);
    start = Clock::now();
    doc.LoadFromText(text);
    t.parse = Seconds(start);
    start = Clock::now();
    doc.SaveToFile(out);
    t.save = Seconds(start);
    if (textOut) *textOut = std::move(text);
    return t;
}

platform::Variant PathVariant(const std::wstring& path) {
    platform::Variant v;
    V_VT(v.Get()) = VT_BSTR;
    V_BSTR(v.Get()) = platform::Bstr(path).Detach();
    return v;
}

Stages Floor(const std::wstring& in, const std::wstring& out) {
    Stages t;
    auto doc = platform::CreateDomDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    auto start = Clock::now();
    platform::OleCheck(doc->load(*PathVariant(in).Get(), &ok));
    t.load = Seconds(start);
    start = Clock::now();
    platform::Bstr xml;
    platform::OleCheck(doc->get_xml(xml.Put()));
    t.serialise = Seconds(start);
    start = Clock::now();
    platform::OleCheck(doc->loadXML(xml.Get(), &ok));
    t.parse = Seconds(start);
    start = Clock::now();
    platform::OleCheck(doc->save(*PathVariant(out).Get()));
    t.save = Seconds(start);
    if (ok != VARIANT_TRUE) throw platform::EXmlError(L"floor: loadXML failed");
    return t;
}

size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

size_t WorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize;
}

// Child: one pipeline once; prints "<peak growth bytes> <text chars>".
int PeakChild(const std::wstring& which, const std::wstring& in, const std::wstring& out) {
    platform::ComInit com;
    { auto warm = platform::CreateDomDocument(); }  // MSXML's own start-up is not the document's cost
    const size_t base = WorkingSet();
    std::wstring text;
    if (which == L"harness") {
        Harness(in, out, &text);
    } else {
        Floor(in, out);
    }
    std::printf("%zu %zu\n", PeakWorkingSet() - base, text.size());
    return 0;
}

// Runs this program as a child with the arguments; gives its output.
std::string RunChild(const std::wstring& arguments) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return std::string();
    const platform::UniqueKernelHandle reader(readEnd);
    platform::UniqueKernelHandle writer(writeEnd);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    platform::ProcessStart start;
    start.exe = self;
    start.rawArgs = arguments;
    start.stdHandles = start.inherit = true;
    start.stdOut = writeEnd;
    start.stdErr = GetStdHandle(STD_ERROR_HANDLE);
    start.stdIn = GetStdHandle(STD_INPUT_HANDLE);
    std::string output;
    try {
        const platform::Process child(start);
        writer.Reset();  // the child's end only: the read below ends with the child
        char buffer[256];
        DWORD n = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) output.append(buffer, n);
        child.Wait(INFINITE);
    } catch (const platform::Exception&) {
        // No output: the caller reports the figures as missing.
    }
    return output;
}

long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int Bench(const std::vector<size_t>& sizes) {
    platform::ComInit com;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"xml_bench\\";
    CreateDirectoryW(folder.c_str(), nullptr);

    std::printf(
        "size MB | repeats | floor s (load/ser/parse/save) | harness s (load/ser/norm/parse/save) | ratio | "
        "normalise GB/s | peak/text floor | peak/text harness\n");
    for (size_t mb : sizes) {
        const std::wstring in = folder + L"in" + std::to_wstring(mb) + L".xml";
        const std::wstring outFloor = folder + L"floor_out.xml";
        const std::wstring outHarness = folder + L"harness_out.xml";
        Generate(in, mb);
        const int repeats = mb >= 100 ? 1 : mb >= 10 ? 3 : 9;

        // Alternate the two so that caches and the file system treat them
        // alike; each stage counts with its best time (this machine is shared).
        Stages bestFloor, bestHarness;
        auto keepBest = [](Stages& best, const Stages& s, bool first) {
            if (first) {
                best = s;
                return;
            }
            best.load = std::min(best.load, s.load);
            best.serialise = std::min(best.serialise, s.serialise);
            best.normalise = std::min(best.normalise, s.normalise);
            best.parse = std::min(best.parse, s.parse);
            best.save = std::min(best.save, s.save);
        };
        std::wstring text;
        for (int r = 0; r < repeats; ++r) {
            keepBest(bestFloor, Floor(in, outFloor), r == 0);
            keepBest(bestHarness, Harness(in, outHarness, &text), r == 0);
        }
        const double floorTotal = bestFloor.Total(), harnessTotal = bestHarness.Total();

        // Normalisation alone, on the serialised text, best of several passes.
        double bestNormalise = 1e30;
        for (int r = 0; r < 10; ++r) {
            const auto start = Clock::now();
            harness::NormaliseInPlace(text, L',');
            bestNormalise = std::min(bestNormalise, Seconds(start));
        }
        const double textBytes = static_cast<double>(text.size()) * sizeof(wchar_t);
        text.clear();
        text.shrink_to_fit();

        size_t floorPeak = 0, harnessPeak = 0, chars = 0;
        // Both children load the same file; the text size comes from the harness child.
        std::sscanf(RunChild(L"--peak floor \"" + in + L"\" \"" + outFloor + L"\"").c_str(), "%zu", &floorPeak);
        std::sscanf(RunChild(L"--peak harness \"" + in + L"\" \"" + outHarness + L"\"").c_str(), "%zu %zu",
                    &harnessPeak, &chars);

        std::printf(
            "%6.1f | %d | %.3f (%.3f/%.3f/%.3f/%.3f) | %.3f (%.3f/%.3f/%.3f/%.3f/%.3f) | %.3f | %.2f | %.2f | %.2f\n",
            FileSize(in) / 1e6, repeats, floorTotal, bestFloor.load, bestFloor.serialise, bestFloor.parse,
            bestFloor.save, harnessTotal, bestHarness.load, bestHarness.serialise, bestHarness.normalise,
            bestHarness.parse, bestHarness.save, harnessTotal / floorTotal, textBytes / bestNormalise / 1e9,
            floorPeak / textBytes, harnessPeak / textBytes);
        std::fflush(stdout);
        DeleteFileW(in.c_str());
        DeleteFileW(outFloor.c_str());
        DeleteFileW(outHarness.c_str());
    }
    RemoveDirectoryW(folder.c_str());
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        if (argc == 5 && std::wcscmp(argv[1], L"--peak") == 0) return PeakChild(argv[2], argv[3], argv[4]);
        // Sizes in MB from the command line; 1, 10 and 100 when none are given.
        std::vector<size_t> sizes;
        for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<size_t>(std::wcstoul(argv[i], nullptr, 10)));
        if (sizes.empty()) sizes = {1, 10, 100};
        return Bench(sizes);
    } catch (const platform::Exception& e) {
        std::fwprintf(stderr, L"xml_bench: %ls\n", e.Message().c_str());
        return 1;
    }
}
