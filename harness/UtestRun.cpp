// The calculation run: the chosen files go to the engine as XML texts, and the
// engine's output is written beside the input file.
#include <memory>
#include <vector>

#include "harness/Elapsed.h"
#include "harness/Normalise.h"
#include "harness/RunPaths.h"
#include "harness/Utest.h"
#include "platform/Application.h"
#include "platform/ErrorBox.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/FormatSettings.h"
#include "platform/WaitCursor.h"
#include "platform/XmlDocument.h"

namespace {

using Documents = std::vector<std::unique_ptr<platform::XmlDocument>>;

// Loads a file into a new document of the run and gives its text, with the
// decimal marks rewritten where the program does so.
std::wstring LoadText(Documents& documents, const std::wstring& path, bool normalise) {
    documents.push_back(std::make_unique<platform::XmlDocument>());
    documents.back()->LoadFromFile(path);
    std::wstring text = documents.back()->Text();
    if (normalise) harness::Normalise(text);
    return text;
}

// The program with histories says in the box where the error came from.
std::wstring RunErrorText(const harness::Identity& identity, const std::wstring& message) {
    if (&identity == &harness::kTestQelReken) return L"Fout in aanroep DLL\n" + message;
    return message;
}

long ApplicationHandle() {
    const HWND window = platform::Application != nullptr ? platform::Application->Handle() : nullptr;
    // Window handles are 32-bit values, also in a 64-bit process.
    return static_cast<long>(reinterpret_cast<LONG_PTR>(window));
}

}  // namespace

void TForm1::Button2Click(platform::TObject* /*Sender*/) {
    if (!platform::FileExists(InvoerPad)) return;
    LblReken->SetCaption(L"");

    // Every document of the run goes when this handler ends, however it ends.
    Documents documents;
    try {
        std::wstring invoer = LoadText(documents, InvoerPad, identity_.normalises);
        std::wstring hist1, hist2;
        if (identity_.hasHistories) {
            // A history file that is gone is passed as an empty text, without a word.
            if (platform::FileExists(Hist1Pad)) hist1 = LoadText(documents, Hist1Pad, identity_.normalises);
            if (platform::FileExists(Hist2Pad)) hist2 = LoadText(documents, Hist2Pad, identity_.normalises);
        }
        const std::wstring outputPath = harness::OutputPath(InvoerPad);
        std::wstring uitvoer;

        long result = 0;
        std::uint64_t elapsed = 0;
        {
            platform::WaitCursor wait;
            const harness::Stopwatch stopwatch;
            long a = 0;
            std::vector<engine::DispArg> args;
            if (identity_.firstArgument == harness::FirstArgument::IntegerByRef)
                args.push_back(engine::DispArg::IntRef(a));
            else
                args.push_back(engine::DispArg::Int(ApplicationHandle()));
            args.push_back(engine::DispArg::Str(harness::FolderArgument(InvoerPad)));
            args.push_back(engine::DispArg::StrRef(invoer));
            if (identity_.hasHistories) {
                args.push_back(engine::DispArg::StrRef(hist1));
                args.push_back(engine::DispArg::StrRef(hist2));
            }
            args.push_back(engine::DispArg::StrRef(uitvoer));
            result = engine::VariantToInt(RekenDll.Call(identity_.computeMethod, DISPATCH_METHOD, args));
            elapsed = stopwatch.ElapsedMilliseconds();
        }
        LblReken->SetCaption(harness::FormatElapsed(elapsed, platform::DecimalSeparator()));

        if (!uitvoer.empty()) {
            platform::XmlDocument& last = *documents.back();
            last.LoadFromText(uitvoer);
            last.SaveToFile(outputPath);
            if (platform::FileExists(outputPath)) LblUitvoer->SetCaption(outputPath);
        }
        LblFoutcode->SetCaption(std::to_wstring(result));
    } catch (const platform::Exception& e) {
        platform::ShowErrorBox(RunErrorText(identity_, e.Message()));
    }
}
