// Start-up cost: the time from process start until the main window is shown
// (it is shown only once the engine's version is in it) and the program
// waits for input, for TestDovReken
// against a bare Win32 program that creates the same demo engine
// (bare_startup), started alternately in one run; median of each.
//
// Usage: startup_bench [starts]   (default 15; run in a prefix where the demo
// DovReken.dll is registered, which the bench does itself first)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Process.h"

namespace {

std::wstring ExeFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

bool RegisterDemoEngine(const std::wstring& dll) {
    const HMODULE module = LoadLibraryW(dll.c_str());
    if (!module) return false;
    using Register = HRESULT(STDAPICALLTYPE*)();
    const auto function =
        reinterpret_cast<Register>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    const bool ok = function && SUCCEEDED(function());
    FreeLibrary(module);
    return ok;
}

struct Windows {
    DWORD processId;
    HWND main = nullptr;
    bool box = false;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM context) {
    auto& found = *reinterpret_cast<Windows*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != found.processId || !IsWindowVisible(hwnd)) return TRUE;
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (std::wcscmp(name, L"#32770") == 0) found.box = true;
    if (std::wcscmp(name, L"platform.TForm") == 0 || std::wcscmp(name, L"bench.Bare") == 0) found.main = hwnd;
    return TRUE;
}

// Milliseconds from CreateProcess until the program waits for input with its
// window shown; negative when it failed (no window, or a box instead).
double TimeOneStart(const std::wstring& exe) {
    platform::ProcessStart start;
    start.exe = exe;
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    platform::Process process;
    try {
        process = platform::Process(start);
    } catch (const platform::Exception&) {
        return -1;
    }
    // Shown: its main window is visible; then it has painted and waits for input.
    Windows found{process.Id()};
    const ULONGLONG deadline = GetTickCount64() + 30000;
    while (!found.main && !found.box && GetTickCount64() < deadline && !process.Wait(1))
        EnumWindows(&Collect, reinterpret_cast<LPARAM>(&found));
    const DWORD idle = WaitForInputIdle(process.Handle(), 30000);
    QueryPerformanceCounter(&end);
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&found));
    const bool ok = idle == 0 && found.main && !found.box;
    if (!ok)
        std::fwprintf(stderr, L"%ls: wait %lu, window %ls, box %ls\n", exe.c_str(), static_cast<unsigned long>(idle),
                      found.main ? L"yes" : L"no", found.box ? L"yes" : L"no");
    if (found.main) PostMessageW(found.main, WM_CLOSE, 0, 0);
    if (!process.Wait(10000)) process.Terminate(1);
    return ok ? 1000.0 * static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart)
              : -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int starts = argc > 1 ? std::max(1, _wtoi(argv[1])) : 15;
    const std::wstring folder = ExeFolder();
    const std::wstring harness = folder + L"TestDovReken.exe";
    const std::wstring bare = folder + L"bare_startup.exe";
    if (!RegisterDemoEngine(folder + L"..\\demo\\DovReken.dll")) {
        std::fwprintf(stderr, L"cannot register the demo DovReken.dll\n");
        return 1;
    }
    // One start of each first, not counted: the system's caches.
    if (TimeOneStart(bare) < 0 || TimeOneStart(harness) < 0) {
        std::fwprintf(stderr, L"a program did not start with its window and version\n");
        return 1;
    }
    std::vector<double> bareTimes, harnessTimes;
    for (int i = 0; i < starts; ++i) {
        const double b = TimeOneStart(bare), h = TimeOneStart(harness);
        if (b < 0 || h < 0) {
            std::fwprintf(stderr, L"start %d failed\n", i + 1);
            return 1;
        }
        bareTimes.push_back(b);
        harnessTimes.push_back(h);
    }
    const double bareMedian = Median(bareTimes), harnessMedian = Median(harnessTimes);
    std::wprintf(L"starts each | bare median ms (min-max) | TestDovReken median ms (min-max) | ratio\n");
    std::wprintf(L"%d | %.1f (%.1f-%.1f) | %.1f (%.1f-%.1f) | %.2f\n", starts, bareMedian,
                 *std::min_element(bareTimes.begin(), bareTimes.end()),
                 *std::max_element(bareTimes.begin(), bareTimes.end()), harnessMedian,
                 *std::min_element(harnessTimes.begin(), harnessTimes.end()),
                 *std::max_element(harnessTimes.begin(), harnessTimes.end()), harnessMedian / bareMedian);
    return 0;
}
