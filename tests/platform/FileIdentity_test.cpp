// Which file a path names: every other name the system gives one file is that
// file, and a file not made yet is its folder's plus its name, whatever name
// the folder is reached by.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/base/FileIdentity.h"
#include "platform/base/Utf8.h"
#include "tests/support/FileAliases.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::TempFolder;

std::string Utf8(const std::wstring& text) { return platform::ToUtf8(text); }

// Every alias of one file and of one name not made yet, through both ways of asking.
TEST(FileIdentityTest, EveryNameOfAFileIsThatFile) {
    const TempFolder root(L"identity");
    const std::wstring folder = root.MakeFolder(L"Long folder name");
    const std::wstring file = root.MakeFile(L"Long folder name\\Expected result file.xml");
    const std::wstring missing = folder + L"\\Not made yet.xml";
    const std::wstring shortFolder = testsupport::ShortPath(folder);
    const std::wstring otherDrive = testsupport::OtherDrivePath(folder);
    const std::wstring link = root / L"link";
    const testsupport::FolderLink folderLink(link, folder);

    const struct {
        const char* why;
        std::wstring folder;  // the folder by another name; empty: none here
        const char* none;     // why there is none
    } aliases[] = {
        {"as given", folder, ""},
        {"another letter case", root / L"LONG FOLDER NAME", ""},
        {"dots", root / L"x\\..\\.\\Long folder name", ""},
        {"8.3 short name", shortFolder, "the volume gives no short names"},
        {"\\\\?\\", L"\\\\?\\" + folder, ""},
        {"\\\\.\\", L"\\\\.\\" + folder, ""},
        {"another drive (Z:, the host's root)", otherDrive, "not under Wine: no drive Z: onto the host"},
        {"a symbolic link to the folder", folderLink.Made() ? link : std::wstring(),
         "no symbolic link could be made here"},
    };
    const std::wstring fileIdentity = platform::FileIdentity(file);
    const std::wstring missingIdentity = platform::FileIdentity(missing);
    EXPECT_NE(fileIdentity, missingIdentity);
    EXPECT_NE(fileIdentity, platform::FileIdentity(folder));
    platform::FolderIdentities folders;
    for (const auto& alias : aliases) {
        SCOPED_TRACE(alias.why);
        if (alias.folder.empty()) {
            std::printf("[  NOTE    ] no row \"%s\": %s\n", alias.why, alias.none);
            continue;
        }
        const std::wstring aliasFile = alias.folder + L"\\EXPECTED result file.xml";
        const std::wstring aliasMissing = alias.folder + L"\\not MADE yet.xml";
        EXPECT_EQ(fileIdentity, platform::FileIdentity(aliasFile)) << Utf8(aliasFile);
        EXPECT_EQ(fileIdentity, folders.Of(aliasFile)) << Utf8(aliasFile);
        EXPECT_EQ(missingIdentity, platform::FileIdentity(aliasMissing)) << Utf8(aliasMissing);
        EXPECT_EQ(missingIdentity, folders.Of(aliasMissing)) << Utf8(aliasMissing);
        EXPECT_EQ(platform::FileIdentity(folder), platform::FileIdentity(alias.folder)) << Utf8(alias.folder);
    }
    // The file's own short name, asked of the system where it is the last part.
    const std::wstring shortFile = testsupport::ShortPath(file);
    if (!shortFile.empty()) {
        EXPECT_EQ(fileIdentity, platform::FileIdentity(shortFile)) << Utf8(shortFile);
        EXPECT_EQ(fileIdentity, folders.Of(shortFile)) << Utf8(shortFile);
    }
}

// Two files are two, however alike their names; a folder not made yet is named
// through the nearest one above it.
TEST(FileIdentityTest, OtherFilesAndFoldersNotMadeYet) {
    const TempFolder root(L"identity");
    root.MakeFile(L"a.xml");
    root.MakeFile(L"a.xml.bak");
    EXPECT_NE(platform::FileIdentity(root / L"a.xml"), platform::FileIdentity(root / L"a.xml.bak"));
    EXPECT_NE(platform::FileIdentity(root / L"a.xml"), platform::FileIdentity(root / L"b.xml"));
    const std::wstring deep = root / L"nieuw\\diep\\R.junit";
    EXPECT_EQ(platform::FileIdentity(deep), platform::FileIdentity(root / L"NIEUW\\x\\..\\diep\\r.JUNIT"));
    platform::FolderIdentities folders;
    EXPECT_EQ(platform::FileIdentity(deep), folders.Of(deep));
    const std::wstring otherDrive = testsupport::OtherDrivePath(root.Path());
    if (!otherDrive.empty()) {
        EXPECT_EQ(platform::FileIdentity(deep), folders.Of(otherDrive + L"\\Nieuw\\diep\\r.junit"));
    }
    // A drive that is not there: the path's own text, letter case aside.
    EXPECT_EQ(platform::FileIdentity(L"B:\\x\\Y.xml"), platform::FileIdentity(L"b:\\X\\y.xml"));
}

}  // namespace
