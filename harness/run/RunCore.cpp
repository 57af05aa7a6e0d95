/*
 * Carries out one calculation without any window controls: files in, engine call, output file out.
 * Run calls CallEngine, which loads the texts and hands them to CallEngineOn for the timed call,
 * and then saves the engine's output. A caller that already has the texts can start at
 * CallEngineOn. Nothing is kept between runs; what varies comes in through the identity, the files
 * and the settings.
 */
#include "harness/run/RunCore.h"

#include <vector>

#include "engine/DispArg.h"
#include "harness/run/Elapsed.h"
#include "harness/run/Normalise.h"
#include "harness/run/RunPaths.h"
#include "platform/base/Files.h"
#include "platform/xml/XmlDocument.h"

namespace harness {
namespace {

// `integer` is passed on by reference, so the caller's variable must outlive the engine call. The
// window handle variant leaves it alone.
engine::DispArg FirstArg(const RunIdentity& identity, const RunSettings& settings, long& integer) {
    switch (identity.firstArgument) {
        case FirstArgument::IntegerByRef: return engine::DispArg::IntRef(integer);
        case FirstArgument::WindowHandle: break;
    }
    // Window handles are 32-bit values, also in a 64-bit process.
    return engine::DispArg::Int(static_cast<long>(reinterpret_cast<LONG_PTR>(settings.window)));
}

}  // namespace

// A file as the XML facility serialises it after parsing, with the decimal
// marks rewritten where the program does so.
std::wstring LoadRunText(const std::wstring& path, const RunIdentity& identity, wchar_t decimalSeparator) {
    platform::XmlDocument document;
    document.LoadFromFile(path);
    std::wstring text = document.Text();
    // Works on the whole serialised text, markup included: with ',' as separator "1.5" becomes
    // "1,5" wherever it stands.
    if (identity.normalises) NormaliseInPlace(text, decimalSeparator);
    return text;
}

// A chosen history that is gone is passed as an empty text, without a word.
std::wstring LoadHistoryText(const std::wstring& path, const RunIdentity& identity, wchar_t decimalSeparator) {
    // Tested before loading, so a missing history does not end the run; the main input gets no
    // such test.
    if (!platform::FileExists(path)) return std::wstring();
    return LoadRunText(path, identity, decimalSeparator);
}

// Loads the texts before the clock in CallEngineOn starts, so reading and parsing files is not
// part of the elapsed time.
EngineAnswer CallEngine(const RunIdentity& identity, const engine::AutoObject& engine, const RunFiles& files,
                        const RunSettings& settings) {
    RunTexts texts;
    texts.input = LoadRunText(files.input, identity, settings.decimalSeparator);
    if (identity.hasHistories) {
        texts.hist1 = LoadHistoryText(files.hist1, identity, settings.decimalSeparator);
        texts.hist2 = LoadHistoryText(files.hist2, identity, settings.decimalSeparator);
    }
    return CallEngineOn(identity, engine, files, settings, std::move(texts));
}

// Takes the texts by value because the engine receives them by reference; whatever it writes there
// stays in this call's own copy.
EngineAnswer CallEngineOn(const RunIdentity& identity, const engine::AutoObject& engine, const RunFiles& files,
                          const RunSettings& settings, RunTexts texts) {
    std::wstring& invoer = texts.input;
    std::wstring& hist1 = texts.hist1;
    std::wstring& hist2 = texts.hist2;
    EngineAnswer answer;
    long integer = 0;  // what the engine leaves here is not used
    // Started before the arguments are built, so the time covers that, the call and the conversion
    // of its result.
    const Stopwatch stopwatch;
    // The engine gets its arguments by position, so this order is part of its interface. The
    // referenced strings must stay alive until the call returns.
    std::vector<engine::DispArg> args{FirstArg(identity, settings, integer),
                                      engine::DispArg::Str(FolderArgument(files.input)),
                                      engine::DispArg::StrRef(invoer)};
    // The histories sit between the input and the output: six arguments with them, four without.
    if (identity.hasHistories) {
        args.push_back(engine::DispArg::StrRef(hist1));
        args.push_back(engine::DispArg::StrRef(hist2));
    }
    args.push_back(engine::DispArg::StrRef(answer.outputText));
    // A result that cannot become an integer throws here, so no answer is returned and Run saves
    // nothing.
    answer.resultCode = engine::VariantToInt(engine.Call(identity.computeMethod, DISPATCH_METHOD, args));
    answer.elapsedMilliseconds = stopwatch.ElapsedMilliseconds();
    return answer;
}

// An empty output writes no file and returns an empty path; a file already at `outputPath` is then
// left as it was. Other text is parsed first, so what is saved is the document, not the raw text.
std::wstring SaveOutput(const std::wstring& outputText, const std::wstring& outputPath) {
    if (outputText.empty()) return std::wstring();
    platform::XmlDocument output;
    output.LoadFromText(outputText);
    output.SaveToFile(outputPath);
    return outputPath;
}

// An output path chosen by the caller wins over the one derived from the input file.
std::wstring RunOutputPath(const RunFiles& files) {
    return files.output.empty() ? OutputPath(files.input) : files.output;
}

RunResult Run(const RunIdentity& identity, const engine::AutoObject& engine, const RunFiles& files,
              const RunSettings& settings) {
    const EngineAnswer answer = CallEngine(identity, engine, files, settings);
    RunResult result;
    result.resultCode = answer.resultCode;
    result.elapsedMilliseconds = answer.elapsedMilliseconds;
    // Saved whatever the result code is; an empty path in the result means that the engine gave no
    // output.
    result.outputPath = SaveOutput(answer.outputText, RunOutputPath(files));
    return result;
}

}  // namespace harness
