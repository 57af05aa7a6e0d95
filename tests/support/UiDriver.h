#pragma once
// Drives real message boxes (dialog class "#32770") from the test: finds them
// among the top-level windows of this process or of another one, reads their
// title, text, icon and buttons, and presses a button. For code that shows a
// box on the test's own thread, MessageBoxWatcher does the driving from a
// second thread while the test's thread sits in the box's modal loop.
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// The text of a window of this process or another one (WM_GETTEXT works across
// processes); empty when the window does not answer within 5 s.
std::wstring TextOf(HWND hwnd);
// The name of the window's class.
std::wstring ClassOf(HWND hwnd);

struct MessageBoxButton {
    std::wstring caption;  // "&OK" reads as "OK": mnemonic ampersands are removed
    int id = 0;
    bool isDefault = false;  // BS_DEFPUSHBUTTON
};

struct MessageBoxView {
    HWND hwnd = nullptr;
    DWORD processId = 0;
    std::wstring title;
    std::wstring text;                      // the message, line breaks as given
    HICON icon = nullptr;                   // the icon shown, null when none
    std::vector<MessageBoxButton> buttons;  // in tab order
    HWND owner = nullptr;                   // GW_OWNER
    RECT rect{};                            // window rectangle on the screen
    bool ownerEnabled = true;               // the owner accepted input while the box was up
    std::vector<HWND> enabledTopLevel;      // other top-level windows of the box's thread that were enabled

    bool HasButton(const std::wstring& caption) const;
};

// Process id meaning "this process".
inline constexpr DWORD kThisProcess = 0;

// A visible "#32770" window of the process right now, that is not `except`;
// null when there is none.
HWND FindMessageBox(DWORD processId = kThisProcess, HWND except = nullptr);

// Waits until such a box is there; null after `timeoutMs`.
HWND WaitForMessageBox(DWORD processId = kThisProcess, DWORD timeoutMs = 10000, HWND except = nullptr);

// Reads a box (works across processes).
MessageBoxView ReadMessageBox(HWND box);

// Presses the button with that caption (ampersands ignored, case exact).
// False when the box has no such button.
bool PressButton(HWND box, const std::wstring& caption);
// Presses Escape in the box, as the keyboard does (to see the cancel button act).
void PressEscape(HWND box);
// Presses Enter in the box (the default button acts).
void PressEnter(HWND box);

// Waits until the window is gone or hidden; false after `timeoutMs`.
bool WaitUntilClosed(HWND hwnd, DWORD timeoutMs = 10000);

// A visible top-level window of the process with that class; null when none
// came within `timeoutMs`.
HWND WaitForTopLevelWindow(DWORD processId, const std::wstring& className, DWORD timeoutMs = 10000);

// Watches for message boxes of a process on a second thread and answers each
// one: reads it, then presses `button` (or Escape when `button` is empty).
// Stops when destroyed or at Stop().
class MessageBoxWatcher {
public:
    explicit MessageBoxWatcher(DWORD processId = kThisProcess, std::wstring button = L"OK");
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // Called on the watcher thread with each box before it is answered.
    void OnBox(std::function<void(const MessageBoxView&)> inspect);
    // Replaces the answer: called on the watcher thread instead of pressing
    // the button (to press Enter, say).
    void AnswerWith(std::function<void(const MessageBoxView&)> answer);
    // Stops watching and gives every box seen, in order.
    std::vector<MessageBoxView> Stop();
    // Boxes seen so far.
    std::vector<MessageBoxView> Seen() const;

private:
    void Run();

    DWORD processId_;
    std::wstring button_;
    std::function<void(const MessageBoxView&)> inspect_;
    std::function<void(const MessageBoxView&)> answer_;
    mutable std::mutex mutex_;
    std::vector<MessageBoxView> seen_;
    HANDLE stop_;
    std::thread thread_;
};

// Runs `show` on this thread while every box it opens in this process is
// answered with `button`; gives the boxes seen.
std::vector<MessageBoxView> DriveMessageBoxes(const std::function<void()>& show, const std::wstring& button = L"OK");

}  // namespace testsupport
