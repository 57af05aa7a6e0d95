#pragma once
// The DLL itself: its file and how many objects and locks keep it loaded.
#include <windows.h>

#include <string>

namespace demo {

HMODULE ModuleHandle() noexcept;
std::wstring ModulePath();  // full path of this DLL

void ModuleAddRef() noexcept;
void ModuleRelease() noexcept;
bool ModuleInUse() noexcept;

}  // namespace demo
