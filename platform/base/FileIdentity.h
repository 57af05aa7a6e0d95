#pragma once
// Which file a path names, whatever name it was reached by: an 8.3 short
// name, "\\?\" or "\\.\", another drive letter onto the same folder, a
// symbolic link, another letter case. Two paths name one file when their
// identities are equal.
//
// The identity is the lower-cased final path the system gives for an open
// handle (GetFinalPathNameByHandleW): the one name every alias resolves to,
// on Windows and under Wine alike (docs/platform.md says why not the volume
// serial and file index). A file that does not exist yet is its folder's
// identity plus its own name, lower-cased; a folder that does not exist
// either, the same one level up. Where the system cannot say (a drive that
// is not there, a name it refuses), the full path's text, lower-cased.
#include <string>
#include <unordered_map>

namespace platform {

// Opens the file (or the nearest folder above it that exists) to ask.
std::wstring FileIdentity(const std::wstring& path);

// What every name of one existing file shows alike, read without opening it
// (its size and last write time, through a link): a cheap first look before
// FileIdentity, for a name that FolderIdentities would not see through.
// Empty for a file that is not there and for a folder.
std::wstring FileLook(const std::wstring& path);

// For many files in few folders: each folder is opened once, and a file is
// its folder's identity plus its name. This is the file's own identity
// unless the file itself (not a folder above it) is a link or a second name
// of another file; a name that may be a short name ("~") is asked of the
// system itself.
class FolderIdentities {
public:
    std::wstring Of(const std::wstring& path);
    // A folder's own identity, asked once.
    const std::wstring& Folder(const std::wstring& folder);

private:
    std::unordered_map<std::wstring, std::wstring> folders_;  // folder's lower-cased full path -> its identity
};

}  // namespace platform
