// The open-file dialog component against the system's real common dialog,
// driven from a second thread.
#include "platform/window/OpenDialog.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/FileDialogDriver.h"
#include "tests/support/TempFolder.h"

using platform::TOpenDialog;
using testsupport::DriveFileDialog;
using testsupport::FileDialogView;
using testsupport::TempFolder;
using Action = testsupport::FileDialogDriver::Action;

namespace {

// The settings of the harness's XML dialog.
void SetUpXmlDialog(TOpenDialog& dialog) {
    // Description and pattern are separated by a bar; the dialog shows the description, and
    // FilterIndex counts such pairs from 1.
    dialog.Filter = L"xml-bestand|*.xml";
    dialog.FilterIndex = 1;
    // The extension is given with its full stop, yet a typed "exists" must become "exists.xml"
    // with a single one, as the no_extension case checks.
    dialog.DefaultExt = L".xml";
    dialog.Options = platform::ofHideReadOnly | platform::ofEnableSizing;
}

// What one showing of the dialog gave: the result of Execute and the state of the dialog as the
// driver saw it.
struct Pick {
    bool chosen = false;
    FileDialogView view;
};

// Execute blocks until the dialog closes, so it runs inside the driver, which carries out the
// action meanwhile. Both parts of the result are filled by the time the driver returns. `typed`
// matters for Action::Open and stays empty when cancelling.
Pick Choose(TOpenDialog& dialog, Action action, const std::wstring& typed = {}) {
    Pick pick;
    pick.view = DriveFileDialog(action, typed, [&] { pick.chosen = dialog.Execute(); });
    return pick;
}

class OpenDialogTest : public ::testing::Test {
protected:
    // Each test gets a new fixture, so no dialog starts with a file name that another test chose.
    void SetUp() override { SetUpXmlDialog(dialog); }
    TempFolder folder{L"opendialog"};
    TOpenDialog dialog;
};

TEST_F(OpenDialogTest, ShowsItsSettingsAndProposesNothingAtFirst) {
    const Pick pick = Choose(dialog, Action::Cancel);
    // An empty problem means the driver did its work. It is checked first, since the rest of the
    // view says little otherwise.
    EXPECT_EQ(L"", pick.view.problem);
    EXPECT_FALSE(pick.chosen);
    EXPECT_EQ(L"Open", pick.view.title);
    EXPECT_EQ(L"xml-bestand", pick.view.filter);
    EXPECT_FALSE(pick.view.readOnlyBox);
    EXPECT_TRUE(pick.view.sizable);
    EXPECT_EQ(L"", pick.view.fileName);
    EXPECT_EQ(L"", dialog.FileName);
}

// What a typed name becomes. Names are relative to the fixture's folder.
struct TypedCase {
    // Becomes the last part of the test's name, where GoogleTest takes only ASCII letters, digits
    // and underscores; the typed names themselves would not do.
    const char* label;
    std::wstring typed;     // appended to the folder's path with a backslash
    std::wstring expected;  // likewise
};
// GoogleTest finds this by the argument's type and prints the label for a failing case instead of
// the bytes of the structure.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.label; }

class TypedNameTest : public OpenDialogTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedNameTest, BecomesTheFullPath) {
    folder.MakeFile(L"exists.xml");
    // Polish, Greek and Japanese letters together fit in no single ANSI code page, so a conversion
    // to one anywhere on the way would damage the path.
    folder.MakeFolder(L"Zażółć Ελληνικά 日本語");
    folder.MakeFile(L"Zażółć Ελληνικά 日本語\\ŁódźΩ語.xml");

    const Pick pick = Choose(dialog, Action::Open, folder / GetParam().typed);
    EXPECT_EQ(L"", pick.view.problem);
    EXPECT_TRUE(pick.chosen);
    // The options do not ask for an existing file or folder, so missing_file and missing_folder
    // are chosen as well and come back as typed.
    EXPECT_EQ(folder / GetParam().expected, dialog.FileName);
}

INSTANTIATE_TEST_SUITE_P(Names, TypedNameTest,
                         ::testing::Values(TypedCase{"existing", L"exists.xml", L"exists.xml"},
                                           TypedCase{"missing_file", L"missing.xml", L"missing.xml"},
                                           TypedCase{"no_extension", L"exists", L"exists.xml"},
                                           TypedCase{"outside_code_page", L"Zażółć Ελληνικά 日本語\\ŁódźΩ語.xml",
                                                     L"Zażółć Ελληνικά 日本語\\ŁódźΩ語.xml"},
                                           TypedCase{"missing_folder", L"geen map\\x.xml", L"geen map\\x.xml"}),
                         [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.label); });

TEST_F(OpenDialogTest, ProposesTheLastChosenFileAndKeepsItOnCancel) {
    const std::wstring first = folder.MakeFile(L"eerste.xml");
    folder.MakeFolder(L"sub");
    const std::wstring second = folder.MakeFile(L"sub\\tweede.xml");

    ASSERT_TRUE(Choose(dialog, Action::Open, first).chosen);
    const Pick again = Choose(dialog, Action::Open, second);
    // The driver reads the view before it types, so this is the name the dialog proposed, not the
    // one just entered. The name and the folder are shown apart, though FileName holds the full
    // path.
    EXPECT_EQ(L"eerste.xml", again.view.fileName);
    EXPECT_EQ(folder.Path(), again.view.folder);
    EXPECT_EQ(second, dialog.FileName);

    const Pick cancelled = Choose(dialog, Action::Cancel);
    EXPECT_EQ(L"", cancelled.view.problem);
    EXPECT_FALSE(cancelled.chosen);
    EXPECT_EQ(L"tweede.xml", cancelled.view.fileName);
    EXPECT_EQ(folder / L"sub", cancelled.view.folder);
    EXPECT_EQ(second, dialog.FileName);

    // A second cancel shows that the first one did not wipe what the dialog proposes next.
    const Pick afterCancel = Choose(dialog, Action::Cancel);
    EXPECT_EQ(L"tweede.xml", afterCancel.view.fileName);
}

// The buffer holds 259 characters and the terminating zero.
TEST_F(OpenDialogTest, PathLongerThanTheBufferChoosesNothing) {
    const std::wstring earlier = folder.MakeFile(L"eerste.xml");
    ASSERT_TRUE(Choose(dialog, Action::Open, earlier).chosen);

    const std::wstring prefix = folder.Path() + L"\\";
    // Pads the name so that the whole path has the given length. With a prefix of 40 characters
    // and a length of 259 it takes 215 letters and 4 for ".xml". The length must be at least that
    // of the prefix plus 4, or the unsigned subtraction wraps round.
    const auto pathOfLength = [&](std::size_t length) {
        return prefix + std::wstring(length - prefix.size() - 4, L'l') + L".xml";
    };

    // MaxFileName counts the terminating zero, so one less is the longest path that still fits.
    const std::wstring longest = pathOfLength(TOpenDialog::MaxFileName - 1);
    const Pick fits = Choose(dialog, Action::Open, longest);
    EXPECT_EQ(L"", fits.view.problem);
    EXPECT_TRUE(fits.chosen);
    EXPECT_EQ(longest, dialog.FileName);

    // One character more leaves no room for the zero. Execute then answers as for a cancel, and
    // FileName keeps the earlier choice instead of a cut-off path.
    const Pick tooLong = Choose(dialog, Action::Open, pathOfLength(TOpenDialog::MaxFileName));
    EXPECT_EQ(L"", tooLong.view.problem);
    EXPECT_FALSE(tooLong.chosen);
    EXPECT_EQ(longest, dialog.FileName);
}

}  // namespace
