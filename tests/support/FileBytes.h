#pragma once
// Files as raw bytes, for fixtures and for checking what was written.
#include <string>

namespace testsupport {

// UTF-8 bytes of a UTF-16 text.
std::string Utf8(const std::wstring& text);

// The file's bytes, or "<missing>" when it cannot be opened.
std::string ReadBytes(const std::wstring& path);

// Creates or replaces the file; false when it cannot be written.
bool WriteBytes(const std::wstring& path, const std::string& bytes);

}  // namespace testsupport
