#pragma once
// UTF-16 text to and from UTF-8 (files, pipes, redirected output, what()).
#include <string>

namespace platform {

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& bytes);

}  // namespace platform
