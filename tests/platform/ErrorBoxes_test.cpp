// The boxes of our class library, real and driven from a second thread:
// the standard error box, the application's default error display and the
// box of a program's last word.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/window/Application.h"
#include "platform/window/AppTitle.h"
#include "platform/window/DefaultErrorDisplay.h"
#include "platform/window/ErrorBox.h"
#include "platform/window/Form.h"
#include "tests/support/UiDriver.h"

namespace {

using testsupport::DriveMessageBoxes;
using testsupport::MessageBoxView;

// Gives each test an application with a visible main form, so that a box has a window to disable.
// `formRef` receives the pointer from CreateForm and `form` the address of the returned reference;
// both mean the same form, which the application holds.
class ErrorBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<platform::TApplication>();
        form = &app->CreateForm(formRef, platform::FormArgs{L"Hoofdvenster", 696, 480});
        form->Show(SW_SHOWNORMAL);
        SetForegroundWindow(form->Handle());
        // Handles the messages that showing and activating the form left in the queue, so that a
        // test starts with a settled window.
        app->ProcessMessages();
    }
    // Ends the application and its form before the next test makes its own; `form` and `formRef`
    // must not be used after this.
    void TearDown() override { app.reset(); }

    std::unique_ptr<platform::TApplication> app;
    platform::TForm* formRef = nullptr;
    platform::TForm* form = nullptr;
};

TEST_F(ErrorBoxesTest, ErrorBoxShowsTheMessageUnchanged) {
    bool formEnabled = true;
    testsupport::MessageBoxWatcher watcher;
    // ShowErrorBox does not return while the box is up, so the form's state during that time can
    // only be caught in this callback. `formEnabled` starts as true, so a callback that never ran
    // fails the test as well.
    watcher.OnBox([&](const MessageBoxView&) { formEnabled = IsWindowEnabled(form->Handle()) != FALSE; });
    platform::ShowErrorBox(L"Fout in aanroep DLL\nRekenfout in engine.");
    const std::vector<MessageBoxView> boxes = watcher.Stop();
    ASSERT_EQ(1u, boxes.size());
    const MessageBoxView& box = boxes[0];
    EXPECT_EQ(L"Error", box.title);
    EXPECT_EQ(L"Fout in aanroep DLL\nRekenfout in engine.", box.text) << "no full stop added, line break kept";
    // LoadIconW returns a shared handle for a system icon, so comparing handles is enough to tell
    // which icon the box shows.
    EXPECT_EQ(LoadIconW(nullptr, IDI_ERROR), box.icon);
    ASSERT_EQ(1u, box.buttons.size());
    EXPECT_EQ(L"OK", box.buttons[0].caption);
    EXPECT_TRUE(box.buttons[0].isDefault);
    EXPECT_FALSE(formEnabled) << "modal to the program";
    EXPECT_TRUE(IsWindowEnabled(form->Handle())) << "enabled again afterwards";
    // Centred on the screen.
    const int cx = (box.rect.left + box.rect.right) / 2, cy = (box.rect.top + box.rect.bottom) / 2;
    // The tolerance of 1 takes up integer halving. A box 301 wide on a screen of 1920 starts at
    // 809 and ends at 1110, so its middle comes out as 959 against 960.
    EXPECT_NEAR(GetSystemMetrics(SM_CXSCREEN) / 2, cx, 1);
    EXPECT_NEAR(GetSystemMetrics(SM_CYSCREEN) / 2, cy, 1);
}

TEST_F(ErrorBoxesTest, ErrorBoxIsCentredOnTheScreenNotOnItsOwner) {
    // Puts the form in the upper left corner. A box centred on a form of about 696 by 480 there
    // would have its middle near 348, 240, away from the middle of the screen, so the two ways of
    // centring can be told apart.
    SetWindowPos(form->Handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const std::vector<MessageBoxView> boxes = DriveMessageBoxes([] { platform::ShowErrorBox(L"x"); });
    ASSERT_EQ(1u, boxes.size());
    const RECT& r = boxes[0].rect;
    EXPECT_NEAR(GetSystemMetrics(SM_CXSCREEN) / 2, (r.left + r.right) / 2, 1);
    EXPECT_NEAR(GetSystemMetrics(SM_CYSCREEN) / 2, (r.top + r.bottom) / 2, 1);
}

TEST_F(ErrorBoxesTest, EscapeAndEnterBothCloseTheErrorBox) {
    // The first round closes the box with Escape, the second with Enter. Each has a watcher of its
    // own, so the count of one box holds for that key alone.
    for (bool escape : {true, false}) {
        testsupport::MessageBoxWatcher watcher;
        // The answer replaces the watcher's usual way of closing the box. `escape` is captured by
        // value, so the callback does not depend on the loop variable.
        watcher.AnswerWith([escape](const MessageBoxView& view) {
            if (escape)
                testsupport::PressEscape(view.hwnd);
            else
                testsupport::PressEnter(view.hwnd);
        });
        platform::ShowErrorBox(L"Sleutel");  // returns only when the box is closed
        EXPECT_EQ(1u, watcher.Stop().size());
    }
}

// The window programs' last word before the fault guard ends them.
TEST_F(ErrorBoxesTest, FatalErrorBoxHasNoOwnerAndHoldsTheWholeProgram) {
    bool formEnabled = true;
    testsupport::MessageBoxWatcher watcher;
    // Samples the form while the box is up. With no owner to disable, a message box leaves the
    // program's windows enabled unless it is asked to be modal to them, so this shows that the box
    // holds the form by itself.
    watcher.OnBox([&](const MessageBoxView&) { formEnabled = IsWindowEnabled(form->Handle()) != FALSE; });
    platform::ShowFatalErrorBox(L"Stack overflow at address 00401000.\nThe program ends now.");
    const std::vector<MessageBoxView> boxes = watcher.Stop();
    ASSERT_EQ(1u, boxes.size());
    const MessageBoxView& box = boxes[0];
    EXPECT_EQ(L"Error", box.title);
    EXPECT_EQ(L"Stack overflow at address 00401000.\nThe program ends now.", box.text);
    EXPECT_EQ(LoadIconW(nullptr, IDI_HAND), box.icon);
    ASSERT_EQ(1u, box.buttons.size());
    EXPECT_EQ(L"OK", box.buttons[0].caption);
    // The box does not lean on any window of the program, which may be in a bad state when the
    // last word is shown.
    EXPECT_EQ(nullptr, box.owner);
    EXPECT_FALSE(formEnabled) << "modal to the program";
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST_F(ErrorBoxesTest, DefaultDisplayAddsAFullStopAndUsesTheTitle) {
    bool formEnabled = true;
    testsupport::MessageBoxWatcher watcher;
    watcher.OnBox([&](const MessageBoxView&) { formEnabled = IsWindowEnabled(form->Handle()) != FALSE; });
    // The message has no full stop at its end, so the box text below shows the one that the
    // display adds. ShowErrorBox, by contrast, leaves its text as it is.
    app->ShowException(platform::Exception(L"Kan QelReken.dll niet laden"));
    const std::vector<MessageBoxView> boxes = watcher.Stop();
    ASSERT_EQ(1u, boxes.size());
    const MessageBoxView& box = boxes[0];
    EXPECT_EQ(L"Kan QelReken.dll niet laden.", box.text);
    EXPECT_EQ(app->Title(), box.title);
    // The same title worked out from the program's file name, so the check does not rest on
    // Title() alone.
    EXPECT_EQ(platform::TitleFromFileName(platform::ProgramFileName()), box.title);
    EXPECT_EQ(LoadIconW(nullptr, IDI_HAND), box.icon);
    ASSERT_EQ(1u, box.buttons.size());
    EXPECT_EQ(L"OK", box.buttons[0].caption);
    // The owner is the application's hidden window, not the form. Owning the box therefore does
    // not explain why the form is disabled; the display has to see to that too.
    EXPECT_EQ(app->Handle(), box.owner);
    EXPECT_FALSE(formEnabled);
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST_F(ErrorBoxesTest, ExceptionInAHandlerGoesToTheDefaultDisplayAndTheProgramGoesOn) {
    platform::TButton& button = form->AddButton(platform::ControlArgs{L"Knop", 10, 10, 80, 25, L"Knop", 0});
    button.OnClick = [](platform::TObject*) { throw platform::EInvalidCast(); };
    // BM_CLICK is sent, so the handler runs and throws inside this call. The exception has to be
    // caught and shown before SendMessageW returns, as it may not pass through the system's window
    // code.
    const std::vector<MessageBoxView> boxes = DriveMessageBoxes([&] { SendMessageW(button.Handle(), BM_CLICK, 0, 0); });
    ASSERT_EQ(1u, boxes.size());
    // The message ends in a full stop already, and no second one is added.
    EXPECT_EQ(L"Invalid class typecast.", boxes[0].text);
    EXPECT_TRUE(IsWindow(form->Handle()));
}

TEST_F(ErrorBoxesTest, NarrowExceptionTextIsWidenedFromTheAnsiCodePage) {
    // A byte above 0x7F in what() is a character of the ANSI code page, not a
    // negative number to be sign-extended into UTF-16.
    const char narrow[] = "Fout \xE9\xE9n";
    wchar_t wide[32] = {};
    // The length -1 makes the conversion include the terminating zero, so `wide` is a complete
    // string. The expected text comes from the same ANSI code page as the machine's, whatever that
    // page makes of the byte 0xE9.
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, 32), 0);
    platform::TButton& button = form->AddButton(platform::ControlArgs{L"Knop", 10, 10, 80, 25, L"Knop", 0});
    button.OnClick = [&](platform::TObject*) { throw std::runtime_error(narrow); };
    const std::vector<MessageBoxView> boxes = DriveMessageBoxes([&] { SendMessageW(button.Handle(), BM_CLICK, 0, 0); });
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(std::wstring(wide) + L".", boxes[0].text);
    // As a signed char 0xE9 is -23, and widening that directly to 16 bits gives 0xFFE9. Finding
    // that character would mean the code page was bypassed.
    EXPECT_EQ(std::wstring::npos, boxes[0].text.find(L'\xFFE9'));
}

TEST_F(ErrorBoxesTest, ExceptionInOnCreateIsShownAndTheFormIsCompleted) {
    // The handler is set in the constructor, so it is in place by the time CreateForm raises
    // OnCreate.
    struct Failing : platform::TForm {
        Failing() : platform::TForm(platform::FormArgs{L"Tweede", 300, 200}) {
            OnCreate = [](platform::TObject*) { throw platform::Exception(L"Mislukt"); };
        }
    };
    Failing* second = nullptr;
    const std::vector<MessageBoxView> boxes = DriveMessageBoxes([&] { app->CreateForm(second); });
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Mislukt.", boxes[0].text);
    // The throw does not undo the creation: the caller's pointer is filled and the window exists,
    // as if OnCreate had returned normally.
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(IsWindow(second->Handle()));
    EXPECT_EQ(form, app->MainForm()) << "the first form stays the main form";
}

// The last character decides: a full stop is added only if it is greater than '.', which is 0x2E.
// '3' (0x33) gets one, '!' (0x21) does not, and '.' itself is equal and gets none. Empty text has
// no last character and stays empty.
TEST(DefaultErrorText, FullStopOnlyAfterACharacterThatSortsAfterIt) {
    EXPECT_EQ(L"Kan Versienummer niet uitlezen.", platform::DefaultErrorText(L"Kan Versienummer niet uitlezen"));
    EXPECT_EQ(L"", platform::DefaultErrorText(L""));
    EXPECT_EQ(L"Klaar.", platform::DefaultErrorText(L"Klaar."));
    EXPECT_EQ(L"Wat!", platform::DefaultErrorText(L"Wat!"));  // '!' sorts before '.'
    EXPECT_EQ(L"a-", platform::DefaultErrorText(L"a-"));      // '-' sorts before '.'
    EXPECT_EQ(L"a ", platform::DefaultErrorText(L"a "));
    EXPECT_EQ(L"a/.", platform::DefaultErrorText(L"a/"));  // '/' sorts after '.'
    EXPECT_EQ(L"code 3.", platform::DefaultErrorText(L"code 3"));
    // '?' (0x3F) lies above '.', so a question gets a full stop after its mark.
    EXPECT_EQ(L"Fout?.", platform::DefaultErrorText(L"Fout?"));
    EXPECT_EQ(L"regel\n", platform::DefaultErrorText(L"regel\n")) << "a line feed sorts before '.'";
}

}  // namespace
