#pragma once
// One calculation run without a window: the chosen files are loaded as XML
// texts (normalised where the program does so), the engine's compute method
// is called once, and its output document is saved beside the input. The
// window and the batch runner both run cases through here. Failures are
// platform::Exception (or derived) with the message of the failing step.
#include <windows.h>

#include <cstdint>
#include <string>

#include "engine/AutoObject.h"
#include "harness/run/RunIdentity.h"

namespace harness {

// The files of one run. An empty path means no file; a history that is not
// there is passed as an empty text.
struct RunFiles {
    std::wstring input;
    std::wstring hist1;  // programs with histories only
    std::wstring hist2;
    // Where the output goes; empty: beside the input (OutputPath).
    std::wstring output;
};

struct RunSettings {
    wchar_t decimalSeparator = L'.';
    // Handed to the engine as the first argument where the program passes a
    // window handle.
    HWND window = nullptr;
};

// What the engine call gave back.
struct EngineAnswer {
    long resultCode = 0;
    std::uint64_t elapsedMilliseconds = 0;
    std::wstring outputText;
};

// The texts a run hands the engine, each loaded and serialised by the XML
// facility and normalised where the program does so.
struct RunTexts {
    std::wstring input, hist1, hist2;
};

// One file's text; its document is released before this returns, however it returns.
std::wstring LoadRunText(const std::wstring& path, const RunIdentity& identity, wchar_t decimalSeparator);

// A history's text: empty for a chosen history that is gone.
std::wstring LoadHistoryText(const std::wstring& path, const RunIdentity& identity, wchar_t decimalSeparator);

// Calls the engine's compute method once on the texts.
EngineAnswer CallEngineOn(const RunIdentity& identity, const engine::AutoObject& engine, const RunFiles& files,
                          const RunSettings& settings, RunTexts texts);

// Loads the texts and calls the engine.
EngineAnswer CallEngine(const RunIdentity& identity, const engine::AutoObject& engine, const RunFiles& files,
                        const RunSettings& settings);

// Parses the engine's output text into a document of its own and saves it at
// `outputPath`, replacing an earlier file only once the new one is complete.
// Returns the path written; empty (and nothing written) when the text is empty.
std::wstring SaveOutput(const std::wstring& outputText, const std::wstring& outputPath);

struct RunResult {
    long resultCode = 0;
    std::uint64_t elapsedMilliseconds = 0;
    std::wstring outputPath;  // the file written; empty when the engine gave no output
};

// CallEngine, then SaveOutput to files.output (or beside the input).
RunResult Run(const RunIdentity& identity, const engine::AutoObject& engine, const RunFiles& files,
              const RunSettings& settings);

// The output path of a run: files.output, or beside the input.
std::wstring RunOutputPath(const RunFiles& files);

}  // namespace harness
