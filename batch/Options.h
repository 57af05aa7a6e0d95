#pragma once
// The runner's command line.
#include <optional>
#include <string>
#include <vector>

namespace batch {

struct Options {
    bool help = false;
    bool version = false;
    std::wstring identity;              // "Qel", "Dov" or "Zep"
    std::vector<std::wstring> targets;  // folders, input files, case lists
    unsigned jobs = 0;                  // 0: one per processor
    double timeoutSeconds = 600;
    std::wstring junit;
    std::wstring html;  // the HTML report's file
    bool accept = false;
    std::wstring outFolder;
    std::optional<long> expectedCode;
    std::optional<double> tolerance;
    std::vector<std::wstring> filters;       // wildcards on the case names; none: every case
    std::vector<std::wstring> rules;         // --rules FILE: comparison rules for every case, before the folders' own
    unsigned shard = 0, shards = 0;          // --shard K/N (1-based); 0: all
    unsigned durations = 0;                  // list this many slowest cases
    std::wstring dll;                        // the engine straight from this DLL
    unsigned bits = 0;                       // --bits: the registered engine's view, 32 or 64; 0: not chosen
    bool rerunFailed = false;                // only what did not pass on this engine (batch/RerunState.h)
    std::wstring against;                    // engine B: a DLL path or "registered"; empty: one engine
    std::wstring results;                    // the run's results for a merge of shards (batch/report/ResultsFile.h)
    bool merge = false;                      // --merge: targets are the results files of a run's shards
    unsigned repeats = 1;                    // --repeat N: each case's counted engine calls
    std::optional<double> maxSlowdown;       // --max-slowdown R: B slower than R times A fails the run
    std::wstring saveTimes;                  // --save-times FILE: this engine's times per case, kept
    std::wstring baseline;                   // --baseline FILE: kept times to compare this run's with, as A
    unsigned long explore = 0;               // --explore N: inputs derived from the stored ones, instead of their run
    std::optional<unsigned long long> seed;  // --seed S: the exploration's; none: one is chosen and said
    unsigned long shrinkCalls = 500;         // --shrink-calls N: candidates tried per finding while shrinking it
};

// Throws the usage error of a speed gate whose sides have too few calls a
// case for any case to be significantly slower.
void CheckGatedRepeats(unsigned callsA, unsigned callsB);

// "registered" names the registered engine as engine B.
bool AgainstRegistered(const Options& options);

// Throws platform::Exception with the reason for a usage error.
Options ParseOptions(const std::vector<std::wstring>& args);

// The text of --help.
std::wstring UsageText();

}  // namespace batch
