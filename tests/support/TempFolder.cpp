/*
 * Creates a uniquely named folder, fills it on request and deletes the whole tree in the
 * destructor. The constructor claims a name by creating the folder, and the other methods build
 * their paths on path_. Creation errors are thrown, while errors during removal are ignored so
 * that the destructor can finish.
 */
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

// Deletes depth first, since RemoveDirectoryW takes only an empty folder.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // `continue` in a do-while jumps to the condition, so the search still moves on.
            // Without this test the recursion would enter the folder itself and its parent.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        // Closed before the folder is removed, as an open search handle can keep it in place.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

TempFolder::TempFolder(const std::wstring& name) {
    std::vector<wchar_t> temp(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    // A length above the buffer size is the size needed, not a path.
    if (length == 0 || length > temp.size()) throw std::runtime_error("no temporary folder");
    std::wstring base(temp.data(), length);
    if (base.back() == L'\\') base.pop_back();
    // Starts from the process id so that parallel tests seldom collide: id 123456 tries test_3456
    // first, then test_3457 if that exists.
    for (unsigned n = GetCurrentProcessId() % 10000;; ++n) {
        std::wstring candidate = base + L"\\" + name + L"_" + std::to_wstring(n);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
        // Only a taken name is worth another number; with any other error the loop might not end.
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create a temporary folder");
    }
}

TempFolder::~TempFolder() { RemoveTree(path_); }

// Makes one level only: the parent must exist, and an existing folder makes it throw.
std::wstring TempFolder::MakeFolder(const std::wstring& relative) const {
    const std::wstring path = *this / relative;
    if (!CreateDirectoryW(path.c_str(), nullptr)) throw std::runtime_error("cannot create a folder");
    return path;
}

std::wstring TempFolder::MakeFile(const std::wstring& relative, const std::string& content) const {
    const std::wstring path = *this / relative;
    // CREATE_ALWAYS empties a file that is already there, so a second call replaces the content.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a file");
    DWORD written = 0;
    const BOOL ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok) throw std::runtime_error("cannot write a file");
    return path;
}

std::vector<std::wstring> TempFolder::Files() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path_ + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // Orders by character code, whatever the file system's order: "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testsupport
