/*
 * Operates a file dialog from a second thread, because the thread that shows it is held in the
 * modal loop. The thread polls the process's top-level windows until the dialog appears, records
 * its state in view_, then presses a button and waits for the window to go. When it stays, the
 * thread notes the reason and closes what is open, so that the blocked thread gets control back.
 * view_ belongs to the thread until it is joined, which Finish does before copying it.
 */
#include "tests/support/FileDialogDriver.h"

#include <commdlg.h>
#include <dlgs.h>

#include <chrono>
#include <vector>

#include "tests/support/UiDriver.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a slow Wine; only reached when something is wrong.
constexpr auto AppearWait = std::chrono::seconds(30);
// Run waits this long at most three times, so with AppearWait its polling ends after about 30 + 3
// * 15 = 75 seconds.
constexpr auto CloseWait = std::chrono::seconds(15);

// The file-name box: the combo's edit (cmb13) or, in older templates, edt1.
HWND FileNameBox(HWND dialog) {
    if (HWND combo = GetDlgItem(dialog, cmb13)) return combo;
    return GetDlgItem(dialog, edt1);
}

// Carries the criteria into the EnumWindows callback and the match back out, through its one
// LPARAM.
struct Search {
    HWND except;
    bool fileDialog;
    HWND found;
};

// TRUE goes on to the next window and FALSE ends the enumeration, so the first match is kept. The
// process check leaves out dialogs of other programs; #32770 is the system's dialog class, which
// message boxes share.
BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() || window == search.except || !IsWindowVisible(window) ||
        ClassOf(window) != L"#32770")
        return TRUE;
    // The file-name box is what tells a file dialog from a message box.
    if (search.fileDialog && FileNameBox(window) == nullptr) return TRUE;
    search.found = window;
    return FALSE;
}

// A visible dialog of this process: the open dialog, or any other one (a
// message box) but `except`.
HWND FindDialog(bool fileDialog, HWND except = nullptr) {
    Search search{except, fileDialog, nullptr};
    // The return value is no use here, as EnumWindows also gives FALSE when the callback stops it;
    // found stays null without a match.
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring SelectedFilter(HWND dialog) {
    HWND combo = GetDlgItem(dialog, cmb1);
    if (combo == nullptr) return {};
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return {};
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    // The length leaves out the terminator, so an entry of 3 characters needs room for 4.
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

std::wstring Folder(HWND dialog) {
    std::vector<wchar_t> path(MAX_PATH * 4, L'\0');
    const LRESULT length = SendMessageW(dialog, CDM_GETFOLDERPATH, path.size(), reinterpret_cast<LPARAM>(path.data()));
    return length > 0 ? std::wstring(path.data()) : std::wstring();
}

void Press(HWND dialog, int id) {
    // Posted, not sent: the handler may open a message box and not return until it is closed, and
    // a sent message would block this thread, which has to close that box.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

template <typename Done>
bool WaitFor(std::chrono::seconds limit, Done done) {
    // The condition is tested before the clock, so one that already holds succeeds without a
    // sleep.
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        Sleep(20);
    }
    return true;
}

}  // namespace

// The members are initialised in the order of their declaration, with thread_ last; the thread
// therefore starts when everything Run uses, view_ included, is ready.
FileDialogDriver::FileDialogDriver(Action action, std::wstring fileName, std::function<void()> afterClose)
    : action_(action), fileName_(std::move(fileName)), afterClose_(std::move(afterClose)), thread_([this] {
          Run();
          if (afterClose_) afterClose_();
      }) {}

FileDialogDriver::~FileDialogDriver() {
    // Destroying a thread that is still joinable would end the program; after Finish there is
    // nothing left to join.
    if (thread_.joinable()) thread_.join();
}

FileDialogView FileDialogDriver::Finish() {
    if (thread_.joinable()) thread_.join();
    return view_;
}

void FileDialogDriver::Run() {
    HWND dialog = nullptr;
    // The condition also stores the window it finds, so dialog is set once the wait succeeds.
    if (!WaitFor(AppearWait, [&] { return (dialog = FindDialog(true)) != nullptr; })) {
        view_.problem = L"no open dialog appeared";
        return;
    }
    // A round trip through the dialog's queue: its start-up work is done.
    SendMessageW(dialog, WM_NULL, 0, 0);
    view_.title = TextOf(dialog);
    view_.fileName = TextOf(FileNameBox(dialog));
    view_.folder = Folder(dialog);
    view_.filter = SelectedFilter(dialog);
    HWND readOnly = GetDlgItem(dialog, chx1);
    view_.readOnlyBox = readOnly != nullptr && IsWindowVisible(readOnly);
    view_.sizable = (GetWindowLongPtrW(dialog, GWL_STYLE) & WS_THICKFRAME) != 0;
    view_.owner = GetWindow(dialog, GW_OWNER);
    view_.ownerEnabled = view_.owner != nullptr && IsWindowEnabled(view_.owner);

    if (action_ == Action::Open) {
        // Sent, so that the name is in the box before Open is pressed and the pointer is still
        // valid when it is read.
        SendMessageW(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fileName_.c_str()));
        Press(dialog, IDOK);
    } else {
        Press(dialog, IDCANCEL);
    }
    if (WaitFor(CloseWait, [&] { return !IsWindow(dialog); })) return;

    // Still open: report why, and close everything so the test's thread returns.
    view_.problem = L"the dialog stayed open";
    // A message box on top, such as one refusing the typed name, is the likely cause, so its text
    // goes into the report.
    if (HWND box = FindDialog(false, dialog)) {
        view_.problem += L"; message: ";
        HWND text = GetDlgItem(box, 0xFFFF);
        view_.problem += text != nullptr ? TextOf(text) : TextOf(box);
        // The box goes first: while it is up, its modal loop holds the dialog, which could not
        // finish closing.
        Press(box, IDOK);
        WaitFor(CloseWait, [&] { return !IsWindow(box); });
    }
    Press(dialog, IDCANCEL);
    WaitFor(CloseWait, [&] { return !IsWindow(dialog); });
}

FileDialogView DriveFileDialog(FileDialogDriver::Action action, const std::wstring& fileName,
                               const std::function<void()>& show) {
    // The driver must exist before show is called, since show returns only once the dialog is
    // closed.
    FileDialogDriver driver(action, fileName);
    show();
    return driver.Finish();
}

}  // namespace testsupport
