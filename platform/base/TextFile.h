#pragma once
// Whole files: UTF-8 texts, and bytes as they are.
#include <string>

namespace platform {

// Reads a UTF-8 file (a byte-order mark is dropped). Throws EInOutError.
std::wstring ReadUtf8File(const std::wstring& path);

// Writes the text as UTF-8; the file is replaced only once it is complete.
void SaveUtf8File(const std::wstring& path, const std::wstring& text);

// A file's bytes, and writing them (replaced only once complete). Throw EInOutError.
std::string ReadFileBytes(const std::wstring& path);
void SaveFileBytes(const std::wstring& path, const std::string& bytes);

}  // namespace platform
