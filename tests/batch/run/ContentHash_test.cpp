// A file's content as the run's identity holds it: the SHA-256 of its bytes,
// checked against the standard's own examples; a file that cannot be read is named.
#include <gtest/gtest.h>

#include <string>

#include "batch/run/ContentHash.h"
#include "platform/base/Exception.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ContentHashTest, IsTheSha256OfTheFilesBytes) {
    const testsupport::TempFolder folder(L"hash");
    const struct {
        const char* why;
        std::string bytes;
        std::wstring hash;
    } rows[] = {
        {"empty", "", L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // More than one read's worth: a million a's.
        {"a million", std::string(1000000, 'a'), L"cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.hash, batch::ContentHash(folder.MakeFile(L"f.bin", row.bytes)));
    }
}

TEST(ContentHashTest, AFileThatCannotBeReadIsNamed) {
    const testsupport::TempFolder folder(L"hash");
    const std::wstring missing = folder / L"weg.dll";
    try {
        batch::ContentHash(missing);
        FAIL() << "a missing file hashed";
    } catch (const platform::Exception& e) {
        EXPECT_NE(std::wstring::npos, e.Message().find(missing));
    }
}

}  // namespace
