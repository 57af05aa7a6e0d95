// The three programs as they are shipped, started as processes: the window
// opens with its caption, a start-up failure shows one box titled with the
// program's own title, and closing the window releases the engine before COM
// is uninitialised and ends the process with exit code 0.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "RekenVersion.h"
#include "harness/window/Identity.h"
#include "platform/base/Exception.h"
#include "platform/base/Process.h"
#include "platform/window/AppTitle.h"
#include "tests/harness/FormFixture.h"
#include "tests/support/TestEngines.h"
#include "tests/support/UiDriver.h"
#include "tests/support/Processes.h"

namespace {

using harness::Identity;
using testsupport::MessageBoxView;

// A cap, not an expectation: a program starts in well under a second here but
// may take many seconds on a slow (emulated) machine.
constexpr DWORD kTimeout = 60000;

// This process's environment with some variables replaced or removed
// (value nullptr), as a block for CreateProcessW.
std::vector<wchar_t> EnvironmentWith(const std::map<std::wstring, const wchar_t*>& changes) {
    // Windows ignores case in variable names, so the upper-case key makes a change to "Path"
    // replace an inherited "PATH" instead of adding a second entry. The map also leaves the block
    // sorted by name.
    std::map<std::wstring, std::wstring> vars;  // upper-case name -> "Name=value"
    auto upper = [](std::wstring s) {
        for (auto& c : s) c = towupper(c);
        return s;
    };
    if (wchar_t* block = GetEnvironmentStringsW()) {
        // The block is a row of null-terminated strings closed by an empty one; each step skips
        // one string and its terminator.
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            const std::wstring entry = p;
            // The search starts at index 1 because Windows keeps entries such as "=C:=C:\dir",
            // whose name itself begins with an equals sign.
            const size_t eq = entry.find(L'=', 1);
            if (eq == std::wstring::npos) continue;
            vars[upper(entry.substr(0, eq))] = entry;
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            vars[upper(name)] = name + L"=" + value;
        else
            vars.erase(upper(name));
    }
    std::vector<wchar_t> out;
    for (const auto& [key, entry] : vars) {
        out.insert(out.end(), entry.begin(), entry.end());
        out.push_back(L'\0');
    }
    // Each entry already has its own terminator; this extra null ends the block, as in A=1, null,
    // B=2, null, null.
    out.push_back(L'\0');
    return out;
}

std::wstring TempLogPath() {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // The empty file stays until TearDown: it keeps the name this test's own
    // (the engine appends to it). Deleted here, another test process that
    // asked at the same moment got the same name, and the two engines' lines
    // went into one log.
    if (GetTempFileNameW(folder, L"rtl", 0, path) == 0) ADD_FAILURE() << "GetTempFileNameW: " << GetLastError();
    return path;
}

// A file that does not exist gives an empty list, which is what the missing-engine test expects.
// Trailing carriage returns and spaces are cut and empty lines dropped, so only the words of the
// log are compared.
std::vector<std::string> ReadLines(const std::wstring& path) {
    std::vector<std::string> lines;
    std::ifstream in(path.c_str());
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

using testsupport::TextOf;

// One run of a program, ended at the latest when the object goes.
class ProgramRun {
public:
    ProgramRun(const Identity& identity, const std::map<std::wstring, const wchar_t*>& env) {
        const std::vector<wchar_t> block = EnvironmentWith(env);
        platform::ProcessStart start;
        start.exe = testsupport::ExeFolder() + identity.deliverable + L".exe";
        start.environment = block.data();
        try {
            process_ = testsupport::StartProcess(start);
        } catch (const platform::Exception&) {
            // Started() says so.
        }
    }
    ~ProgramRun() { process_.Terminate(99); }
    bool Started() const { return static_cast<bool>(process_); }
    DWORD Id() const { return process_.Id(); }
    // Exit code once ended; STILL_ACTIVE after the timeout.
    DWORD WaitForExit(DWORD timeoutMs = kTimeout) const {
        process_.Wait(timeoutMs);
        return process_.ExitCode();
    }
    bool Running() const { return process_.Running(); }

private:
    platform::Process process_;
};

// Gives each test its own log path and the checks they share. A test starts the program with that
// path in REKENTEST_LOG, looks at its windows, closes it and then compares the log.
class ProgramTest : public ::testing::TestWithParam<const Identity*> {
protected:
    void SetUp() override {
        testsupport::RegisterTestEngines();
        log = TempLogPath();
    }
    void TearDown() override { DeleteFileW(log.c_str()); }

    // The title comes from the file name, not from the window's caption: TestQelReken.exe gives
    // "Testqelreken", as the ProgramTitle test at the end shows.
    std::wstring ExpectedTitle() const {
        return platform::TitleFromFileName(GetParam()->deliverable + std::wstring(L".exe"));
    }

    // Waits for the main window; checks it is the program's and owned by the
    // hidden application window.
    HWND ExpectMainWindow(const ProgramRun& run) {
        const HWND form = testsupport::WaitForTopLevelWindow(run.Id(), L"platform.TForm", kTimeout);
        if (!form) {
            // The ASSERT macros return without a value and so cannot be used in a function that
            // returns a window; the failure is recorded by hand and callers must cope with null.
            ADD_FAILURE() << "no main window";
            return nullptr;
        }
        EXPECT_EQ(GetParam()->caption, TextOf(form));
        RECT r{};
        GetWindowRect(form, &r);
        EXPECT_EQ(696, r.right - r.left);
        EXPECT_EQ(480, r.bottom - r.top);
        // The window is centred on the whole primary screen, not on the area left free by the
        // taskbar. At 1920 by 1080 that puts left at (1920 - 696) / 2 = 612 and top at (1080 -
        // 480) / 2 = 300.
        EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 696) / 2, r.left);
        EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - 480) / 2, r.top);
        const HWND owner = GetWindow(form, GW_OWNER);
        EXPECT_NE(nullptr, owner);
        if (owner) {
            wchar_t cls[64] = {};
            GetClassNameW(owner, cls, 64);
            EXPECT_STREQ(L"platform.TApplication", cls);
            EXPECT_FALSE(IsWindowVisible(owner)) << "the application window is hidden";
            // A top-level window has the desktop as its parent. A message-only window would have
            // another parent and would miss broadcast messages.
            EXPECT_EQ(GetDesktopWindow(), GetAncestor(owner, GA_PARENT)) << "a top-level window: broadcasts reach it";
            EXPECT_EQ(ExpectedTitle(), TextOf(owner));
        }
        return form;
    }

    void CloseAndExpectCleanEnd(ProgramRun& run, HWND form, const std::vector<std::string>& expectedLog) {
        // This leaves only the helper, not the calling test. It must come before the post, because
        // PostMessageW with a null window would put the message in the test's own thread queue.
        ASSERT_NE(nullptr, form);
        PostMessageW(form, WM_CLOSE, 0, 0);
        EXPECT_EQ(0u, run.WaitForExit()) << "exit code";
        EXPECT_FALSE(run.Running());
        // The log is read only after the wait, since the release line is written while the program
        // shuts down.
        EXPECT_EQ(expectedLog, ReadLines(log));
    }

    std::wstring log;
};

TEST_P(ProgramTest, OpensWithTheEngineAndEndsCleanly) {
    // The null values remove the two variables from the child's environment, so settings on the
    // test machine cannot change this run.
    ProgramRun run(*GetParam(),
                   {{L"REKENTEST_LOG", log.c_str()}, {L"REKENTEST_VERSIE", nullptr}, {L"REKENTEST_AFWEZIG", nullptr}});
    ASSERT_TRUE(run.Started());
    const HWND form = ExpectMainWindow(run);
    EXPECT_EQ(nullptr, testsupport::FindMessageBox(run.Id())) << "no box at start-up";
    // The engine is released at shutdown, while COM is still initialised.
    CloseAndExpectCleanEnd(run, form, {"create", "release com=1"});
}

TEST_P(ProgramTest, FailingVersionShowsOneBoxThenTheWindow) {
    ProgramRun run(*GetParam(),
                   {{L"REKENTEST_LOG", log.c_str()}, {L"REKENTEST_VERSIE", L"fout"}, {L"REKENTEST_AFWEZIG", nullptr}});
    ASSERT_TRUE(run.Started());
    const HWND box = testsupport::WaitForMessageBox(run.Id(), kTimeout);
    ASSERT_NE(nullptr, box);
    const MessageBoxView view = testsupport::ReadMessageBox(box);
    EXPECT_EQ(ExpectedTitle(), view.title);
    EXPECT_EQ(L"Kan Versienummer niet uitlezen.", view.text);
    ASSERT_EQ(1u, view.buttons.size());
    EXPECT_EQ(L"OK", view.buttons[0].caption);
    // With a timeout of 0 this only looks for the window and does not wait for it. It must run
    // before the button is pressed, because the program goes on to its window after that.
    EXPECT_EQ(nullptr, testsupport::WaitForTopLevelWindow(run.Id(), L"platform.TForm", 0))
        << "the window shows only after the box";
    ASSERT_TRUE(testsupport::PressButton(box, L"OK"));
    const HWND form = ExpectMainWindow(run);
    EXPECT_EQ(nullptr, testsupport::FindMessageBox(run.Id())) << "one box only";
    CloseAndExpectCleanEnd(run, form, {"create", "release com=1"});
}

TEST_P(ProgramTest, MissingEngineShowsItsMessageAndEndsCleanly) {
    ProgramRun run(*GetParam(),
                   {{L"REKENTEST_LOG", log.c_str()}, {L"REKENTEST_VERSIE", nullptr}, {L"REKENTEST_AFWEZIG", L"1"}});
    ASSERT_TRUE(run.Started());
    const HWND box = testsupport::WaitForMessageBox(run.Id(), kTimeout);
    ASSERT_NE(nullptr, box);
    const MessageBoxView view = testsupport::ReadMessageBox(box);
    EXPECT_EQ(ExpectedTitle(), view.title);
    // The loadFailure text has no full stop of its own; the box shows it with one added.
    EXPECT_EQ(std::wstring(GetParam()->loadFailure) + L".", view.text);
    ASSERT_TRUE(testsupport::PressButton(box, L"OK"));
    const HWND form = ExpectMainWindow(run);
    // Nothing was created, so nothing is released.
    CloseAndExpectCleanEnd(run, form, {});
}

TEST_P(ProgramTest, SystemMenuCloseEndsCleanly) {
    ProgramRun run(*GetParam(),
                   {{L"REKENTEST_LOG", log.c_str()}, {L"REKENTEST_VERSIE", nullptr}, {L"REKENTEST_AFWEZIG", nullptr}});
    ASSERT_TRUE(run.Started());
    const HWND form = ExpectMainWindow(run);
    ASSERT_NE(nullptr, form);
    // This takes the route of the Close command in the window's menu: default handling of SC_CLOSE
    // sends WM_CLOSE, so the end must be the same as for a direct close.
    PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(0u, run.WaitForExit());
    EXPECT_EQ((std::vector<std::string>{"create", "release com=1"}), ReadLines(log));
}

// The system's version-information functions, looked up at run time so that
// the test program needs no import library beyond the usual ones.
struct VersionApi {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // three lookups below use this handle.
    HMODULE dll = LoadLibraryW(L"version.dll");
    decltype(&GetFileVersionInfoSizeW) sizeOf = Get<decltype(&GetFileVersionInfoSizeW)>("GetFileVersionInfoSizeW");
    decltype(&GetFileVersionInfoW) read = Get<decltype(&GetFileVersionInfoW)>("GetFileVersionInfoW");
    decltype(&VerQueryValueW) query = Get<decltype(&VerQueryValueW)>("VerQueryValueW");
    template <class F>
    F Get(const char* name) const {
        // Gives null if the library did not load or lacks the function; the test asserts all three
        // pointers before it calls one.
        return dll ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name))) : nullptr;
    }
};

// Reads one named string from a version block. The strings are stored under a language and code
// page, so the first translation pair is fetched to build the path: 0x0409 and 0x04b0 give
// \StringFileInfo\040904b0\ProductName. Failures return a bracketed text, which then appears in
// the failed comparison.
std::wstring VersionString(const VersionApi& api, const std::vector<BYTE>& info, const wchar_t* name) {
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    UINT size = 0;
    if (!api.query(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &size) ||
        size < sizeof(Translation))
        return L"(no translation)";
    wchar_t path[128];
    swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, name);
    wchar_t* value = nullptr;
    if (!api.query(info.data(), path, reinterpret_cast<void**>(&value), &size)) return L"(none)";
    // The pointer leads into the caller's info buffer; returning a wstring copies the text out of
    // it.
    return value;
}

TEST_P(ProgramTest, CarriesIconVersionInformationAndManifest) {
    const std::wstring exe = testsupport::ExeFolder() + GetParam()->deliverable + L".exe";
    // Mapped as data only, so none of the program's code runs while its resources are read.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, module);
    // The icon, in the sizes the shell asks for.
    EXPECT_NE(nullptr, FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON));
    for (int size : {16, 32, 48}) {
        HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        EXPECT_NE(nullptr, icon) << size;
        if (icon) DestroyIcon(icon);
    }
    // The manifest: system DPI awareness and the version-6 common controls.
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(nullptr, manifest);
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
    // A resource has no terminating null, so the length has to come from SizeofResource. The copy
    // also lets the text outlive FreeLibrary.
    const std::string xml(text, SizeofResource(module, manifest));
    EXPECT_NE(std::string::npos,
              xml.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>"));
    EXPECT_NE(std::string::npos, xml.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
    FreeLibrary(module);

    const VersionApi api;
    ASSERT_TRUE(api.sizeOf && api.read && api.query);
    // The version functions work from the file name and not from the module, which has already
    // been freed. The size must be asked for first, because the buffer for the read is made from
    // it.
    const DWORD size = api.sizeOf(exe.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(api.read(exe.c_str(), 0, size, info.data()));
    EXPECT_EQ(GetParam()->caption, VersionString(api, info, L"FileDescription"));
    EXPECT_EQ(GetParam()->deliverable + std::wstring(L".exe"), VersionString(api, info, L"OriginalFilename"));
    EXPECT_EQ(GetParam()->deliverable, VersionString(api, info, L"ProductName"));
    EXPECT_EQ(REKEN_VERSION_WFILE, VersionString(api, info, L"FileVersion"));
}

INSTANTIATE_TEST_SUITE_P(Variants, ProgramTest, ::testing::ValuesIn(formtest::kVariants), formtest::VariantName);

TEST(ProgramTitle, IsTheFileNameInItsOwnCase) {
    EXPECT_EQ(L"Testqelreken", platform::TitleFromFileName(L"TestQelReken.exe"));
    EXPECT_EQ(L"Testdovreken", platform::TitleFromFileName(L"C:\\Programs\\TestDovReken.exe"));
    // The folder's own dot must not be taken for the start of the extension. Folder and extension
    // are dropped, and of the rest only the first letter stays a capital.
    EXPECT_EQ(L"Testzepreken", platform::TitleFromFileName(L"Z:\\a.b\\TestZepReken.exe"));
}

}  // namespace
