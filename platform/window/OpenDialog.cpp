#include "platform/window/OpenDialog.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "platform/window/TaskModal.h"

namespace platform {

namespace {

// "a|b|c|d" becomes "a\0b\0c\0d\0\0", the form the system wants.
std::vector<wchar_t> FilterList(const std::wstring& filter) {
    std::vector<wchar_t> list(filter.begin(), filter.end());
    std::replace(list.begin(), list.end(), L'|', L'\0');
    list.push_back(L'\0');
    list.push_back(L'\0');
    return list;
}

// The system appends the extension itself and wants it without the dot.
std::wstring BareExtension(const std::wstring& ext) {
    return !ext.empty() && ext.front() == L'.' ? ext.substr(1) : ext;
}

DWORD SystemFlags(TOpenOptions options) {
    DWORD flags = OFN_EXPLORER;
    if (options & ofHideReadOnly) flags |= OFN_HIDEREADONLY;
    if (options & ofEnableSizing) flags |= OFN_ENABLESIZING;
    return flags;
}

}  // namespace

bool TOpenDialog::Execute(HWND owner) {
    std::vector<wchar_t> file(MaxFileName, L'\0');
    FileName.copy(file.data(), std::min<std::size_t>(FileName.size(), MaxFileName - 1));
    const std::vector<wchar_t> filter = FilterList(Filter);
    const std::wstring ext = BareExtension(DefaultExt);

    // Modal to the whole program; afterwards the active window and its focus
    // come back.
    TaskModalScope modal;
    if (owner == nullptr) owner = modal.ActiveWindow();

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = Filter.empty() ? nullptr : filter.data();
    ofn.nFilterIndex = FilterIndex;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = MaxFileName;
    ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
    ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
    ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
    ofn.Flags = SystemFlags(Options);

    // FALSE covers both a cancel and a failure (CommDlgExtendedError() != 0,
    // e.g. FNERR_BUFFERTOOSMALL); either way no file was chosen.
    const bool chosen = GetOpenFileNameW(&ofn) != FALSE;
    if (chosen) FileName.assign(file.data());
    return chosen;
}

}  // namespace platform
