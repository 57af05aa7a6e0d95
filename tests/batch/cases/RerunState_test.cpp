// The rerun state: a run's verdicts merged into the earlier ones, what a
// rerun takes of it, the file's text read back and hostile texts refused
// with a reason, and the file itself: where it lives, read, marked and
// merged under its lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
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
using batch::RunSignature;
using batch::StateMark;

// A run's identity with some fields changed.
RunSignature Signature(std::vector<std::pair<std::wstring, std::wstring>> changed = {}) {
    // The base run every test shares: one engine, one folder, with filter, tolerance and code
    // empty. An empty value is a known one, shown as "(none)" in messages, and differs from a
    // value that is not known.
    RunSignature s = RunSignature::FromPairs({{L"engines", L"1"},
                                              {L"A: ProgID", L"DovReken.DovData"},
                                              {L"A: DLL", L"C:\\e\\R1.dll"},
                                              {L"A: version", L"RekenTest 1.0"},
                                              {L"folders", L"C:\\cases"},
                                              {L"filter", L""},
                                              {L"tolerance", L""},
                                              {L"code", L""}});
    // Add on a name that is already there replaces its value in place: TheTextReadsBack changes
    // "engines" to 2 and still finds it as the first field, once. A new name, such as "B: DLL",
    // adds a field.
    for (const auto& c : changed) s.Add(c.first, c.second);
    return s;
}

// Tests that need another identity copy this one or call Signature with changes, so a difference
// from it is exactly what a row names.
const RunSignature kSignature = Signature();

// The empty last member is the list of unsaved marks: a state built here counts as complete until
// a test adds a mark itself.
RerunState State(const RunSignature& signature, std::map<std::wstring, bool> passed) {
    return RerunState{signature, passed, {}};
}

// Puts the verdicts into one short text to compare, "a- b+ " for a failed and b passed. The map
// gives the names in sorted order, so the order of the verdicts does not matter. Each name is
// narrowed character by character, so this suits plain ASCII names only.
std::string Entries(const RerunState& state) {
    std::string text;
    for (const auto& e : state.passed)
        text += std::string(e.first.begin(), e.first.end()) + (e.second ? "+" : "-") + " ";
    return text;
}

// A merge starts from the earlier entries if the signatures belong together, drops names no longer
// found and lays the new verdicts over the rest. With a-, b+, c- and gone- before and a now
// passing, the result is a+ b+ c-: gone is not in found, and d is found but has no verdict, so
// neither gets an entry.
TEST(RerunStateTest, ARunReplacesTheEntriesOfItsCasesAndKeepsTheOthers) {
    const std::vector<std::wstring> found = {L"a", L"b", L"c", L"d"};
    const RerunState earlier = State(kSignature, {{L"a", false}, {L"b", true}, {L"c", false}, {L"gone", false}});
    RunSignature unknownVersion = kSignature;
    // The version field stays in the signature but loses its value, as after a run in which no
    // case ran. Pairs leaves such a field out, which the size check below counts on.
    unknownVersion.AddUnknown(L"A: version");
    const struct {
        const char* why;
        std::optional<RerunState> earlier;
        RunSignature signature;
        std::vector<CaseVerdict> verdicts;
        std::string entries;
    } rows[] = {
        {"no earlier state", std::nullopt, kSignature, {{L"b", false}}, "b- "},
        {"a filtered run keeps the others' failures", earlier, kSignature, {{L"a", true}}, "a+ b+ c- "},
        {"a new case joins", earlier, kSignature, {{L"d", false}}, "a- b+ c- d- "},
        {"a passing case that now fails", earlier, kSignature, {{L"b", false}}, "a- b- c- "},
        {"another engine's entries go", earlier, Signature({{L"A: DLL", L"C:\\e\\R2.dll"}}), {{L"a", true}}, "a+ "},
        {"another version text's entries go",
         earlier,
         Signature({{L"A: version", L"acc 1.2.3"}}),
         {{L"a", true}},
         "a+ "},
        {"other folders' entries go", earlier, Signature({{L"folders", L"C:\\andere"}}), {{L"a", true}}, "a+ "},
        {"another tolerance's entries go", earlier, Signature({{L"tolerance", L"0.1"}}), {{L"a", true}}, "a+ "},
        {"another code's entries go", earlier, Signature({{L"code", L"3"}}), {{L"a", true}}, "a+ "},
        {"a filter is no other run", earlier, Signature({{L"filter", L"a*"}}), {{L"a", true}}, "a+ b+ c- "},
        {"letter case aside, the same engine",
         earlier,
         Signature({{L"A: DLL", L"c:\\E\\r1.DLL"}, {L"A: ProgID", L"dovreken.dovdata"}}),
         {{L"a", true}},
         "a+ b+ c- "},
        {"one engine's entries are not a comparison's",
         earlier,
         Signature({{L"engines", L"2"}, {L"B: DLL", L"registered"}}),
         {{L"a", true}},
         "a+ "},
        {"a version text not learned (no case ran) is the earlier one's", earlier, unknownVersion, {}, "a- b+ c- "},
        {"a name twice passes only if both do",
         std::nullopt,
         kSignature,
         {{L"a", true}, {L"a", false}, {L"a", true}},
         "a- "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const RerunState merged = batch::MergeState(row.earlier, row.signature, found, row.verdicts);
        EXPECT_EQ(row.entries, Entries(merged));
        // The row with the unknown version has one pair fewer than the merged state, because the
        // merge fills the version in from the earlier state; hence the 1. In the other rows both
        // sizes are equal.
        EXPECT_EQ(row.signature.Pairs().size() + (row.signature.Find(L"A: version")->value ? 0 : 1),
                  merged.signature.Pairs().size())
            << "the version text kept where the rest is the same";
    }
    // Not learned, and the earlier state another's: not known, so no later rerun trusts it.
    const RerunState other =
        batch::MergeState(State(Signature({{L"code", L"1"}}), {}), unknownVersion, found, {{L"a", true}});
    // The code is "1" in the earlier state and empty now, so the two are different runs and the
    // earlier version text may not be borrowed.
    EXPECT_FALSE(other.signature.Find(L"A: version")->value.has_value());
}

// ChooseRerun gets two lists: found is the whole suite, the last argument the cases selected for
// this run. The answer in take follows the selected list, one flag for each case in its order.
TEST(RerunStateTest, ARerunTakesWhatDidNotPassOrDidNotRun) {
    const RerunState state = State(kSignature, {{L"a", false}, {L"b", true}, {L"gone", false}, {L"weg", true}});
    const std::vector<std::wstring> found = {L"a", L"b", L"c"};
    // a failed, b passed and c has no entry, so a and c are taken. Of the two names no longer
    // found, gone had failed and is reported; weg had passed and needs no rerun, so it is left
    // out.
    const batch::RerunChoice same = batch::ChooseRerun(state, kSignature, found, {L"a", L"b", L"c"});
    EXPECT_EQ((std::vector<bool>{true, false, true}), same.take) << "c has not run on this engine";
    EXPECT_FALSE(same.other);
    EXPECT_FALSE(same.unsaved);
    EXPECT_EQ(std::vector<std::wstring>{L"gone"}, same.missing) << "only what was to rerun is worth saying";
    // A filter alone does not make the signature another run's: b keeps its pass and is not taken.
    EXPECT_EQ((std::vector<bool>{false}),
              batch::ChooseRerun(state, Signature({{L"filter", L"b*"}}), found, {L"b"}).take)
        << "the state is of the whole suite";

    // Each row changes one field, and the text names that field with its value now and its value
    // in the state. The group tells which kind of difference it is: the engine, the folders or the
    // way results are judged.
    const struct {
        const char* why;
        RunSignature signature;
        batch::SignatureGroup group;
        std::wstring text;
    } others[] = {
        {"a new release", Signature({{L"A: version", L"acc 1.2.3"}}), batch::SignatureGroup::Engine,
         L"A: version: acc 1.2.3 now, RekenTest 1.0 in the state"},
        {"other folders", Signature({{L"folders", L"C:\\cases|C:\\meer"}}), batch::SignatureGroup::Folders,
         L"folders: C:\\cases|C:\\meer now, C:\\cases in the state"},
        {"no tolerance now", Signature({{L"tolerance", L"0.1"}}), batch::SignatureGroup::Judgement,
         L"tolerance: 0.1 now, (none) in the state"},
        {"another code", Signature({{L"code", L"2"}}), batch::SignatureGroup::Judgement,
         L"code: 2 now, (none) in the state"},
    };
    for (const auto& row : others) {
        SCOPED_TRACE(row.why);
        const batch::RerunChoice other = batch::ChooseRerun(state, row.signature, found, {L"b", L"c"});
        // b passed in the state and is taken all the same, since a pass under another signature
        // proves nothing for this run.
        EXPECT_EQ((std::vector<bool>{true, true}), other.take);
        // Stops the test here if there is no difference to look at, as the next lines dereference
        // it.
        ASSERT_TRUE(other.other);
        EXPECT_EQ(row.group, other.other->group);
        EXPECT_EQ(row.text, other.other->text);
        // gone failed in this state too, but a state of another run is not used to report missing
        // cases.
        EXPECT_TRUE(other.missing.empty());
    }

    // One mark is enough to set the verdicts aside although the signature matches: b passed and is
    // still taken.
    RerunState marked = state;
    marked.unsaved = {L"PC process 12 2026-12-18 10:00:00.000"};
    const batch::RerunChoice unsaved = batch::ChooseRerun(marked, kSignature, found, {L"a", L"b"});
    EXPECT_TRUE(unsaved.unsaved);
    EXPECT_EQ((std::vector<bool>{true, true}), unsaved.take) << "a run's update is missing: nothing is trusted";
}

TEST(RerunStateTest, TheTextReadsBack) {
    // The values are picked to strain the format: a tab inside a value, characters outside ASCII
    // in a path and in a case name, and backslashes.
    RerunState state = State(Signature({{L"engines", L"2"},
                                        {L"B: DLL", L"C:\\e\\R\u00e9.dll"},
                                        {L"B: version", L"tab\there"},
                                        {L"folders", L"C:\\cases|C:\\meer"}}),
                             {{L"sub\\\u4e2d.xml", false}, {L"a.xml", true}});
    state.unsaved = {L"PC process 12 2026-12-18 10:00:00.000"};
    const std::wstring text = batch::StateText(state);
    // Position 0 means the text begins with this: the form line first, then the fields, lines
    // ending in CR LF.
    EXPECT_EQ(0u, text.find(L"RekenBatch rerun state 3\r\nrun\tengines\t2\r\nrun\tA: ProgID\tDovReken.DovData\r\n"));
    // A tab separates the parts of a line, so one inside a value is written as %09; left as it is,
    // it would split the value.
    EXPECT_NE(std::wstring::npos, text.find(L"\r\nrun\tB: version\ttab%09here\r\n"));
    // Marks come before the cases, and the cases in name order, whatever their verdict. The
    // closing "end" lets a reader tell a whole file from a cut one.
    const std::wstring end =
        L"\r\nunsaved\tPC process 12 2026-12-18 10:00:00.000\r\npass\ta.xml\r\nfail\tsub\\\u4e2d.xml\r\nend\r\n";
    // Without the min, a text shorter than the expected end would make the subtraction wrap round
    // and substr throw; now the whole text is compared and the failure shows it.
    EXPECT_EQ(end, text.substr(text.size() - std::min(text.size(), end.size())));
    const batch::StateReading back = batch::ParseState(text);
    ASSERT_TRUE(back.state.has_value()) << std::string(back.problem.begin(), back.problem.end());
    EXPECT_EQ(state.signature.Pairs(), back.state->signature.Pairs());
    EXPECT_EQ(state.passed, back.state->passed);
    EXPECT_EQ(state.unsaved, back.state->unsaved);
    // Takes off the final CR LF and leaves "end" whole, which is what marks the text as complete.
    EXPECT_TRUE(batch::ParseState(text.substr(0, text.size() - 2)).state) << "the last line break may be missing";
}

// Hostile, cut and foreign texts: each refused with what is wrong (a line
// quoted short, its control characters as '?'), never called an older
// RekenBatch's unless it is one.
TEST(RerunStateTest, WhatIsNoStateIsRefusedWithAReason) {
    // The tail of this text is "fail", a tab, "a.xml" and the "end" line. The row that cuts 12
    // characters loses "end" with its break (5), the break before it (2) and "a.xml" (5). What is
    // left is a broken line, yet the reason given is the missing end, not damage.
    const std::wstring good = batch::StateText(State(kSignature, {{L"a.xml", false}}));
    const std::wstring head = L"RekenBatch rerun state 3\r\n";
    // The expected reasons also fix which one wins: a beginning of the form line counts as cut
    // short, a lower or higher form number as older or newer, and a number too large to be one as
    // no rerun state. Quoted lines stop at 60 characters, followed by "...".
    const struct {
        const char* why;
        std::wstring text;
        std::wstring problem;
    } rows[] = {
        {"empty", L"", L"is empty"},
        {"cut after its first line", head, L"is cut short: its last line, \"end\", is missing"},
        {"cut in a line", good.substr(0, good.size() - 12), L"is cut short: its last line, \"end\", is missing"},
        {"cut in the first line", L"RekenBatch rerun st", L"is cut short: its last line, \"end\", is missing"},
        {"the first form", L"# RekenBatch Dov\tC:\\cases\r\nb.xml\r\n", L"is of another form (an older RekenBatch's)"},
        {"the second form", L"RekenBatch rerun state 2\r\nengine\tx\r\nfolders\ty\r\n",
         L"is of another form (an older RekenBatch's)"},
        {"a newer form", L"RekenBatch rerun state 4\r\nend\r\n",
         L"is of another form (a newer RekenBatch's, rerun state 4)"},
        {"a huge form number", L"RekenBatch rerun state 99999999999999999999\r\nend\r\n",
         L"is no rerun state: its first line is \"RekenBatch rerun state 99999999999999999999\""},
        {"another file", L"<?xml version=\"1.0\"?>\r\n<a/>",
         L"is no rerun state: its first line is \"<?xml version=\"1.0\"?>\""},
        {"a control character shown", L"\x01\x02", L"is no rerun state: its first line is \"??\""},
        {"an unknown line", head + L"maybe\ta\r\nend\r\n", L"is damaged: line 2 is \"maybe?a\""},
        {"a line without a tab", head + L"pass\r\nend\r\n", L"is damaged: line 2 is \"pass\""},
        {"a field without a value", head + L"run\ttolerance\r\nend\r\n", L"is damaged: line 2 is \"run?tolerance\""},
        {"a field without a name", head + L"run\t\t1\r\nend\r\n", L"is damaged: line 2 is \"run??1\""},
        {"a bad escape", head + L"fail\ta%q\r\nend\r\n", L"is damaged: line 2 is \"fail?a%q\""},
        {"a field twice", head + L"run\tcode\t1\r\nrun\tcode\t2\r\nend\r\n",
         L"is damaged: line 3 names \"code\" again"},
        {"a case twice, the failure first", head + L"fail\tz.xml\r\npass\tz.xml\r\nend\r\n",
         L"is damaged: line 3 names the case \"z.xml\" again"},
        {"a case twice, both passed", head + L"pass\tz.xml\r\npass\tz.xml\r\nend\r\n",
         L"is damaged: line 3 names the case \"z.xml\" again"},
        {"lines after the end", good + L"pass\tz\r\n", L"goes on after its last line, \"end\" (line 11)"},
        {"a long line shortened", head + std::wstring(100000, L'x') + L"\r\nend\r\n",
         L"is damaged: line 2 is \"" + std::wstring(60, L'x') + L"...\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const batch::StateReading read = batch::ParseState(row.text);
        EXPECT_FALSE(read.state.has_value());
        EXPECT_EQ(row.problem, read.problem);
    }
    // Many lines, each of them a case: read, however many.
    std::wstring many = head;
    // The names are the numbers 0 to 19999, all different, because a repeated case would be
    // refused.
    for (int i = 0; i < 20000; ++i) many += L"fail\t" + std::to_wstring(i) + L"\r\n";
    EXPECT_EQ(20000u, batch::ParseState(many + L"end\r\n").state->passed.size());
}

TEST(RerunStateTest, TheFileLivesUnderOutElseBesideTheJUnitReport) {
    // The output folder wins when both are given, and its closing backslash is not doubled. With
    // neither there is no place for a state, and the path is empty.
    const struct {
        std::wstring out, junit, path;
    } rows[] = {
        {L"C:\\uit\\", L"", L"C:\\uit\\RekenBatch.failed.txt"},
        {L"", L"C:\\rapport\\run.junit", L"C:\\rapport\\RekenBatch.failed.txt"},
        {L"C:\\uit", L"C:\\rapport\\run.junit", L"C:\\uit\\RekenBatch.failed.txt"},
        {L"", L"", L""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.path, batch::StateFilePath(row.out, row.junit))
            << testing::PrintToString(row.out + L"|" + row.junit);
    }
}

// Gives the refusal as text to compare. A load that succeeds returns "<loaded>", so an unexpected
// success shows up as a plain mismatch.
std::wstring LoadRefusal(const std::wstring& path) {
    try {
        batch::LoadState(path);
        return L"<loaded>";
    } catch (const platform::Exception& e) {
        return e.Message();
    }
}

// A whole run on the file: marked, then saved.
void SaveRun(const std::wstring& path, const RunSignature& signature, const std::vector<std::wstring>& found,
             const std::vector<CaseVerdict>& verdicts) {
    // The mark must come first and be handed to SaveState, which clears that mark as it writes the
    // verdicts. The nullptr stands where a callback for waiting on the lock may go;
    // ARunWaitsForTheLock passes one.
    const StateMark mark = batch::MarkState(path, signature, nullptr);
    batch::SaveState(path, signature, found, verdicts, mark, nullptr);
}

// Each run merges into what the file holds; a file of another form is told
// when read and replaced when written; no lock file stays behind.
TEST(RerunStateTest, RunsMergeIntoTheFile) {
    const testsupport::TempFolder folder(L"state");
    const std::wstring path = folder / L"RekenBatch.failed.txt";
    EXPECT_EQ(
        L"--rerun-failed: there is no state of an earlier run here (" + path + L"); run without --rerun-failed first",
        LoadRefusal(path));

    // c is found but did not run, so the file gets no entry for it.
    SaveRun(path, kSignature, {L"a", L"b", L"c"}, {{L"a", false}, {L"b", true}});
    EXPECT_EQ("a- b+ ", Entries(batch::LoadState(path)));
    // a did not run this time and keeps its failure from the file; b's pass is replaced.
    SaveRun(path, kSignature, {L"a", L"b"}, {{L"b", false}});
    EXPECT_EQ("a- b- ", Entries(batch::LoadState(path)));
    EXPECT_TRUE(batch::LoadState(path).unsaved.empty());
    EXPECT_EQ(L"C:\\cases", *batch::LoadState(path).signature.Find(L"folders")->value);
    EXPECT_EQ(std::vector<std::wstring>{L"RekenBatch.failed.txt"}, folder.Files());

    // The bytes are written straight to the file. In the row that is not UTF-8 the reason is still
    // the missing end, so the bad bytes cause no other kind of failure.
    const struct {
        const char* why;
        std::string bytes;
        std::wstring problem;
    } others[] = {
        {"an older form", "# RekenBatch Dov\tC:\\cases\r\nb\r\n", L"is of another form (an older RekenBatch's)"},
        {"empty", "", L"is empty"},
        {"cut", "RekenBatch rerun state 3\r\nrun\tengines\t1\r\nfail\tb",
         L"is cut short: its last line, \"end\", is missing"},
        {"not UTF-8", "RekenBatch rerun state 3\r\nfail\t\xff\xfe\r\n",
         L"is cut short: its last line, \"end\", is missing"},
    };
    for (const auto& row : others) {
        SCOPED_TRACE(row.why);
        ASSERT_TRUE(testsupport::WriteBytes(path, row.bytes));
        EXPECT_EQ(L"--rerun-failed: the state " + path + L" " + row.problem + L"; run without --rerun-failed first",
                  LoadRefusal(path));
        // Marking and saving must both cope with a file that cannot be read as a state. Nothing of
        // it survives: the b in the older and the cut file does not come back.
        SaveRun(path, kSignature, {L"a", L"b"}, {{L"a", true}});
        EXPECT_EQ("a+ ", Entries(batch::LoadState(path))) << "replaced";
    }
}

// A file larger than any state is refused without being read into memory.
TEST(RerunStateTest, AHugeFileIsNotRead) {
    const testsupport::TempFolder folder(L"state");
    const std::wstring path = folder / L"RekenBatch.failed.txt";
    {
        // Opened with no sharing, so the handle has to be closed before LoadState can open the
        // file; the inner block sees to that.
        platform::UniqueFileHandle h(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(h);
        LARGE_INTEGER size{};
        // 3 times 2^30 is 3221225472, the number in the message below. It is more than a signed
        // 32-bit integer holds, so the shift needs the LL.
        size.QuadPart = 3LL << 30;
        // Moving the pointer past the end does not change the file; SetEndOfFile then sets the
        // size there, without any content being written.
        ASSERT_TRUE(SetFilePointerEx(h.Get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(h.Get()));
    }
    EXPECT_EQ(L"--rerun-failed: the state " + path +
                  L" is 3221225472 bytes long, more than any rerun state; run without --rerun-failed first",
              LoadRefusal(path));
    SaveRun(path, kSignature, {L"a"}, {{L"a", true}});
    EXPECT_EQ("a+ ", Entries(batch::LoadState(path))) << "replaced";
}

// A run marks the state before its first case and clears its mark when it
// saves; a mark left (a run that could not save) makes the next rerun take
// every case, until a run that took every case saves.
TEST(RerunStateTest, AStateThatARunFailedToUpdateIsMarked) {
    const testsupport::TempFolder folder(L"state");
    const std::wstring path = folder / L"RekenBatch.failed.txt";
    SaveRun(path, kSignature, {L"a", L"b"}, {{L"a", false}, {L"b", true}});
    // The mark's id is the text that LoadState lists under unsaved.
    const StateMark lost = batch::MarkState(path, kSignature, nullptr);  // never saved
    EXPECT_EQ(std::vector<std::wstring>{lost.id}, batch::LoadState(path).unsaved);
    EXPECT_TRUE(batch::ChooseRerun(batch::LoadState(path), kSignature, {L"a", L"b"}, {L"a", L"b"}).unsaved);

    // The sample marks in these tests end in a time in milliseconds. Two marks of one process
    // within the same millisecond could be equal, and the next save would then clear the lost mark
    // with its own.
    Sleep(2);  // another mark
    SaveRun(path, kSignature, {L"a", L"b"}, {{L"a", true}});
    EXPECT_EQ(std::vector<std::wstring>{lost.id}, batch::LoadState(path).unsaved) << "a filtered run leaves it";
    // Both found cases have a verdict now, so no entry depends on the update that was lost and the
    // old mark can go.
    SaveRun(path, kSignature, {L"a", L"b"}, {{L"a", true}, {L"b", true}});
    EXPECT_TRUE(batch::LoadState(path).unsaved.empty()) << "a run of every case clears it";
    EXPECT_EQ("a+ b+ ", Entries(batch::LoadState(path)));

    // A run whose engine could not be created takes its mark away again.
    const StateMark none = batch::MarkState(path, kSignature, nullptr);
    // Removes the mark without touching the verdicts, so a run that never got to a case leaves the
    // file's entries as they were.
    batch::UnmarkState(path, none, nullptr);
    EXPECT_TRUE(batch::LoadState(path).unsaved.empty());
    EXPECT_EQ("a+ b+ ", Entries(batch::LoadState(path)));
}

// Shards that share a folder may end at once: a run waits while another
// holds the lock, says so naming the lock, and then merges into what that
// one wrote.
TEST(RerunStateTest, ARunWaitsForTheLock) {
    const testsupport::TempFolder folder(L"state");
    const std::wstring path = folder / L"RekenBatch.failed.txt";
    SaveRun(path, kSignature, {L"a", L"b"}, {{L"a", false}});
    // Marked before the test takes the lock, since marking works under that same lock.
    const StateMark mark = batch::MarkState(path, kSignature, nullptr);
    // Holds the mark already, so any difference seen later can come only from the waiting save.
    const std::string before = testsupport::ReadBytes(path);

    // Plays the other run. No sharing keeps the save from opening the lock file, and delete on
    // close makes closing the handle release the lock and remove the file in one step.
    platform::UniqueFileHandle lock(CreateFileW((path + L".lock").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    ASSERT_TRUE(lock) << GetLastError();
    // An exception that leaves a thread's function ends the whole process, so it is carried back
    // and checked after the join.
    std::exception_ptr failure;
    std::wstring said;
    HANDLE waiting = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The thread uses this test's locals by reference and must be joined before they go. Until the
    // join the checks are EXPECT, not ASSERT: returning early would destroy a joinable thread and
    // end the process.
    std::thread other([&] {
        try {
            batch::SaveState(path, kSignature, {L"a", L"b"}, {{L"b", true}}, mark, [&](const std::wstring& lockPath) {
                // Stored before the event is set, and read by the test only after the join, so the
                // two threads do not touch it at once.
                said = lockPath;
                SetEvent(waiting);
            });
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // The ten seconds are a limit, not a delay: the wait ends as soon as the callback runs.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waiting, 10000)) << "no word of the wait";
    // Read while the lock is still held; after the reset the save may write at any moment.
    const std::string whileLocked = testsupport::ReadBytes(path);
    lock.Reset();
    other.join();
    CloseHandle(waiting);
    EXPECT_EQ(path + L".lock", said);
    EXPECT_EQ(before, whileLocked) << "written while another run held the lock";
    ASSERT_FALSE(failure) << "the run did not wait for the lock";
    // a's failure comes from the file and b's pass from the run that waited, so it merged and did
    // not overwrite.
    EXPECT_EQ("a- b+ ", Entries(batch::LoadState(path)));
    EXPECT_TRUE(batch::LoadState(path).unsaved.empty());
    EXPECT_EQ(std::vector<std::wstring>{L"RekenBatch.failed.txt"}, folder.Files());
}

}  // namespace
