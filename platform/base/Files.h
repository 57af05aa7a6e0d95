#pragma once
// File helpers that work on the UTF-16 path itself.
#include <functional>
#include <string>

#include <windows.h>

namespace platform {

// Raises the one error of a file operation that failed: EInOutError with the
// message "Cannot <verb> file "<path>". <system text>", whose cause is the
// EOSError of the failing call and its code.
[[noreturn]] void RaiseFileError(const wchar_t* verb, const std::wstring& path, const wchar_t* call, DWORD error);

// True only for an existing file: a folder, a missing file and an empty path give false.
bool FileExists(const std::wstring& path);

// Writes a file so that no half-written file is ever left at `path`: `write`
// fills a temporary file beside it, which then takes the place of `path`.
// On any failure the temporary file is removed, an earlier file at `path`
// stays as it was, and an EInOutError (or whatever `write` threw) is raised.
void SaveReplacing(const std::wstring& path, const std::function<void(const std::wstring& tempPath)>& write);

// The full path of the running program file; empty when the system cannot say.
std::wstring ProgramFileName();

}  // namespace platform
