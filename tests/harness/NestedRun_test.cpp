// An engine that lets messages through while it computes (a box or progress
// window of its own) must not let the window start anything inside the run:
// clicks on the buttons do nothing, and closing waits until the run is over.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "harness/run/RunPaths.h"
#include "platform/window/Application.h"
#include "platform/base/FormatSettings.h"
#include "platform/xml/XmlDocument.h"
#include "tests/harness/FormFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Separator.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"
#include "tests/support/UiDriver.h"

namespace {

using formtest::AppScope;
using testsupport::Utf8;

class NestedRunTest : public ::testing::TestWithParam<const harness::Identity*> {
protected:
    void SetUp() override {
        testsupport::RegisterTestEngines();
        form = &scope.CreateMainForm(*GetParam());
        form->Show();
    }

    // A run whose engine handles the window's waiting messages first; `queue`
    // puts them there. Boxes and dialogs that open are escaped and counted.
    std::vector<testsupport::MessageBoxView> RunWith(const std::function<void()>& queue) {
        const std::wstring input = dir.MakeFile(L"pomp.xml", "<invoer rekentest=\"pomp\"/>");
        TForm1Probe::SetInvoerPad(*form, input);
        const HWND button = form->Button2->Handle();
        return testsupport::DriveMessageBoxes(
            [&] {
                queue();
                SendMessageW(button, BM_CLICK, 0, 0);
            },
            L"");
    }

    // The deepest nesting the engine saw during the run, from its report.
    std::wstring Depth() {
        platform::XmlDocument report;
        report.LoadFromFile(harness::OutputPath(TForm1Probe::InvoerPad(*form)));
        const std::wstring text = report.Text();
        const size_t at = text.find(L"diepte=\"");
        return at == std::wstring::npos ? L"<none>" : text.substr(at + 8, text.find(L'"', at + 8) - at - 8);
    }

    AppScope scope;
    testsupport::ScopedThreadSeparator separator{L'.'};
    TForm1* form = nullptr;
    testsupport::TempFolder dir{L"genest"};
};

TEST_P(NestedRunTest, ClicksDuringTheRunDoNothing) {
    const auto boxes = RunWith([&] {
        for (platform::TButton* button : {form->Button2, form->Button1, form->Button4, form->Button5})
            if (button != nullptr) PostMessageW(button->Handle(), BM_CLICK, 0, 0);
    });
    EXPECT_TRUE(boxes.empty()) << "a dialog or box opened inside the run";
    EXPECT_EQ(Depth(), L"1");
    EXPECT_EQ(form->LblFoutcode->Caption(), L"0");
    EXPECT_EQ(form->LblUitvoer->Caption(), harness::OutputPath(TForm1Probe::InvoerPad(*form)));
    // Afterwards the buttons work again: a second run goes to the engine.
    EXPECT_TRUE(RunWith([] {}).empty());
    EXPECT_EQ(Depth(), L"1");
}

// A message-only window that, when its message comes, notes whether the
// program had been told to end by then.
class Probe {
public:
    Probe() {
        WNDCLASSW cls{};
        cls.lpfnWndProc = &Probe::Proc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"NestedRunProbe";
        RegisterClassW(&cls);
        hwnd_ =
            CreateWindowExW(0, cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr);
    }
    ~Probe() { DestroyWindow(hwnd_); }
    void Post() const { PostMessageW(hwnd_, WM_APP, 0, 0); }
    static int seen;          // how often the message came
    static bool endedBefore;  // the program was told to end before it came

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_APP) return DefWindowProcW(hwnd, message, wParam, lParam);
        ++seen;
        endedBefore = platform::Application != nullptr && platform::Application->Terminated();
        return 0;
    }
    HWND hwnd_;
};
int Probe::seen = 0;
bool Probe::endedBefore = false;

TEST_P(NestedRunTest, CloseDuringTheRunWaitsForItsEnd) {
    const HWND window = form->Handle();
    const Probe probe;
    Probe::seen = 0;
    const auto boxes = RunWith([&] {
        PostMessageW(window, WM_CLOSE, 0, 0);
        probe.Post();  // handled inside the run, right after the close request
    });
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(Probe::seen, 1) << "the engine let no messages through";
    EXPECT_FALSE(Probe::endedBefore) << "the close was carried out inside the run";
    // The run completed and showed its results, then the close took effect.
    EXPECT_EQ(form->LblFoutcode->Caption(), L"0");
    EXPECT_TRUE(scope.App().Terminated());
}

TEST_P(NestedRunTest, ARunThatLetsNothingThroughClosesAsBefore) {
    EXPECT_TRUE(RunWith([] {}).empty());
    EXPECT_FALSE(scope.App().Terminated());
    form->Close();
    EXPECT_TRUE(scope.App().Terminated());
}

INSTANTIATE_TEST_SUITE_P(Variants, NestedRunTest, ::testing::ValuesIn(formtest::kVariants), formtest::VariantName);

}  // namespace
