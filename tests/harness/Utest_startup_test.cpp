// Start-up of the main window in this process: FormCreate empties the labels,
// binds the engine and shows its version; a failure is shown in one real
// message box (driven from a second thread) before the window shows, and the
// window opens all the same; a calculation run then goes as the engine
// binding left it.
#include <gtest/gtest.h>

#include "harness/run/RunPaths.h"
#include "platform/window/Application.h"
#include "platform/window/AppTitle.h"
#include "platform/xml/XmlDocument.h"
#include "tests/harness/FormFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"
#include "tests/support/UiDriver.h"

namespace {

using formtest::AppScope;
using harness::Identity;
using testsupport::DriveMessageBoxes;
using testsupport::MessageBoxView;
using testsupport::ScopedEnv;

// Runs the real start-up of the main window once per program variant and checks what it leaves
// behind: label texts, engine binding, message boxes and visibility. Most tests set an environment
// value or remove the engine, call Start(), then compare the returned boxes and the labels; some
// go on to RunOnce() and read the output file. The last tests build a TForm1 of their own and call
// FormCreate or AfterConstruction directly, so exceptions reach the test instead of becoming a
// box. RekenDll lives outside the form, so those tests clear it themselves once an engine is
// bound.
class StartupTest : public ::testing::TestWithParam<const Identity*> {
protected:
    void SetUp() override { testsupport::RegisterTestEngines(); }

    // Builds Form1 while a watcher answers every box; notes whether the
    // window was visible while a box was up.
    std::vector<MessageBoxView> Start(const Identity& identity) {
        // Must exist before the form is built: a start-up box is modal, so CreateMainForm would
        // not return until something answers it.
        testsupport::MessageBoxWatcher watcher;
        watcher.OnBox([this](const MessageBoxView&) {
            // Form1 may still be null, or without a handle, when a box appears; the flag then
            // keeps its value. Otherwise each box overwrites it, which is enough because
            // ExpectOneStopBox first insists on a single box.
            if (Form1 && Form1->Handle()) formVisibleDuringBox = IsWindowVisible(Form1->Handle()) != FALSE;
        });
        form = &scope.CreateMainForm(identity);
        return watcher.Stop();
    }

    // Collects the labels by type from the form's components, so a label added later is checked as
    // well. The pointers are borrowed, and Start() must have set form.
    std::vector<platform::TLabel*> Labels() const {
        std::vector<platform::TLabel*> labels;
        for (const auto& c : form->Components())
            if (auto* label = dynamic_cast<platform::TLabel*>(c.get())) labels.push_back(label);
        return labels;
    }

    void ExpectOneStopBox(const std::vector<MessageBoxView>& boxes, const std::wstring& text) {
        // Guards boxes[0]. A failed ASSERT leaves only this helper, so the calling test carries on
        // with its own checks.
        ASSERT_EQ(1u, boxes.size());
        const MessageBoxView& box = boxes[0];
        EXPECT_EQ(text, box.text);
        EXPECT_EQ(scope.App().Title(), box.title);
        EXPECT_EQ(platform::TitleFromFileName(platform::ProgramFileName()), box.title);
        // System icons loaded with a null instance are shared, so comparing handles is enough to
        // identify the stop icon.
        EXPECT_EQ(LoadIconW(nullptr, IDI_HAND), box.icon);
        ASSERT_EQ(1u, box.buttons.size());
        EXPECT_EQ(L"OK", box.buttons[0].caption);
        EXPECT_EQ(scope.App().Handle(), box.owner) << "owned by the application window";
        EXPECT_FALSE(formVisibleDuringBox) << "the box comes before the window shows";
    }

    // Runs the window's calculation on an input that the echo engine answers;
    // gives the boxes of the run.
    std::vector<MessageBoxView> RunOnce() {
        input = dir.MakeFile(L"in.xml", "<invoer rekentest=\"echo\">1.5</invoer>");
        TForm1Probe::SetInvoerPad(*form, input);
        form->Show(SW_SHOWNORMAL);
        const HWND button = form->Button2->Handle();
        // SendMessageW returns only after the click handler has finished, so the whole
        // calculation, with its boxes, falls inside the driven call.
        return DriveMessageBoxes([button] { SendMessageW(button, BM_CLICK, 0, 0); });
    }
    std::wstring OutputText() const {
        platform::XmlDocument output;
        output.LoadFromFile(harness::OutputPath(input));
        return output.Text();
    }
    // Compares addresses, not contents: a copied Identity would not count as this variant.
    bool Qel() const { return GetParam() == &harness::kTestQelReken; }

    AppScope scope;
    // Borrowed from scope; null until Start(), and it stays null in tests that build a standalone
    // form.
    TForm1* form = nullptr;
    bool formVisibleDuringBox = false;
    testsupport::TempFolder dir{L"startup"};
    std::wstring input;
};

TEST_P(StartupTest, WorkingEngineShowsItsVersionWithoutABox) {
    // Set before Start() because the version is asked for during start-up; with no override the
    // test engine answers "RekenTest 1.0".
    ScopedEnv version(L"REKENTEST_VERSIE", nullptr);
    const std::vector<MessageBoxView> boxes = Start(*GetParam());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(RekenDll.Empty());
    EXPECT_EQ(L"RekenTest 1.0", form->LblVersie->Caption());
    for (platform::TLabel* label : Labels()) {
        if (label != form->LblVersie) {
            EXPECT_EQ(L"", label->Caption());
        }
    }
    EXPECT_FALSE(form->Visible()) << "the run loop shows it";
}

TEST_P(StartupTest, VersionTextIsShownAsTheEngineGivesIt) {
    ScopedEnv version(L"REKENTEST_VERSIE", L"7.4.2 (build 1234)");
    EXPECT_TRUE(Start(*GetParam()).empty());
    EXPECT_EQ(L"7.4.2 (build 1234)", form->LblVersie->Caption());
}

// An empty version is a valid answer, not a failure: no box appears and the engine stays bound.
TEST_P(StartupTest, EmptyVersionLeavesTheLabelEmptyWithoutABox) {
    ScopedEnv version(L"REKENTEST_VERSIE", L"leeg");
    EXPECT_TRUE(Start(*GetParam()).empty());
    EXPECT_EQ(L"", form->LblVersie->Caption());
    EXPECT_FALSE(RekenDll.Empty());
}

TEST_P(StartupTest, FailingVersionQueryGivesOneBoxAndKeepsTheEngine) {
    ScopedEnv version(L"REKENTEST_VERSIE", L"fout");
    const std::vector<MessageBoxView> boxes = Start(*GetParam());
    ExpectOneStopBox(boxes, L"Kan Versienummer niet uitlezen.");
    EXPECT_EQ(L"", form->LblVersie->Caption());
    // The engine is bound before its version is asked for, so a failed query does not undo the
    // binding.
    EXPECT_FALSE(RekenDll.Empty());
    for (platform::TLabel* label : Labels()) EXPECT_EQ(L"", label->Caption()) << label->Name().c_str();

    // A calculation run still reaches the engine.
    EXPECT_TRUE(RunOnce().empty());
    EXPECT_EQ(L"0", form->LblFoutcode->Caption());
    EXPECT_EQ(harness::OutputPath(input), form->LblUitvoer->Caption());
    // Looks for the variant's own method name in the output, which shows that the call went to the
    // method this variant is meant to use.
    EXPECT_NE(std::wstring::npos, OutputText().find(std::wstring(L"methode=\"") + GetParam()->computeMethod + L"\""));
}

TEST_P(StartupTest, VersionThatIsNoTextGivesTheSameBox) {
    ScopedEnv version(L"REKENTEST_VERSIE", L"null");
    ExpectOneStopBox(Start(*GetParam()), L"Kan Versienummer niet uitlezen.");
    EXPECT_EQ(L"", form->LblVersie->Caption());
    EXPECT_FALSE(RekenDll.Empty());
}

TEST_P(StartupTest, NoEngineGivesOneBoxWithTheProgramsMessage) {
    // Stays in force to the end of the test, so the later calculation run finds no engine either.
    testsupport::NoEngineScope noEngine;
    const std::vector<MessageBoxView> boxes = Start(*GetParam());
    // The box text is the exception message plus a full stop; FormCreate itself raises loadFailure
    // without one.
    ExpectOneStopBox(boxes, std::wstring(GetParam()->loadFailure) + L".");
    EXPECT_TRUE(RekenDll.Empty());
    for (platform::TLabel* label : Labels()) EXPECT_EQ(L"", label->Caption()) << label->Name().c_str();
    // The window is whole and opens all the same.
    form->Show(SW_SHOWNORMAL);
    EXPECT_TRUE(form->Visible());

    // A calculation run fails at the engine call, in the run's own box.
    const std::vector<MessageBoxView> runBoxes = RunOnce();
    ASSERT_EQ(1u, runBoxes.size());
    EXPECT_EQ(L"Error", runBoxes[0].title);
    const std::wstring message = L"Invalid variant operation";
    // One variant puts a line of its own before the error text; the others show the bare message.
    EXPECT_EQ(Qel() ? L"Fout in aanroep DLL\n" + message : message, runBoxes[0].text);
    for (platform::TLabel* label : Labels()) EXPECT_EQ(L"", label->Caption()) << label->Name().c_str();
    // The failed run must not leave an output file behind.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(harness::OutputPath(input).c_str()));
}

TEST_P(StartupTest, UnregisteredProgIdGivesTheSameBox) {
    // Works on a copy because the parameter is shared by all tests; only the ProgID differs, so
    // the expected message is still the variant's own.
    Identity unknown = *GetParam();
    unknown.progId = L"RekenTest.BestaatNiet";
    const std::vector<MessageBoxView> boxes = Start(unknown);
    ExpectOneStopBox(boxes, std::wstring(GetParam()->loadFailure) + L".");
    EXPECT_TRUE(RekenDll.Empty());
    EXPECT_EQ(L"", form->LblVersie->Caption());
}

TEST_P(StartupTest, LabelsAreEmptiedEvenWhenTheyHeldText) {
    // The labels start empty in the resource; FormCreate empties them again.
    ScopedEnv version(L"REKENTEST_VERSIE", L"leeg");
    TForm1 standalone(*GetParam());
    for (const auto& c : standalone.Components())
        if (auto* label = dynamic_cast<platform::TLabel*>(c.get())) label->SetCaption(L"oud");
    standalone.FormCreate(&standalone);
    for (const auto& c : standalone.Components()) {
        if (auto* label = dynamic_cast<platform::TLabel*>(c.get())) {
            EXPECT_EQ(L"", label->Caption());
        }
    }
    RekenDll.Clear();
}

TEST_P(StartupTest, FormCreateRaisesThePlatformExceptionWithTheMessage) {
    testsupport::NoEngineScope noEngine;
    TForm1 standalone(*GetParam());
    try {
        standalone.FormCreate(&standalone);
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(GetParam()->loadFailure, e.Message());
        // The failure it replaces stays reachable for logs, HRESULT and all.
        ASSERT_TRUE(e.Cause());
        // The cause is held as an exception pointer; rethrowing it is the way to get at its type
        // and error code.
        try {
            std::rethrow_exception(e.Cause());
        } catch (const platform::EOleSysError& cause) {
            EXPECT_TRUE(testsupport::IsClassNotRegistered(cause.ErrorCode())) << std::hex << cause.ErrorCode();
        } catch (...) {
            ADD_FAILURE() << "the cause is no COM failure";
        }
        EXPECT_NE(std::wstring::npos, platform::DescribeWithCauses(e).find(L"\ncaused by: "));
    }
    EXPECT_TRUE(RekenDll.Empty());
}

TEST_P(StartupTest, FailingVersionQueryKeepsTheEnginesOwnErrorAsTheCause) {
    ScopedEnv version(L"REKENTEST_VERSIE", L"fout");
    TForm1 standalone(*GetParam());
    try {
        standalone.FormCreate(&standalone);
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(L"Kan Versienummer niet uitlezen", e.Message());
        // The description puts each cause on a new line after the message: the outer text is the
        // program's, the inner one the engine's.
        EXPECT_EQ(L"Kan Versienummer niet uitlezen\ncaused by: Versie niet beschikbaar",
                  platform::DescribeWithCauses(e));
    }
    RekenDll.Clear();
}

TEST_P(StartupTest, FormCreateRunsOnceAfterTheWindowIsBuilt) {
    ScopedEnv version(L"REKENTEST_VERSIE", nullptr);
    TForm1 standalone(*GetParam());
    // Built but not yet created: the engine is not bound.
    EXPECT_TRUE(RekenDll.Empty());
    EXPECT_FALSE(IsWindowVisible(standalone.Handle()));
    standalone.AfterConstruction();
    EXPECT_FALSE(RekenDll.Empty());
    EXPECT_EQ(L"RekenTest 1.0", standalone.LblVersie->Caption());
    // A marker text: a second FormCreate would replace "x" with "RekenTest 1.0" again.
    standalone.LblVersie->SetCaption(L"x");
    standalone.AfterConstruction();
    EXPECT_EQ(L"x", standalone.LblVersie->Caption()) << "only once";
    RekenDll.Clear();
}

// The parameters are pointers to the variants themselves, which the address comparison in Qel()
// relies on.
INSTANTIATE_TEST_SUITE_P(Variants, StartupTest, ::testing::ValuesIn(formtest::kVariants), formtest::VariantName);

}  // namespace
