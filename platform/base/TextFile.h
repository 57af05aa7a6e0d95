#pragma once
// Whole text files in UTF-8.
#include <string>

namespace platform {

// Reads a UTF-8 file (a byte-order mark is dropped). Throws EInOutError.
std::wstring ReadUtf8File(const std::wstring& path);

// Writes the text as UTF-8; the file is replaced only once it is complete.
void SaveUtf8File(const std::wstring& path, const std::wstring& text);

}  // namespace platform
