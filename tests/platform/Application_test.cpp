// The application object: its hidden top-level window, title, COM
// initialisation and balance, the format-settings refresh on the system's
// broadcasts, and the run loop that shows the main form and ends on its close.
#include <gtest/gtest.h>

#include <memory>

#include "platform/window/Application.h"
#include "platform/window/AppTitle.h"
#include "platform/base/FormatSettings.h"
#include "tests/support/Separator.h"

namespace {

using platform::TApplication;

// LOCALE_SDECIMAL is read from the user's locale, not the thread's, so the result stays the same
// while a test changes the thread locale. The count that GetLocaleInfoW returns includes the
// terminating zero, so 2 means a separator of exactly one character. A failed call (0) or a longer
// separator falls back to '.'.
wchar_t UserSeparator() {
    wchar_t buffer[8] = {};
    const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8);
    return n == 2 ? buffer[0] : L'.';
}

// The context is a pair of the wanted window and a found flag. Returning TRUE even after a match
// lets the enumeration run to its end, so EnumWindows is not cut short.
BOOL CALLBACK FindIt(HWND hwnd, LPARAM context) {
    auto* target = reinterpret_cast<std::pair<HWND, bool>*>(context);
    if (hwnd == target->first) target->second = true;
    return TRUE;
}

TEST(Application, TitleIsTheProgramFileNameInItsOwnCase) {
    TApplication app;
    EXPECT_EQ(L"Application_test", app.Title());
    // The path and everything from the first full stop go, the first letter stays a capital and
    // the rest become small letters: TestQelReken.exe gives Testqelreken.
    EXPECT_EQ(L"Testqelreken", platform::TitleFromFileName(L"C:\\Bin\\TestQelReken.exe"));
    EXPECT_EQ(L"Prog", platform::TitleFromFileName(L"C:\\Bin\\PROG.v2.exe")) << "cut at the first full stop";
    EXPECT_EQ(L"Abc", platform::TitleFromFileName(L"ABC"));
    EXPECT_EQ(L"X", platform::TitleFromFileName(L"X.exe"));
    // Nothing stands before the first full stop, so the title is empty and there is no first
    // letter to treat.
    EXPECT_EQ(L"", platform::TitleFromFileName(L".exe"));
}

TEST(Application, HasAHiddenTopLevelWindowThatBroadcastsReach) {
    TApplication app;
    EXPECT_EQ(&app, platform::Application);
    const HWND hwnd = app.Handle();
    ASSERT_NE(nullptr, hwnd);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // Broadcasts go to top-level windows only. A message-only window has another parent than the
    // desktop and would miss WM_SETTINGCHANGE.
    EXPECT_EQ(GetDesktopWindow(), GetAncestor(hwnd, GA_PARENT)) << "not a message-only window";
    std::pair<HWND, bool> search{hwnd, false};
    EnumWindows(&FindIt, reinterpret_cast<LPARAM>(&search));
    EXPECT_TRUE(search.second) << "among the top-level windows";
    wchar_t caption[64] = {};
    GetWindowTextW(hwnd, caption, 64);
    EXPECT_EQ(app.Title(), caption);
}

// The inner block ends the object's life before the second check, so a destructor that left the
// global pointer standing would show up here.
TEST(Application, GlobalPointerLivesWithTheObject) {
    {
        TApplication app;
        EXPECT_EQ(&app, platform::Application);
    }
    EXPECT_EQ(nullptr, platform::Application);
}

TEST(Application, InitialiseMakesTheThreadASingleThreadedApartmentAndFinalizeBalancesIt) {
    {
        TApplication app;
        app.Initialize();
        EXPECT_TRUE(app.ComInitialized());
        // Already initialised as an apartment thread: S_FALSE; a multithreaded
        // request is refused.
        EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
        // S_FALSE is a success and counts as one more initialisation, so it needs its own
        // CoUninitialize. Without it the S_OK check at the end would see S_FALSE.
        CoUninitialize();
        // A refused CoInitializeEx adds nothing to the thread's count, so no CoUninitialize
        // follows it.
        EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        app.Finalize();
        EXPECT_FALSE(app.ComInitialized());
        // A second Finalize, and the destructor after it, must leave COM alone, or they would take
        // away an initialisation that belongs to somebody else on the thread.
        app.Finalize();  // once only
    }
    // Balanced: a new CoInitialize is the first again.
    EXPECT_EQ(S_OK, CoInitialize(nullptr));
    CoUninitialize();
}

// The test holds an initialisation of its own while an application object comes and goes without
// Initialize. Had the destructor called CoUninitialize, the count would drop to zero and the next
// CoInitialize would answer S_OK instead of S_FALSE.
TEST(Application, WithoutInitialiseNothingIsUninitialised) {
    EXPECT_EQ(S_OK, CoInitialize(nullptr));
    {
        TApplication app;
        EXPECT_FALSE(app.ComInitialized());
    }
    // Still initialised by the test itself.
    EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
    // One call for the S_OK and one for the S_FALSE, so that the next test starts on a thread
    // without COM.
    CoUninitialize();
    CoUninitialize();
}

TEST(Application, SettingsBroadcastsRefreshTheDecimalSeparator) {
    TApplication app;
    // The shell broadcasts TaskbarCreated under a number that is registered at run time.
    // Registering the same name here gives the same number that the application's window sees.
    for (UINT message : {static_cast<UINT>(WM_SETTINGCHANGE), RegisterWindowMessageW(L"TaskbarCreated")}) {
        // The settings read from a thread locale with another separator than the user's.
        testsupport::ScopedThreadSeparator other(UserSeparator() == L',' ? L'.' : L',');
        // If both separators were equal, the check after the message would pass without any
        // refresh.
        ASSERT_NE(UserSeparator(), platform::DecimalSeparator());
        // SendMessageW returns after the window procedure has handled the message, so the new
        // separator can be checked at once.
        SendMessageW(app.Handle(), message, 0, reinterpret_cast<LPARAM>(L"intl"));
        EXPECT_EQ(UserSeparator(), platform::DecimalSeparator()) << message;
        EXPECT_EQ(GetUserDefaultLCID(), GetThreadLocale()) << "the thread's locale is the user's again";
    }
}

TEST(Application, StartUpReadsTheFormatSettings) {
    // The settings hold ',' while the thread's locale says '.'.
    testsupport::ScopedThreadSeparator comma(L',');
    // Changing the thread locale does not by itself touch the settings already read, so the '.'
    // expected below can only come from the application's constructor.
    ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT)));
    TApplication app;
    EXPECT_EQ(L'.', platform::DecimalSeparator());
}

TEST(Application, RunShowsTheMainFormAndEndsWhenItCloses) {
    TApplication app;
    platform::TForm* main = nullptr;
    platform::TForm* second = nullptr;
    app.CreateForm(main, platform::FormArgs{L"Hoofd", 400, 300});
    app.CreateForm(second, platform::FormArgs{L"Tweede", 300, 200});
    EXPECT_EQ(main, app.MainForm());
    EXPECT_FALSE(main->Visible());
    bool visibleInLoop = false;
    platform::TButton& probe = main->AddButton(platform::ControlArgs{L"Probe", 0, 0, 10, 10, L"", 0});
    probe.OnClick = [&](platform::TObject*) {
        visibleInLoop = main->Visible();
        main->Close();
    };
    // The click is posted, not sent: it waits in the thread's queue until Run takes it out, and by
    // then the main form must be visible. A sent click would run the handler before the loop and
    // close a form not yet shown.
    PostMessageW(probe.Handle(), BM_CLICK, 0, 0);
    app.Run(SW_SHOWNORMAL);
    EXPECT_TRUE(visibleInLoop);
    EXPECT_TRUE(app.Terminated());
    // Closing a form that is not the main form only hides it.
    second->Show();
    second->Close();
    EXPECT_FALSE(second->Visible());
    EXPECT_TRUE(IsWindow(second->Handle()));
    // The handle is copied first because DestroyForms ends the form, after which `main` may no
    // longer be used.
    const HWND mainHandle = main->Handle();
    app.DestroyForms();
    EXPECT_FALSE(IsWindow(mainHandle));
    EXPECT_EQ(nullptr, app.MainForm());
}

TEST(Application, RunHonoursTheStartingShowCommand) {
    TApplication app;
    platform::TForm* main = nullptr;
    app.CreateForm(main, platform::FormArgs{L"Hoofd", 400, 300});
    bool zoomed = false;
    platform::TButton& probe = main->AddButton(platform::ControlArgs{L"Probe", 0, 0, 10, 10, L"", 0});
    probe.OnClick = [&](platform::TObject*) {
        // The state is read inside the loop, while the form is still open. The close is then
        // posted, so the click handler returns before the form closes.
        zoomed = IsZoomed(main->Handle()) != FALSE;
        PostMessageW(main->Handle(), WM_CLOSE, 0, 0);
    };
    PostMessageW(probe.Handle(), BM_CLICK, 0, 0);
    app.Run(SW_SHOWMAXIMIZED);
    EXPECT_TRUE(zoomed);
}

TEST(Application, ClosingTheApplicationWindowClosesTheMainForm) {
    TApplication app;
    platform::TForm* main = nullptr;
    app.CreateForm(main, platform::FormArgs{L"Hoofd", 400, 300});
    // The message goes to the hidden window, not to the form. Run can return only if that window
    // passes the close on to the main form; otherwise the test would hang in the loop.
    PostMessageW(app.Handle(), WM_CLOSE, 0, 0);
    app.Run();
    EXPECT_TRUE(app.Terminated());
}

}  // namespace
