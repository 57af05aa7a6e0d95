/*
 * Turns Windows and COM error codes into message texts and failed COM results into exceptions.
 */
#include "platform/Exception.h"

#include <cwchar>

namespace platform {

std::wstring SysErrorMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, hence the pointer's address as argument and the LocalFree
    // below. Inserts such as %1 stay in the text, as no arguments are given.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
            FORMAT_MESSAGE_ARGUMENT_ARRAY,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length != 0 && buffer != nullptr) text.assign(buffer, length);
    if (buffer != nullptr) LocalFree(buffer);
    // System messages usually end in a line break, which is trimmed here.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text;
}

std::wstring OleErrorMessage(HRESULT hr) {
    std::wstring text = SysErrorMessage(static_cast<DWORD>(hr));
    if (!text.empty()) return text;
    wchar_t buffer[32];
    // Used when the system has no text: 0x8004ABCD gives "OLE error 8004ABCD".
    std::swprintf(buffer, 32, L"OLE error %.8X", static_cast<unsigned>(hr));
    return buffer;
}

void OleCheck(HRESULT hr) {
    // Success codes other than S_OK, such as S_FALSE, pass without an exception.
    if (FAILED(hr)) throw EOleSysError(OleErrorMessage(hr), hr);
}

}  // namespace platform
