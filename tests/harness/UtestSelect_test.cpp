// Choosing the XML files: the select buttons of the real main window open the
// real common dialog, which a second thread works (types a path, presses Open
// or Cancel); afterwards the path fields and the labels are checked. Error
// boxes that follow the dialog are real message boxes, answered by a watcher.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

#include "tests/harness/FormFixture.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"
#include "tests/support/UiDriver.h"

namespace {

using formtest::AppScope;
using harness::Identity;
using testsupport::FileDialogDriver;
using testsupport::FileDialogView;
using testsupport::MessageBoxView;
using testsupport::TempFolder;
using Action = FileDialogDriver::Action;
// Every path field and label caption of the window, by name.
using Snapshot = std::map<std::wstring, std::wstring>;

// What one pass through the dialog showed: the dialog as the driver saw it, and the boxes after
// it. The list stays empty when no watcher was started.
struct Outcome {
    FileDialogView dialog;
    std::vector<MessageBoxView> boxes;  // boxes shown after the dialog, each answered "OK"
};

class SelectTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::RegisterTestEngines(); }

    // Must come before the other helpers, which all use the form. The scope keeps the window; the
    // fixture has only a pointer to it.
    TForm1& Open(const Identity& identity) {
        form = &scope.CreateMainForm(identity);
        form->Show();
        return *form;
    }

    // Gives null when the name is unknown or belongs to a component that is not a button.
    platform::TButton* Button(const std::wstring& name) const {
        return dynamic_cast<platform::TButton*>(form->FindComponent(name));
    }
    // The label with the input path has another name in the programs with histories, so tests for
    // all programs go through this helper.
    platform::TLabel* InputLabel() const { return form->Ident().hasHistories ? form->LblInput : form->LblInvoer; }

    // Runs `click` (which opens the dialog) while the dialog is worked; then
    // answers any box that follows.
    Outcome Run(const std::function<void()>& click, Action action, const std::wstring& typed = {}) {
        // Lives outside the block below, so that it is still there after the driver has gone. It
        // stays null if the driver never calls the callback that makes it.
        std::unique_ptr<testsupport::MessageBoxWatcher> watcher;
        Outcome outcome;
        {
            FileDialogDriver driver(action, typed,
                                    [&] { watcher = std::make_unique<testsupport::MessageBoxWatcher>(); });
            // The dialog is modal, so this call returns only when the driver's thread has closed
            // it and any box after it has been answered.
            click();
            outcome.dialog = driver.Finish();
        }
        // Stopped only after the click has returned, when no further box can come from it.
        if (watcher) outcome.boxes = watcher->Stop();
        // A difficulty the driver met is reported here, so every test that uses Run checks it
        // without further code.
        EXPECT_EQ(L"", outcome.dialog.problem);
        return outcome;
    }
    // Goes through the button's own Click, so the handler gets the button as its sender, as with a
    // real press.
    Outcome Click(const std::wstring& button, Action action, const std::wstring& typed = {}) {
        platform::TButton* b = Button(button);
        EXPECT_NE(nullptr, b) << "no " << std::string(button.begin(), button.end());
        return Run([b] { b->Click(); }, action, typed);
    }

    // Two of these compared as a whole show not only that the expected values changed, but also
    // that nothing else did.
    Snapshot State() const {
        Snapshot s{{L"InvoerPad", TForm1Probe::InvoerPad(*form)},
                   {L"Hist1Pad", TForm1Probe::Hist1Pad(*form)},
                   {L"Hist2Pad", TForm1Probe::Hist2Pad(*form)}};
        // Labels are collected by name, so the set follows the program's layout and needs no list
        // here.
        for (const auto& c : form->Components())
            if (auto* label = dynamic_cast<platform::TLabel*>(c.get())) s[label->Name()] = label->Caption();
        return s;
    }

    // As a finished run leaves them.
    void ShowResults() {
        // All three captions must be non-empty, or a later check that they were cleared would
        // prove nothing.
        form->LblUitvoer->SetCaption(folder / L"vorige_out.xml");
        form->LblFoutcode->SetCaption(L"0");
        form->LblReken->SetCaption(L"0,125");
    }

    // Declared before the scope and so destroyed after it: the folder outlives the application and
    // its window.
    TempFolder folder{L"select"};
    AppScope scope;
    TForm1* form = nullptr;
};

// One row per select button: what a pick through it writes.
struct TargetCase {
    const char* label;
    const Identity* identity;
    std::wstring button;
    std::wstring field;
    std::wstring pathLabel;
    // True for the input only. Results belong to the input they were computed from, while a new
    // history leaves them on screen.
    bool clearsResults;
};
// The test framework finds this by its name and prints the label instead of the raw bytes of the
// struct.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.label; }

class TargetTest : public SelectTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetTest, PickWritesItsFieldAndLabelAndNothingElse) {
    const TargetCase& c = GetParam();
    Open(*c.identity);
    ShowResults();
    const std::wstring path = folder.MakeFile(L"keuze.xml");
    // Click does not move the focus as a mouse press would. It is put on the button by hand, so
    // that the last check can see it come back.
    SetFocus(Button(c.button)->Handle());
    // Taken before the pick. The lines after it change just the entries the pick may touch, and
    // the comparison covers all the others.
    Snapshot expected = State();

    const Outcome outcome = Click(c.button, Action::Open, path);

    // For Qel_history1 only Hist1Pad and LblHist1 get the new path. For Qel_input, InvoerPad and
    // LblInput get it and the three result captions become empty.
    expected[c.field] = path;
    expected[c.pathLabel] = path;
    if (c.clearsResults) expected[L"LblUitvoer"] = expected[L"LblFoutcode"] = expected[L"LblReken"] = L"";
    EXPECT_EQ(expected, State());
    EXPECT_TRUE(outcome.boxes.empty());

    // The dialog as the window sets it up, modal over the window.
    EXPECT_EQ(L"Open", outcome.dialog.title);
    EXPECT_EQ(L"xml-bestand", outcome.dialog.filter);
    // A first opening proposes no file. VariantTest covers the later ones.
    EXPECT_EQ(L"", outcome.dialog.fileName);
    EXPECT_FALSE(outcome.dialog.readOnlyBox);
    EXPECT_TRUE(outcome.dialog.sizable);
    EXPECT_EQ(form->Handle(), outcome.dialog.owner);
    // A disabled owner is what makes the dialog modal over the window.
    EXPECT_FALSE(outcome.dialog.ownerEnabled);
    // Afterwards the window is usable again with the focus where it was.
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
    EXPECT_EQ(Button(c.button)->Handle(), GetFocus());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, TargetTest,
    ::testing::Values(TargetCase{"Qel_input", &harness::kTestQelReken, L"Button1", L"InvoerPad", L"LblInput", true},
                      TargetCase{"Qel_history1", &harness::kTestQelReken, L"Button4", L"Hist1Pad", L"LblHist1", false},
                      TargetCase{"Qel_history2", &harness::kTestQelReken, L"Button5", L"Hist2Pad", L"LblHist2", false},
                      TargetCase{"Dov_input", &harness::kTestDovReken, L"Button1", L"InvoerPad", L"LblInvoer", true},
                      TargetCase{"Zep_input", &harness::kTestZepReken, L"Button1", L"InvoerPad", L"LblInvoer", true}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.label); });

class VariantTest : public SelectTest, public ::testing::WithParamInterface<const Identity*> {};

TEST_P(VariantTest, CancelAfterAPickKeepsEverything) {
    Open(*GetParam());
    const std::wstring path = folder.MakeFile(L"eerste.xml");
    Click(L"Button1", Action::Open, path);
    // After the pick and not before it, because picking an input clears these captions.
    ShowResults();
    const Snapshot before = State();

    const Outcome cancelled = Click(L"Button1", Action::Cancel);
    // The proposal comes from the earlier pick, although this time the dialog is cancelled.
    EXPECT_EQ(L"eerste.xml", cancelled.dialog.fileName);
    EXPECT_EQ(before, State());
    EXPECT_TRUE(cancelled.boxes.empty());

    // The dialog still proposes the earlier pick.
    const Outcome again = Click(L"Button1", Action::Cancel);
    EXPECT_EQ(L"eerste.xml", again.dialog.fileName);
    EXPECT_EQ(folder.Path(), again.dialog.folder);
}

TEST_P(VariantTest, SameInputFileAgainStillClearsTheResults) {
    Open(*GetParam());
    const std::wstring path = folder.MakeFile(L"invoer.xml");
    Click(L"Button1", Action::Open, path);
    ShowResults();

    // The path does not change here. A handler that skipped its work for an equal path would leave
    // the results of the earlier run on screen.
    const Outcome again = Click(L"Button1", Action::Open, path);
    EXPECT_EQ(L"invoer.xml", again.dialog.fileName);
    EXPECT_EQ(path, TForm1Probe::InvoerPad(*form));
    EXPECT_EQ(path, InputLabel()->Caption());
    EXPECT_EQ(L"", form->LblUitvoer->Caption());
    EXPECT_EQ(L"", form->LblFoutcode->Caption());
    EXPECT_EQ(L"", form->LblReken->Caption());
}

INSTANTIATE_TEST_SUITE_P(Programs, VariantTest, ::testing::ValuesIn(formtest::kVariants), formtest::VariantName);

TEST_F(SelectTest, TheThreeButtonsShareTheProposedFile) {
    Open(harness::kTestQelReken);
    // Two folders, so that both the proposed name and the proposed folder show which pick they
    // come from.
    folder.MakeFolder(L"invoer");
    folder.MakeFolder(L"historie");
    const std::wstring input = folder.MakeFile(L"invoer\\run.xml");
    const std::wstring history = folder.MakeFile(L"historie\\vorig.xml");

    Click(L"Button1", Action::Open, input);
    // Button4 has picked nothing yet, but proposes the file picked through Button1: there is one
    // dialog state for the three buttons.
    const Outcome fromHistory1 = Click(L"Button4", Action::Open, history);
    EXPECT_EQ(L"run.xml", fromHistory1.dialog.fileName);
    EXPECT_EQ(folder / L"invoer", fromHistory1.dialog.folder);

    const Outcome fromHistory2 = Click(L"Button5", Action::Cancel);
    EXPECT_EQ(L"vorig.xml", fromHistory2.dialog.fileName);
    EXPECT_EQ(folder / L"historie", fromHistory2.dialog.folder);

    // Now the input button proposes the history file. The cancelled dialog in between has not
    // changed the proposal.
    const Outcome fromInput = Click(L"Button1", Action::Cancel);
    EXPECT_EQ(L"vorig.xml", fromInput.dialog.fileName);
    EXPECT_EQ(folder / L"historie", fromInput.dialog.folder);

    // Only the proposal is shared. Each path field keeps its own pick, and the second history
    // stays empty because its dialog was cancelled.
    EXPECT_EQ(input, TForm1Probe::InvoerPad(*form));
    EXPECT_EQ(history, TForm1Probe::Hist1Pad(*form));
    EXPECT_EQ(L"", TForm1Probe::Hist2Pad(*form));
}

// What a typed name becomes in the field and the label.
struct TypedCase {
    const char* label;
    const Identity* identity;
    std::wstring button;
    std::wstring field;
    std::wstring pathLabel;
    std::wstring typed;     // relative to the test's folder
    std::wstring expected;  // likewise
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.label; }

class TypedNameTest : public SelectTest, public ::testing::WithParamInterface<TypedCase> {};

// True when the text does not survive the ANSI code page (the premise of the
// cases with Polish, Greek and Japanese names).
bool LostInAnsiCodePage(const std::wstring& text) {
    // Best fit is switched off, or a letter replaced by a lookalike, such as Ł by L, would count
    // as kept. The null buffer means the text is only measured. With UTF-8 as the ANSI code page
    // the call fails and the answer stays false, which is right, since nothing is lost there.
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &usedDefault);
    return usedDefault != FALSE;
}

TEST_P(TypedNameTest, IsStoredAndShownAsTheDialogGivesIt) {
    const TypedCase& c = GetParam();
    // The label's first words select the cases that need this premise, so a new case of this kind
    // must start its label the same way.
    if (std::string(c.label).find("outside_code_page") == 0) {
        ASSERT_TRUE(LostInAnsiCodePage(c.expected)) << "code page " << GetACP();
    }
    Open(*c.identity);
    // Made for every case, so that "bestaat" without its extension can be completed to an existing
    // file, while the missing names really are missing.
    folder.MakeFile(L"bestaat.xml");
    folder.MakeFolder(L"Zażółć Ελληνικά 日本語");
    folder.MakeFile(L"Zażółć Ελληνικά 日本語\\ŁódźΩ語.xml");

    Click(c.button, Action::Open, folder / c.typed);

    const Snapshot state = State();
    // Both are compared as full paths. A name that does not exist is stored as typed, without a
    // message from the dialog.
    EXPECT_EQ(folder / c.expected, state.at(c.field));
    EXPECT_EQ(folder / c.expected, state.at(c.pathLabel));
}

INSTANTIATE_TEST_SUITE_P(Names, TypedNameTest,
                         ::testing::Values(TypedCase{"missing_file", &harness::kTestDovReken, L"Button1", L"InvoerPad",
                                                     L"LblInvoer", L"bestaat_niet.xml", L"bestaat_niet.xml"},
                                           TypedCase{"missing_folder", &harness::kTestQelReken, L"Button4", L"Hist1Pad",
                                                     L"LblHist1", L"geen map\\x.xml", L"geen map\\x.xml"},
                                           TypedCase{"without_extension", &harness::kTestZepReken, L"Button1",
                                                     L"InvoerPad", L"LblInvoer", L"bestaat", L"bestaat.xml"},
                                           TypedCase{"outside_code_page_input", &harness::kTestQelReken, L"Button1",
                                                     L"InvoerPad", L"LblInput", L"Zażółć Ελληνικά 日本語\\ŁódźΩ語.xml",
                                                     L"Zażółć Ελληνικά 日本語\\ŁódźΩ語.xml"},
                                           TypedCase{"outside_code_page_history", &harness::kTestQelReken, L"Button5",
                                                     L"Hist2Pad", L"LblHist2", L"Zażółć Ελληνικά 日本語\\ŁódźΩ語.xml",
                                                     L"Zażółć Ελληνικά 日本語\\ŁódźΩ語.xml"}),
                         [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.label); });

// Senders other than the three select buttons.
enum class Sender { Label, None, ButtonTag3 };

struct SenderCase {
    const char* label;
    const Identity* identity;
    Sender sender;
    // With both flags false, as for the button with Tag 3, the dialog runs but the pick changes
    // nothing and no box appears.
    bool invalidCast;  // the pick ends in the "Invalid class typecast" box
    bool picksInput;
};
void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.label; }

class SenderTest : public SelectTest, public ::testing::WithParamInterface<SenderCase> {};

TEST_P(SenderTest, OnlyProgramsWithHistoriesReadTheSender) {
    const SenderCase& c = GetParam();
    Open(*c.identity);
    ShowResults();
    platform::TObject* sender = nullptr;
    switch (c.sender) {
        case Sender::Label: sender = InputLabel(); break;
        case Sender::None: sender = nullptr; break;
        case Sender::ButtonTag3:
            // The last argument is the Tag. The select buttons use 0, 1 and 2, so 3 is a real
            // button that stands for none of the three fields.
            sender = &form->AddButton(platform::ControlArgs{L"Button9", 40, 400, 81, 25, L"Select XML", 3});
            break;
    }
    const std::wstring path = folder.MakeFile(L"keuze.xml");
    Snapshot expected = State();

    // The handler is called directly, because a click would always pass the button itself as the
    // sender.
    const Outcome outcome = Run([&] { form->Button1Click(sender); }, Action::Open, path);

    if (c.picksInput) {
        // The programs without histories pick the input whoever the sender is, even a label or
        // null.
        expected[L"InvoerPad"] = expected[InputLabel()->Name()] = path;
        expected[L"LblUitvoer"] = expected[L"LblFoutcode"] = expected[L"LblReken"] = L"";
    }
    // Compared before the box is looked at: when the cast fails, the chosen path must not have
    // reached a field or a label.
    EXPECT_EQ(expected, State());
    if (!c.invalidCast) {
        EXPECT_TRUE(outcome.boxes.empty());
        return;
    }
    // Stops the test here if the count is wrong, because the next line takes the first box.
    ASSERT_EQ(1u, outcome.boxes.size());
    const MessageBoxView& box = outcome.boxes[0];
    EXPECT_EQ(L"Error", box.title);
    EXPECT_EQ(L"Invalid class typecast", box.text);
    // System icons are shared, so loading the same one again gives the same handle and the handles
    // can be compared.
    EXPECT_EQ(LoadIconW(nullptr, IDI_HAND), box.icon);
    ASSERT_EQ(1u, box.buttons.size());
    EXPECT_EQ(L"OK", box.buttons[0].caption);
    // The exception must not leave the window disabled from the time of the dialog.
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

INSTANTIATE_TEST_SUITE_P(
    Senders, SenderTest,
    ::testing::Values(SenderCase{"Qel_label", &harness::kTestQelReken, Sender::Label, true, false},
                      SenderCase{"Qel_none", &harness::kTestQelReken, Sender::None, true, false},
                      SenderCase{"Qel_button_tag3", &harness::kTestQelReken, Sender::ButtonTag3, false, false},
                      SenderCase{"Dov_label", &harness::kTestDovReken, Sender::Label, false, true},
                      SenderCase{"Zep_none", &harness::kTestZepReken, Sender::None, false, true}),
    [](const ::testing::TestParamInfo<SenderCase>& info) { return std::string(info.param.label); });

}  // namespace
