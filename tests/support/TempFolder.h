#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
#include <string>
#include <vector>

namespace testsupport {

class TempFolder {
public:
    // `name` may hold any UTF-16 characters; a number keeps it unique.
    explicit TempFolder(const std::wstring& name = L"test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Full path, without a trailing backslash.
    const std::wstring& Path() const { return path_; }
    // Path() + "\" + relative.
    std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }
    // Creates a (sub)folder or a small file inside; returns its full path.
    std::wstring MakeFolder(const std::wstring& relative) const;
    std::wstring MakeFile(const std::wstring& relative, const std::string& content = "<a/>") const;
    // The names of the files and folders directly inside, sorted.
    std::vector<std::wstring> Files() const;

private:
    std::wstring path_;
};

}  // namespace testsupport
