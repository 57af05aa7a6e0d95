/*
 * Saves files by writing to a temporary one beside the target and moving it into place, so that a
 * failed save leaves the old file as it was. A name is reserved first, the caller's function fills
 * that file, and the move replaces the target; the temporary file is deleted on every exit by
 * exception. Failures are reported as EInOutError with the system call's error as the cause.
 */
#include "platform/base/Files.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Handles.h"

namespace platform {
namespace {

[[noreturn]] void RaiseCannotCreate(const std::wstring& path, const wchar_t* call, DWORD error) {
    RaiseFileError(L"create", path, call, error);
}

// A temporary file that is deleted unless it was moved into place.
class TempFile {
public:
    explicit TempFile(std::wstring path) : path_(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        // An empty path means that the file was moved away and nothing is left to delete.
        if (!path_.empty()) DeleteFileW(path_.c_str());
    }
    const std::wstring& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::wstring path_;
};

// Reserves a fresh name beside `path` by creating the file exclusively, so that
// two saves never share a temporary file.
std::wstring ReserveTempBeside(const std::wstring& path) {
    static unsigned counter = 0;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[40];
        // The process id keeps programs apart and the counter keeps saves within one program
        // apart. For "a.xml" in process 0x1a2c the first name is "a.xml.1a2c-1.tmp".
        std::swprintf(suffix, 40, L".%lx-%x.tmp", static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
        std::wstring candidate = path + suffix;
        // CREATE_NEW fails if the name exists, which makes the reservation exclusive. The handle
        // closes on return, so the writer can open the file by name.
        const UniqueFileHandle reserved(
            CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (reserved) return candidate;
        error = GetLastError();
        // Only a name already taken is worth another attempt; a missing folder or denied access
        // would fail the same way each time.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    RaiseCannotCreate(path, L"CreateFileW", error);
}

}  // namespace

// The message names the file; the failing call and its error code travel as
// the cause.
void RaiseFileError(const wchar_t* verb, const std::wstring& path, const wchar_t* call, DWORD error) {
    const std::wstring what = L"Cannot " + std::wstring(verb) + L" file \"" + path + L"\"";
    throw EInOutError(what + L". " + SysErrorMessage(error), std::make_exception_ptr(OSError(what, call, error)));
}

bool FileExists(const std::wstring& path) {
    if (path.empty()) return false;
    // A path that cannot be queried counts as absent, whatever the reason, and so does a
    // directory.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void SaveReplacing(const std::wstring& path, const std::function<void(const std::wstring& tempPath)>& write) {
    TempFile temp(ReserveTempBeside(path));
    // If this throws, the destructor of temp removes the partial file and `path` has not been
    // touched.
    write(temp.Path());
    if (!MoveFileExW(temp.Path().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        RaiseCannotCreate(path, L"MoveFileExW", GetLastError());
    // Must come after the successful move; released earlier, a failed move would leave the
    // temporary file behind.
    temp.Release();
}

std::wstring ProgramFileName() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::wstring();
        // A result equal to the buffer size means the path was cut, so the buffer doubles, from
        // 260 to 520 and so on, until the path fits.
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
