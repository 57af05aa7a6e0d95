// Drives a shipped window program from outside, as a tester would: starts it,
// optionally picks input files and runs the engine, then closes it (or leaves
// it open for a screenshot).
//
//   ProgramDriver PROGRAM.exe [--keep] [INPUT.xml [HIST1.xml HIST2.xml]]
//
// Exit code 0 when the window came without a message box, the run wrote
// INPUT_out.xml without a box and (without --keep) the program ended with exit
// code 0. The labels (version, result code, time) are painted by the form and
// have no window of their own: the caller reads them from Wine's text trace.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Process.h"
#include "tests/support/UiDriver.h"
#include "tests/support/Processes.h"

namespace {

using testsupport::ClassOf;
using testsupport::TextOf;

constexpr DWORD kWait = 30000;

struct Child {
    HWND hwnd;
    std::wstring cls, text;
    RECT rect;
};

struct TopSearch {
    DWORD pid;
    const wchar_t* cls;
    HWND found;
};

BOOL CALLBACK FindTop(HWND hwnd, LPARAM context) {
    auto& s = *reinterpret_cast<TopSearch*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s.pid || !IsWindowVisible(hwnd) || ClassOf(hwnd) != s.cls) return TRUE;
    s.found = hwnd;
    return FALSE;
}

HWND TopLevel(DWORD pid, const wchar_t* cls) {
    TopSearch s{pid, cls, nullptr};
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

template <class F>
bool WaitFor(F done, DWORD timeout = kWait) {
    for (DWORD waited = 0;; waited += 100) {
        if (done()) return true;
        if (waited >= timeout) return false;
        Sleep(100);
    }
}

BOOL CALLBACK Collect(HWND hwnd, LPARAM context) {
    Child child{hwnd, ClassOf(hwnd), TextOf(hwnd), {}};
    GetWindowRect(hwnd, &child.rect);
    reinterpret_cast<std::vector<Child>*>(context)->push_back(child);
    return TRUE;
}

std::vector<Child> Children(HWND form) {
    std::vector<Child> children;
    EnumChildWindows(form, Collect, reinterpret_cast<LPARAM>(&children));
    return children;
}

std::vector<HWND> ButtonsNamed(HWND form, const std::vector<std::wstring>& captions) {
    std::vector<Child> found;
    for (const auto& c : Children(form))
        for (const auto& caption : captions)
            if (c.text == caption) found.push_back(c);
    std::vector<HWND> ordered;  // top to bottom, as the files are listed
    while (!found.empty()) {
        size_t top = 0;
        for (size_t i = 1; i < found.size(); ++i)
            if (found[i].rect.top < found[top].rect.top) top = i;
        ordered.push_back(found[top].hwnd);
        found.erase(found.begin() + static_cast<std::ptrdiff_t>(top));
    }
    return ordered;
}

void Say(const wchar_t* label, const std::wstring& value) { wprintf(L"%ls: %ls\n", label, value.c_str()); }

bool Fail(const std::wstring& why, DWORD pid) {
    Say(L"FAILED", why);
    if (HWND box = TopLevel(pid, L"#32770")) {
        Say(L"box", TextOf(box));
        HWND text = GetDlgItem(box, 0xFFFF);
        if (text) Say(L"box text", TextOf(text));
    }
    return false;
}

// Picks `file` through the program's open dialog, opened by `button`.
bool PickFile(DWORD pid, HWND button, const std::wstring& file) {
    PostMessageW(button, BM_CLICK, 0, 0);
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = TopLevel(pid, L"#32770")) != nullptr; })) return Fail(L"no open dialog", pid);
    SendMessageW(dialog, WM_NULL, 0, 0);
    HWND name = GetDlgItem(dialog, 0x47c);        // cmb13, the file-name box
    if (!name) name = GetDlgItem(dialog, 0x480);  // edt1 in older templates
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    if (!WaitFor([&] { return !IsWindow(dialog); }, 10000)) return Fail(L"the open dialog stayed open", pid);
    return true;
}

int Drive(int argc, wchar_t** argv) {
    std::wstring program;
    std::vector<std::wstring> files;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--keep")
            keep = true;
        else if (program.empty())
            program = arg;
        else
            files.push_back(arg);
    }
    if (program.empty()) {
        fwprintf(stderr, L"usage: ProgramDriver PROGRAM.exe [--keep] [INPUT.xml [HIST1.xml HIST2.xml]]\n");
        return 2;
    }

    platform::ProcessStart start;
    start.exe = program;
    platform::Process process;
    try {
        process = testsupport::StartProcess(start);
    } catch (const platform::EOSError& e) {
        Say(L"FAILED", L"cannot start " + program + L", error " + std::to_wstring(e.ErrorCode()));
        return 1;
    }
    const DWORD pid = process.Id();
    auto stop = [&] {
        process.Terminate(99);
        return 1;
    };

    HWND form = nullptr;
    if (!WaitFor([&] { return (form = TopLevel(pid, L"platform.TForm")) != nullptr || TopLevel(pid, L"#32770"); }) ||
        !form) {
        Fail(L"no main window", pid);
        return stop();
    }
    // A round trip through the window's queue (not SMTO_ABORTIFHUNG: a program
    // that took over 5 s to start counts as hung until it asks for a message).
    SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, kWait, nullptr);
    if (TopLevel(pid, L"#32770")) {
        Fail(L"a message box at start-up", pid);
        return stop();
    }
    Say(L"window", TextOf(form));

    if (!files.empty()) {
        const auto pick = ButtonsNamed(form, {L"Kies een xml", L"Select XML"});
        if (pick.size() != files.size()) {
            Fail(L"the program takes " + std::to_wstring(pick.size()) + L" files", pid);
            return stop();
        }
        for (size_t i = 0; i < files.size(); ++i)
            if (!PickFile(pid, pick[i], files[i])) return stop();
        const auto run = ButtonsNamed(form, {L"Bereken uitvoer"});
        if (run.size() != 1) {
            Fail(L"no button Bereken uitvoer", pid);
            return stop();
        }
        std::wstring output = files[0];
        const size_t dot = output.find_last_of(L'.');
        output = output.substr(0, dot == std::wstring::npos ? output.size() : dot) + L"_out.xml";
        DeleteFileW(output.c_str());
        PostMessageW(run[0], BM_CLICK, 0, 0);
        if (!WaitFor([&] { return GetFileAttributesW(output.c_str()) != INVALID_FILE_ATTRIBUTES; })) {
            Fail(L"no output " + output, pid);
            return stop();
        }
        // A round trip through the window's queue: the run's handler is done.
        SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, kWait, nullptr);
        if (TopLevel(pid, L"#32770")) {
            Fail(L"a message box after the run", pid);
            return stop();
        }
        Say(L"output", output);
    }
    // Painted once more, so that the trace shows the labels as they are now.
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, kWait, nullptr);
    Sleep(500);
    if (keep) {
        Say(L"open", program);
        return 0;
    }
    PostMessageW(form, WM_CLOSE, 0, 0);
    if (!process.Wait(kWait)) {
        Fail(L"the program did not end after WM_CLOSE", pid);
        return stop();
    }
    const DWORD exitCode = process.ExitCode();
    Say(L"exit code", std::to_wstring(exitCode));
    return exitCode == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int code = Drive(argc, argv);
    fflush(stdout);
    return code;
}
