#pragma once
// Drives the system's common open dialog of this process from a second thread
// while the test's own thread sits in the dialog's modal loop: waits for the
// dialog, notes what it shows, then types a name and presses Open, or presses
// Cancel.
#include <functional>
#include <string>
#include <thread>
#include <windows.h>

namespace testsupport {

// What the dialog showed when it came up, and how the driving went.
struct FileDialogView {
    std::wstring title;        // window caption
    std::wstring fileName;     // text of the file-name box
    std::wstring folder;       // folder the dialog shows
    std::wstring filter;       // selected entry of the file-type box
    bool readOnlyBox = false;  // the read-only check box is visible
    bool sizable = false;      // the frame can be resized
    HWND owner = nullptr;      // GW_OWNER
    bool ownerEnabled = true;  // the owner accepted input while the dialog was up
    // Empty when all went to plan; else what went wrong (no dialog came, it
    // stayed open after Open, a message box appeared: its text).
    std::wstring problem;
};

class FileDialogDriver {
public:
    enum class Action { Open, Cancel };

    // Starts the thread. With Open, `fileName` is typed into the file-name box.
    // `afterClose` runs on the thread once the dialog is gone (to start
    // watching for the boxes that may follow).
    FileDialogDriver(Action action, std::wstring fileName = {}, std::function<void()> afterClose = {});
    // Waits for the thread.
    ~FileDialogDriver();
    FileDialogDriver(const FileDialogDriver&) = delete;
    FileDialogDriver& operator=(const FileDialogDriver&) = delete;

    // Waits for the thread and gives what it saw.
    FileDialogView Finish();

private:
    void Run();

    Action action_;
    std::wstring fileName_;
    std::function<void()> afterClose_;
    FileDialogView view_;
    std::thread thread_;
};

// Runs `show`, which opens the dialog on the calling thread, while a driver
// does `action` to it.
FileDialogView DriveFileDialog(FileDialogDriver::Action action, const std::wstring& fileName,
                               const std::function<void()>& show);

}  // namespace testsupport
