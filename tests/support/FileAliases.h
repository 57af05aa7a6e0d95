#pragma once
// Other names of one file, for the tests of what takes them as one: the
// 8.3 short name, the same path through another drive, a folder's symbolic
// link. Each is empty (or not made) where the system gives none; the test
// then says so and leaves that row out.
#include <string>

namespace testsupport {

// GetShortPathNameW's name of an existing path; empty where it is the long one
// (short names off on the volume).
std::wstring ShortPath(const std::wstring& path);

// The path through Wine's drive Z: (the host's root), e.g.
// "Z:\home\me\.wine\drive_c\x" for "C:\x"; empty outside Wine.
std::wstring OtherDrivePath(const std::wstring& path);

// A symbolic link to a folder (or, with `folder` false, to a file), removed
// (the link, not its target) at the end of the scope. Wine's
// CreateSymbolicLinkW makes nothing: under Wine the host's `ln -s` makes it.
class FolderLink {
public:
    FolderLink(const std::wstring& link, const std::wstring& target, bool folder = true);
    ~FolderLink();
    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;

    bool Made() const { return made_; }

private:
    std::wstring link_;
    bool folder_ = true;
    bool made_ = false;
    bool host_ = false;
};

}  // namespace testsupport
