// The calculation run of the window: the run core does the work; the window
// checks the input file, shows the results and reports a failure in the box.
#include "harness/run/RunCore.h"
#include "harness/run/Elapsed.h"
#include "harness/window/Utest.h"
#include "platform/window/Application.h"
#include "platform/window/ErrorBox.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/FormatSettings.h"
#include "platform/window/WaitCursor.h"

void TForm1::Button2Click(platform::TObject* /*Sender*/) {
    // An engine with a message loop of its own lets clicks through while it
    // runs; a second run inside the first would share its engine and texts.
    if (IsBusy()) return;
    if (!platform::FileExists(InvoerPad)) return;
    const BusyScope busy(*this);
    LblReken->SetCaption(L"");

    try {
        const harness::RunFiles files{InvoerPad, Hist1Pad, Hist2Pad, std::wstring()};
        harness::RunSettings settings;
        settings.decimalSeparator = platform::DecimalSeparator();
        settings.window = platform::Application != nullptr ? platform::Application->Handle() : nullptr;

        harness::EngineAnswer answer;
        {
            const platform::WaitCursor wait;
            answer = harness::CallEngine(identity_, RekenDll, files, settings);
        }
        // The separator is read afresh: the engine may have run for a while.
        LblReken->SetCaption(harness::FormatElapsed(answer.elapsedMilliseconds, platform::DecimalSeparator()));

        const std::wstring written = harness::SaveOutput(answer.outputText, harness::RunOutputPath(files));
        if (!written.empty() && platform::FileExists(written)) LblUitvoer->SetCaption(written);
        LblFoutcode->SetCaption(std::to_wstring(answer.resultCode));
    } catch (const platform::Exception& e) {
        platform::ShowErrorBox(identity_.runErrorPrefix + e.Message());
    }
}
