#pragma once
// The application title that a program gets when it sets none: the program
// file's name without its folder and without everything from its first full
// stop on, every character after the first in lower case.
#include <string>

#include "platform/base/Files.h"  // ProgramFileName, the title's source

namespace platform {

// "C:\Apps\TestQelReken.exe" -> "Testqelreken".
std::wstring TitleFromFileName(const std::wstring& path);

}  // namespace platform
