// What a run removes beside a case after it: the raw text of an earlier run
// goes wherever it lies, also when the output folders were looked into once
// before the run to spare the cases a look of their own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/run/StaleOutputs.h"
#include "tests/support/TempFolder.h"

namespace {

using batch::Case;
using batch::EngineReply;
using testsupport::TempFolder;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

Case CaseWithOutput(const std::wstring& output) {
    Case c;
    c.output = output;
    return c;
}

// A reply that saved an output, so only the raw text is in question.
EngineReply Saved(const Case& c) {
    EngineReply reply;
    reply.outputWritten = c.output;
    return reply;
}

TEST(StaleOutputsTest, AnEarlierRawTextGoesWhereverItsFolderIs) {
    TempFolder root(L"stale raw");
    root.MakeFolder(L"in");
    root.MakeFolder(L"uit");
    root.MakeFolder(L"uit\\B");
    root.MakeFile(L"in\\a_out.raw.txt", "earlier");      // beside the input
    root.MakeFile(L"uit\\B\\B_OUT.RAW.TXT", "earlier");  // another letter case, in an output folder
    root.MakeFile(L"in\\c_out.raw.txt.bak", "not a raw text");
    const struct {
        const wchar_t* output;
        bool rawLeft;  // after the look into its folder
    } rows[] = {
        {L"in\\a_out.xml", true},  {L"uit\\B\\b_out.xml", true},   {L"in\\c_out.xml", false},
        {L"in\\d_out.xml", false}, {L"nergens\\e_out.xml", false},  // a folder that is not there holds nothing
    };
    std::vector<Case> cases;
    for (const auto& row : rows) cases.push_back(CaseWithOutput(root / row.output));
    batch::NoteEarlierRawTexts(cases);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << i);
        EXPECT_EQ(rows[i].rawLeft, cases[i].rawLeft);
        EXPECT_EQ(L"", batch::RemoveStaleOutputs(cases[i], Saved(cases[i])));
    }
    EXPECT_FALSE(Exists(root / L"in\\a_out.raw.txt"));
    EXPECT_FALSE(Exists(root / L"uit\\B\\B_OUT.RAW.TXT"));
    EXPECT_TRUE(Exists(root / L"in\\c_out.raw.txt.bak"));
}

// Without the look before the run a case still looks for itself.
TEST(StaleOutputsTest, ACaseNotLookedIntoRemovesItsRawText) {
    TempFolder root(L"stale raw");
    const Case c = CaseWithOutput(root / L"x_out.xml");
    root.MakeFile(L"x_out.raw.txt", "earlier");
    EXPECT_EQ(L"", batch::RemoveStaleOutputs(c, Saved(c)));
    EXPECT_FALSE(Exists(root / L"x_out.raw.txt"));
}

}  // namespace
