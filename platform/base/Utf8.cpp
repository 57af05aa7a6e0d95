/*
 * Each direction asks for the length with no output buffer, then converts into a string of exactly
 * that size. Counts are passed explicitly, so zeros inside a text survive.
 */
#include "platform/base/Utf8.h"

#include <windows.h>

namespace platform {

std::string ToUtf8(const std::wstring& text) {
    // The API rejects a zero length, so empty input returns early.
    if (text.empty()) return std::string();
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(length > 0 ? static_cast<size_t>(length) : 0u, '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], length, nullptr, nullptr);
    return utf8;
}

std::wstring FromUtf8(const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    // With flags of 0, invalid bytes become U+FFFD instead of failing the call.
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(length > 0 ? static_cast<size_t>(length) : 0u, L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], length);
    return text;
}

}  // namespace platform
