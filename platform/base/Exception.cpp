/*
 * Builds exception messages in UTF-16 and UTF-8, and turns system error codes and chains of causes
 * into text. OSError and OleCheck both start from the system's own text and fall back to the bare
 * number when there is none.
 */
#include "platform/base/Exception.h"

#include <cwchar>

#include "platform/base/Utf8.h"

namespace platform {

// utf8_ is converted from the member, as the parameter has been moved from by then; this relies on
// message_ being declared first. Converting here lets what() return a stored pointer without doing
// work that could fail.
Exception::Exception(std::wstring message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

Exception::Exception(std::wstring message, std::exception_ptr cause)
    : message_(std::move(message)), utf8_(ToUtf8(message_)), cause_(std::move(cause)) {}

std::wstring ExceptionText(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    // The narrow text is in the ANSI code page; widen it as such, not byte by
    // byte (a byte above 0x7F would become a wrong character).
    const char* const what = e.what();
    // A length of -1 makes the count include the terminator: "abc" gives 4, and the final resize
    // cuts it to 3. A failed conversion gives 0 and so an empty string.
    const int length = MultiByteToWideChar(CP_ACP, 0, what, -1, nullptr, 0);
    std::wstring text(length > 0 ? static_cast<size_t>(length) : 1u, L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, what, -1, &text[0], length);
    text.resize(length > 0 ? static_cast<size_t>(length) - 1 : 0u);
    return text;
}

std::wstring DescribeWithCauses(const std::exception& e) {
    std::wstring text = ExceptionText(e);
    const auto* own = dynamic_cast<const Exception*>(&e);
    // An exception_ptr can be inspected only by rethrowing it, so each turn throws one cause and
    // catches it. Only our own class carries a further cause; any other type ends the chain.
    for (std::exception_ptr cause = own ? own->Cause() : nullptr; cause;) {
        try {
            std::rethrow_exception(cause);
        } catch (const Exception& inner) {
            text += L"\ncaused by: " + inner.Message();
            cause = inner.Cause();
        } catch (const std::exception& inner) {
            text += L"\ncaused by: " + ExceptionText(inner);
            cause = nullptr;
        } catch (...) {
            text += L"\ncaused by: unknown exception";
            cause = nullptr;
        }
    }
    return text;
}

EOSError OSError(const std::wstring& what, const wchar_t* call, DWORD code) {
    std::wstring text = SysErrorMessage(code);
    if (text.empty()) {
        wchar_t buffer[32];
        std::swprintf(buffer, 32, L"error %lu", static_cast<unsigned long>(code));
        text = buffer;
    }
    return EOSError(what + L". " + call + L": " + text, call, code);
}

std::wstring SysErrorMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, hence the pointer's address passed as the text argument and
    // the LocalFree below. Inserts are ignored because no arguments are supplied for placeholders
    // such as %1.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length != 0 && buffer != nullptr) text.assign(buffer, length);
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text;
}

std::wstring OleErrorMessage(HRESULT hr) {
    std::wstring text = SysErrorMessage(static_cast<DWORD>(hr));
    if (!text.empty()) return text;
    wchar_t buffer[32];
    // The cast to unsigned prints the raw bits, always as eight digits, for example "OLE error
    // 80040001".
    std::swprintf(buffer, 32, L"OLE error %.8X", static_cast<unsigned>(hr));
    return buffer;
}

void OleCheck(HRESULT hr) {
    // Only negative codes fail, so success codes such as S_FALSE pass.
    if (FAILED(hr)) throw EOleSysError(OleErrorMessage(hr), hr);
}

}  // namespace platform
