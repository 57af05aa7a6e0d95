/*
 * Finds windows by enumerating the top-level ones, reads a box into a MessageBoxView and answers
 * it with posted messages. The Wait functions poll every 20 ms up to a deadline. MessageBoxWatcher
 * strings these steps together on its own thread: find a box, read it, record it, call the
 * callbacks, answer, wait for it to close. mutex_ guards the callbacks and seen_, which other
 * threads use while Run works, and the event stop_ ends the loop. DriveMessageBoxes wraps this for
 * code that blocks in a modal box.
 */
#include "tests/support/UiDriver.h"

#include <algorithm>

namespace testsupport {

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256] = {};
    GetClassNameW(hwnd, name, 256);
    return name;
}

// Not SMTO_ABORTIFHUNG: a thread that has not asked for a message for 5 s
// counts as hung, and a program starting on a slow machine shows its first
// window (or box) later than that; the read would give "" at once.
constexpr UINT kTextWaitMs = 30000;

// Asks for the length, then for the text. Each request has its own time limit, so a window that
// does not answer costs a wait and gives "" instead of blocking the test for good.
std::wstring TextOf(HWND hwnd) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kTextWaitMs, &length)) return std::wstring();
    // WM_GETTEXT counts the terminating null in the buffer size, hence one more.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_NORMAL,
                             kTextWaitMs, &got))
        return std::wstring();
    // The reported length may exceed the real one, or the text may have changed in between; the
    // count copied decides. It leaves out the null.
    text.resize(static_cast<size_t>(got));
    return text;
}

namespace {

// Drops the ampersand and keeps the character after it: "&OK" gives "OK" and "A&&B" gives "A&B".
// An ampersand at the very end has nothing to mark and stays.
std::wstring WithoutMnemonics(const std::wstring& caption) {
    std::wstring out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == L'&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

DWORD ProcessOf(HWND hwnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

// Passed through EnumWindows to FindOne: the first three fields are the criteria, `found` is the
// result and stays null without a match.
struct Search {
    DWORD processId;
    std::wstring className;
    HWND except;
    HWND found;
};

// TRUE goes on to the next window, FALSE ends the enumeration at the first match.
BOOL CALLBACK FindOne(HWND hwnd, LPARAM context) {
    auto& s = *reinterpret_cast<Search*>(context);
    if (hwnd == s.except || !IsWindowVisible(hwnd) || ProcessOf(hwnd) != s.processId) return TRUE;
    if (ClassOf(hwnd) != s.className) return TRUE;
    s.found = hwnd;
    return FALSE;
}

HWND FindTopLevel(DWORD processId, const std::wstring& className, HWND except) {
    Search s{processId == kThisProcess ? GetCurrentProcessId() : processId, className, except, nullptr};
    // The return value is of no use: it is FALSE when FindOne stops at a match as well as on an
    // error.
    EnumWindows(&FindOne, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM context) {
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(hwnd);
    return TRUE;
}

struct ThreadWindows {
    HWND box;
    std::vector<HWND> enabled;
};

// Gathers what the user could still click while the box is up. The box itself is left out, as it
// is enabled anyway.
BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM context) {
    auto& t = *reinterpret_cast<ThreadWindows*>(context);
    if (hwnd != t.box && IsWindowEnabled(hwnd) && IsWindowVisible(hwnd)) t.enabled.push_back(hwnd);
    return TRUE;
}

void PressKey(HWND box, WPARAM key) {
    HWND target = box;
    // The box's modal loop takes keys through IsDialogMessage; post them to a
    // control of the box so that the loop sees them.
    if (HWND child = GetNextDlgTabItem(box, nullptr, FALSE)) target = child;
    // The last argument is the key's state: 1 is a repeat count of one, and the key-up adds bits
    // 30 and 31, for a key that was down and is now released.
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

}  // namespace

bool MessageBoxView::HasButton(const std::wstring& caption) const {
    return std::any_of(buttons.begin(), buttons.end(), [&](const MessageBoxButton& b) { return b.caption == caption; });
}

// "#32770" is the class of standard dialogs in general, so a visible dialog that is no message box
// matches too.
HWND FindMessageBox(DWORD processId, HWND except) { return FindTopLevel(processId, L"#32770", except); }

HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs, HWND except) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        // Looks before checking the clock, so a timeout of 0 still gives one look.
        if (HWND box = FindMessageBox(processId, except)) return box;
        if (GetTickCount64() >= end) return nullptr;
        Sleep(20);
    }
}

HWND WaitForTopLevelWindow(DWORD processId, const std::wstring& className, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (HWND hwnd = FindTopLevel(processId, className, nullptr)) return hwnd;
        if (GetTickCount64() >= end) return nullptr;
        Sleep(20);
    }
}

MessageBoxView ReadMessageBox(HWND box) {
    MessageBoxView view;
    view.hwnd = box;
    view.processId = ProcessOf(box);
    view.title = TextOf(box);
    view.owner = GetWindow(box, GW_OWNER);
    // A box without an owner counts as enabled; test `owner` to tell the two cases apart.
    view.ownerEnabled = view.owner == nullptr || IsWindowEnabled(view.owner);
    GetWindowRect(box, &view.rect);
    std::vector<HWND> children;
    EnumChildWindows(box, &CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        // EnumChildWindows also goes into the children's own children, which are no part of the
        // box's layout.
        if (GetParent(child) != box) continue;
        const std::wstring cls = ClassOf(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (_wcsicmp(cls.c_str(), L"Static") == 0) {
            // The icon is a static control too, so the style has to separate it from the message
            // text.
            if ((style & SS_TYPEMASK) == SS_ICON) {
                view.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            } else if (IsWindowVisible(child)) {
                const std::wstring text = TextOf(child);
                // Several text controls are joined by a line break: "A" and "B" give "A\nB".
                if (!text.empty()) view.text = view.text.empty() ? text : view.text + L"\n" + text;
            }
        } else if (_wcsicmp(cls.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
            MessageBoxButton button;
            button.caption = WithoutMnemonics(TextOf(child));
            button.id = GetDlgCtrlID(child);
            button.isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            view.buttons.push_back(button);
        }
    }
    ThreadWindows thread{box, {}};
    // Takes the windows of the box's thread only, as a modal box blocks its own thread's windows
    // and not those of others.
    EnumThreadWindows(GetWindowThreadProcessId(box, nullptr), &CollectEnabled, reinterpret_cast<LPARAM>(&thread));
    view.enabledTopLevel = thread.enabled;
    return view;
}

// Sends the box the command that a click on the button produces. It is posted, so the call returns
// before the box acts: true means the button was found, and WaitUntilClosed tells when the box has
// gone.
bool PressButton(HWND box, const std::wstring& caption) {
    std::vector<HWND> children;
    EnumChildWindows(box, &CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        if (_wcsicmp(ClassOf(child).c_str(), L"Button") != 0) continue;
        if (WithoutMnemonics(TextOf(child)) != caption) continue;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED), reinterpret_cast<LPARAM>(child));
        return true;
    }
    return false;
}

void PressEscape(HWND box) { PressKey(box, VK_ESCAPE); }
void PressEnter(HWND box) { PressKey(box, VK_RETURN); }

// A window that is already gone gives true at once, even with a timeout of 0.
bool WaitUntilClosed(HWND hwnd, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (IsWindow(hwnd) && IsWindowVisible(hwnd)) {
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
    return true;
}

// The event is manual-reset, so it stays set once Stop() signals it. The thread starts in the
// body, when all the members Run uses have been constructed.
MessageBoxWatcher::MessageBoxWatcher(DWORD processId, std::wstring button)
    : processId_(processId), button_(std::move(button)), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this] { Run(); });
}

MessageBoxWatcher::~MessageBoxWatcher() {
    // Joins the thread before the handle is closed, because Run waits on it.
    Stop();
    CloseHandle(stop_);
}

void MessageBoxWatcher::OnBox(std::function<void(const MessageBoxView&)> inspect) {
    std::lock_guard<std::mutex> lock(mutex_);
    inspect_ = std::move(inspect);
}

void MessageBoxWatcher::AnswerWith(std::function<void(const MessageBoxView&)> answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
}

// Can be called again, as the destructor does after an explicit call: a joined thread is skipped.
// Do not call it from a callback, where the watcher thread would join itself.
std::vector<MessageBoxView> MessageBoxWatcher::Stop() {
    SetEvent(stop_);
    if (thread_.joinable()) thread_.join();
    return Seen();
}

std::vector<MessageBoxView> MessageBoxWatcher::Seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

void MessageBoxWatcher::Run() {
    // The wait is both the polling pause and the stop signal: a time-out means look again, a set
    // event ends the loop.
    while (WaitForSingleObject(stop_, 20) == WAIT_TIMEOUT) {
        const HWND box = FindMessageBox(processId_);
        if (!box) continue;
        // Let the box finish laying itself out and settle where it goes.
        Sleep(100);
        // The box may have closed during the pause.
        if (!IsWindow(box)) continue;
        const MessageBoxView view = ReadMessageBox(box);
        // Copied under the lock but called outside it, so that a callback can use Seen(), OnBox()
        // or AnswerWith() without blocking on mutex_.
        std::function<void(const MessageBoxView&)> inspect, answer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(view);
            inspect = inspect_;
            answer = answer_;
        }
        if (inspect) inspect(view);
        if (answer)
            answer(view);
        else if (button_.empty() || !PressButton(box, button_))
            PressEscape(box);
        // Until the box has gone the next round would find it again and record it twice.
        WaitUntilClosed(box, 10000);
    }
}

// The watcher must run before `show`, which does not return while a box is open. If `show` throws,
// the watcher's destructor stops the thread.
std::vector<MessageBoxView> DriveMessageBoxes(const std::function<void()>& show, const std::wstring& button) {
    MessageBoxWatcher watcher(kThisProcess, button);
    show();
    return watcher.Stop();
}

}  // namespace testsupport
