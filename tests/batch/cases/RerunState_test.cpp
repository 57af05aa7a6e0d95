// The rerun state: a run's verdicts merged into the earlier ones, what a
// rerun takes of it, the file's text read back, and the file itself: where
// it lives, read and merged under its lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/cases/RerunState.h"
#include "platform/base/Exception.h"
#include "platform/base/Handles.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

using batch::CaseVerdict;
using batch::RerunState;
using batch::StateOwner;

// The owner the merge and rerun tests start from: they copy it and change one field, so an outcome
// hangs on that field alone. The empty second text is against, as this is a plain run and no
// comparison of two engines.
const StateOwner kOwner{L"DovReken.DovData from C:\\e\\R1.dll 1.0.0.0", L"", L"C:\\cases"};

RerunState State(const StateOwner& owner, std::map<std::wstring, bool> passed) { return RerunState{owner, passed}; }

// Flattens a state for one comparison: a failed and b passed gives "a- b+ ". The map walks in name
// order, so the order of insertion does not matter. Names are cut to char one by one, which holds
// for the ASCII names used here; a blank follows the last entry too.
std::string Entries(const RerunState& state) {
    std::string text;
    for (const auto& e : state.passed)
        text += std::string(e.first.begin(), e.first.end()) + (e.second ? "+" : "-") + " ";
    return text;
}

TEST(RerunStateTest, ARunReplacesTheEntriesOfItsCasesAndKeepsTheOthers) {
    const std::vector<std::wstring> found = {L"a", L"b", L"c", L"d"};
    // "gone" is not among the found cases, so a merge drops it even where the owner stays the
    // same.
    const RerunState earlier = State(kOwner, {{L"a", false}, {L"b", true}, {L"c", false}, {L"gone", false}});
    StateOwner otherDll = kOwner;
    otherDll.engine = L"DovReken.DovData from C:\\e\\R2.dll 1.0.0.0";
    StateOwner otherFolders = kOwner;
    otherFolders.folders = L"C:\\andere";
    StateOwner sameOtherCase = kOwner;
    sameOtherCase.engine = L"dovreken.dovdata FROM c:\\E\\r1.DLL 1.0.0.0";
    StateOwner against = kOwner;
    against.against = L"DovReken.DovData registered C:\\e\\R1.dll 1.0.0.0";
    const struct {
        const char* why;
        std::optional<RerunState> earlier;
        StateOwner owner;
        std::vector<CaseVerdict> verdicts;
        std::string entries;
    } rows[] = {
        {"no earlier state", std::nullopt, kOwner, {{L"b", false}}, "b- "},
        {"a filtered run keeps the others' failures", earlier, kOwner, {{L"a", true}}, "a+ b+ c- "},
        {"a new case joins", earlier, kOwner, {{L"d", false}}, "a- b+ c- d- "},
        {"a passing case that now fails", earlier, kOwner, {{L"b", false}}, "a- b- c- "},
        {"another engine's entries go", earlier, otherDll, {{L"a", true}}, "a+ "},
        {"other folders' entries go", earlier, otherFolders, {{L"a", true}}, "a+ "},
        {"letter case aside, the same engine", earlier, sameOtherCase, {{L"a", true}}, "a+ b+ c- "},
        {"one engine's entries are not a comparison's", earlier, against, {{L"a", true}}, "a+ "},
        {"a name twice passes only if both do",
         std::nullopt,
         kOwner,
         {{L"a", true}, {L"a", false}, {L"a", true}},
         "a- "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Entries of found cases without a new verdict carry over only when the owner matches. The
        // verdicts may name a case twice, and one failure then outweighs the passes before and
        // after it.
        const RerunState merged = batch::MergeState(row.earlier, row.owner, found, row.verdicts);
        EXPECT_EQ(row.entries, Entries(merged));
        // The merged state takes the new run's owner as spelled there, also where it equals the
        // earlier one but for letter case.
        EXPECT_EQ(row.owner.engine, merged.owner.engine);
    }
}

TEST(RerunStateTest, ARerunTakesWhatDidNotPassOrDidNotRun) {
    const RerunState state = State(kOwner, {{L"a", false}, {L"b", true}, {L"gone", false}, {L"weg", true}});
    const std::vector<std::wstring> found = {L"a", L"b", L"c"};
    // take runs parallel to the last argument, the chosen names: a failed, so true; b passed, so
    // false; c has no entry, so true.
    const batch::RerunChoice same = batch::ChooseRerun(state, kOwner, found, {L"a", L"b", L"c"});
    EXPECT_EQ((std::vector<bool>{true, false, true}), same.take) << "c has not run on this engine";
    EXPECT_FALSE(same.otherEngines);
    EXPECT_FALSE(same.otherFolders);
    EXPECT_EQ(std::vector<std::wstring>{L"gone"}, same.missing) << "only what was to rerun is worth saying";

    StateOwner newRelease = kOwner;
    // Only the version at the end changes, and that already makes it another engine: b is taken
    // although it passed, and the failed "gone" is no longer reported as missing.
    newRelease.engine = L"DovReken.DovData from C:\\e\\R1.dll 1.1.0.0";
    const batch::RerunChoice other = batch::ChooseRerun(state, newRelease, found, {L"b", L"c"});
    EXPECT_EQ((std::vector<bool>{true, true}), other.take);
    EXPECT_TRUE(other.otherEngines);
    EXPECT_TRUE(other.missing.empty());

    StateOwner otherFolders = kOwner;
    otherFolders.folders = L"C:\\cases\tC:\\meer";
    const batch::RerunChoice folders = batch::ChooseRerun(state, otherFolders, found, {L"b"});
    EXPECT_EQ(std::vector<bool>{true}, folders.take);
    EXPECT_TRUE(folders.otherFolders);
}

TEST(RerunStateTest, TheTextReadsBackAndOtherFormsAreTold) {
    StateOwner owner = kOwner;
    owner.against = L"DovReken.DovData registered C:\\e\\R\u00e9.dll 2.0.0.0";
    owner.folders = L"C:\\cases\tC:\\meer";
    const RerunState state = State(owner, {{L"sub\\\u4e2d.xml", false}, {L"a.xml", true}});
    const std::wstring text = batch::StateText(state);
    EXPECT_EQ(
        L"RekenBatch rerun state 2\r\nengine\tDovReken.DovData from C:\\e\\R1.dll 1.0.0.0\r\n"
        L"against\tDovReken.DovData registered C:\\e\\R\u00e9.dll 2.0.0.0\r\nfolders\tC:\\cases\tC:\\meer\r\n"
        L"pass\ta.xml\r\nfail\tsub\\\u4e2d.xml\r\n",
        text);
    const std::optional<RerunState> back = batch::ParseState(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(owner.engine, back->owner.engine);
    EXPECT_EQ(owner.against, back->owner.against);
    EXPECT_EQ(owner.folders, back->owner.folders);
    EXPECT_EQ(state.passed, back->passed);

    // Refused in turn: another first line, an empty text, a header without its engine line, and an
    // entry that is neither pass nor fail.
    for (const std::wstring& other :
         {std::wstring(L"# RekenBatch Dov\tC:\\cases\r\nb.xml\r\n"), std::wstring(L""),
          std::wstring(L"RekenBatch rerun state 2\r\nfolders\tC:\\x\r\n"),
          std::wstring(L"RekenBatch rerun state 2\r\nengine\tx\r\nfolders\ty\r\nmaybe\ta\r\n")})
        EXPECT_FALSE(batch::ParseState(other).has_value()) << std::string(other.begin(), other.end());
}

TEST(RerunStateTest, TheFileLivesUnderOutElseBesideTheJUnitReport) {
    const struct {
        std::wstring out, junit, path;
    } rows[] = {
        {L"C:\\uit\\", L"", L"C:\\uit\\RekenBatch.failed.txt"},
        {L"", L"C:\\rapport\\run.junit", L"C:\\rapport\\RekenBatch.failed.txt"},
        {L"C:\\uit", L"C:\\rapport\\run.junit", L"C:\\uit\\RekenBatch.failed.txt"},
        {L"", L"", L""},
    };
    // The output folder wins over the report's folder, with or without a closing backslash; with
    // neither there is no path, an empty text.
    for (const auto& row : rows) {
        EXPECT_EQ(row.path, batch::StateFilePath(row.out, row.junit))
            << testing::PrintToString(row.out + L"|" + row.junit);
    }
}

// Turns a refusal into its message so that a test can compare the whole text. A load that succeeds
// gives a placeholder that equals no expected message; other exception types pass through and fail
// the test.
std::wstring LoadRefusal(const std::wstring& path) {
    try {
        batch::LoadState(path);
        return L"<loaded>";
    } catch (const platform::Exception& e) {
        return e.Message();
    }
}

// Each run merges into what the file holds; a file of another form is told
// when read and replaced when written; no lock file stays behind.
TEST(RerunStateTest, RunsMergeIntoTheFile) {
    const testsupport::TempFolder folder(L"state");
    const std::wstring path = folder / L"RekenBatch.failed.txt";
    EXPECT_EQ(
        L"--rerun-failed: there is no state of an earlier run here (" + path + L"); run without --rerun-failed first",
        LoadRefusal(path));

    batch::SaveState(path, kOwner, {L"a", L"b", L"c"}, {{L"a", false}, {L"b", true}});
    EXPECT_EQ("a- b+ ", Entries(batch::LoadState(path)));
    batch::SaveState(path, kOwner, {L"a", L"b"}, {{L"b", false}});
    EXPECT_EQ("a- b- ", Entries(batch::LoadState(path)));
    EXPECT_EQ(kOwner.folders, batch::LoadState(path).owner.folders);
    EXPECT_EQ(std::vector<std::wstring>{L"RekenBatch.failed.txt"}, folder.Files());

    ASSERT_TRUE(testsupport::WriteBytes(path, "# RekenBatch Dov\tC:\\cases\r\nb\r\n"));
    EXPECT_EQ(L"--rerun-failed: the state " + path +
                  L" is of another form (an older RekenBatch's); run without --rerun-failed first",
              LoadRefusal(path));
    // Nothing of the foreign text is merged: b is found and named there, yet gets no entry.
    batch::SaveState(path, kOwner, {L"a", L"b"}, {{L"a", true}});
    EXPECT_EQ("a+ ", Entries(batch::LoadState(path)));
}

// Shards that share a folder may end at once: a run waits while another
// holds the lock, and then merges into what that one wrote.
TEST(RerunStateTest, ARunWaitsForTheLock) {
    const testsupport::TempFolder folder(L"state");
    const std::wstring path = folder / L"RekenBatch.failed.txt";
    batch::SaveState(path, kOwner, {L"a", L"b"}, {{L"a", false}});
    const std::string before = testsupport::ReadBytes(path);

    // Share mode 0 makes another open of this lock file fail while the handle is open, and
    // delete-on-close removes the file with it. The name has to be the state's path plus ".lock",
    // or SaveState would not meet this lock.
    platform::UniqueFileHandle lock(CreateFileW((path + L".lock").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    ASSERT_TRUE(lock) << GetLastError();
    // An exception that leaves a thread's function ends the process, so it is carried over and
    // checked after the join.
    std::exception_ptr failure;
    std::thread other([&] {
        try {
            batch::SaveState(path, kOwner, {L"a", L"b"}, {{L"b", true}});
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Gives the other thread time to reach the lock. If it is slower than this, the check below
    // proves less but does not fail.
    Sleep(500);
    const std::string whileLocked = testsupport::ReadBytes(path);
    // The bytes are read before this release, since the other run may write at once after it.
    // Joining first would wait for a thread that waits for this lock.
    lock.Reset();
    // The join precedes the assertions: a failing ASSERT returns, and destroying a thread that is
    // still joinable ends the process. It also lets failure be read without a race.
    other.join();
    EXPECT_EQ(before, whileLocked) << "written while another run held the lock";
    ASSERT_FALSE(failure) << "the run did not wait for the lock";
    EXPECT_EQ("a- b+ ", Entries(batch::LoadState(path)));
    EXPECT_EQ(std::vector<std::wstring>{L"RekenBatch.failed.txt"}, folder.Files());
}

}  // namespace
