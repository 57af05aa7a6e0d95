#pragma once
// The open-file dialog component: the system's common open dialog (UTF-16,
// explorer style) with its settings kept between picks. The file name it ends
// with is proposed again the next time it opens.
#include <string>
#include <windows.h>

namespace platform {

// Options of the dialog; combine with |.
enum TOpenOption : unsigned {
    ofHideReadOnly = 1u << 0,  // no read-only check box
    ofEnableSizing = 1u << 1,  // the dialog can be resized
};
using TOpenOptions = unsigned;

class TOpenDialog {
public:
    // Longest path the dialog can hand back, the terminating zero included.
    static constexpr DWORD MaxFileName = 260;

    TOpenDialog() = default;
    TOpenDialog(const TOpenDialog&) = delete;
    TOpenDialog& operator=(const TOpenDialog&) = delete;

    // Entries as "description|pattern|description|pattern...".
    std::wstring Filter;
    // 1-based index of the selected filter entry.
    DWORD FilterIndex = 1;
    // Appended to a typed name without extension; a leading dot is allowed.
    std::wstring DefaultExt;
    // Empty: the system's own title and starting folder.
    std::wstring Title;
    std::wstring InitialDir;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
    // Proposed when the dialog opens; the full path chosen by the last pick.
    std::wstring FileName;

    // Shows the dialog modal to the whole program (every window of the
    // thread disabled meanwhile), owned by `owner` (the active window when
    // null); afterwards the active window and its focus are restored. True when the user chose a file: FileName then
    // holds its full path. False when the user cancelled or the dialog failed (a path too long for MaxFileName, for
    // one); FileName stays as it was.
    bool Execute(HWND owner = nullptr);
};

}  // namespace platform
