/*
 * Cuts the folder, then everything from the first full stop: "C:\My.Tool.exe" gives "My". The
 * first character keeps its case, and ".exe" gives an empty title.
 */
#include "platform/window/AppTitle.h"

#include <windows.h>

namespace platform {

std::wstring TitleFromFileName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    if (name.size() > 1) CharLowerBuffW(&name[1], static_cast<DWORD>(name.size() - 1));
    return name;
}

}  // namespace platform
