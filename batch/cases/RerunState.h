#pragma once
// What --rerun-failed reads: the run's identity (batch/cases/RunSignature.h:
// the engines, the folders, the judgement's settings) and each case that ran
// under it with whether it passed. A run updates the entries of the cases it
// took and keeps the others, so a filtered run or one shard forgets no
// failure of the rest. Kept in a small UTF-8 file "RekenBatch.failed.txt" in
// the --out folder, else beside the --junit file; a run with neither keeps none.
//
// The state is the truth or is not used: a run marks the state before its
// first case and clears its mark when it saves; a mark left behind (a run
// that could not save, or ended before it did) makes the next rerun take
// every selected case.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/cases/RunSignature.h"

namespace batch {

struct RerunState {
    RunSignature signature;
    std::map<std::wstring, bool> passed;  // by case name; a case not named has not run under this signature
    std::vector<std::wstring> unsaved;    // the marks of runs that began to update the state and have not saved
};

// The file's text, a line per field, mark and case, then "end".
std::wstring StateText(const RerunState& state);

// The state, or what is wrong with the text ("is empty", "is cut short ...",
// "is of another form (an older RekenBatch's)", ...), said after the file's name.
struct StateReading {
    std::optional<RerunState> state;
    std::wstring problem;
};
StateReading ParseState(const std::wstring& text);

// A run's outcome for one case.
struct CaseVerdict {
    std::wstring name;
    bool passed = false;  // false too when it did not run (an interrupted run)
};

// The state after a run: the earlier one (when it is of the same engines,
// folders and judgement; what the run did not learn, the engine's version
// text when no case ran, is taken from it) without the entries of cases that
// no longer exist (not in `found`, the names of every case of the folders),
// with the run's verdicts in place of their cases' entries. A name given
// twice passes only if every verdict does. The earlier marks stay.
RerunState MergeState(const std::optional<RerunState>& earlier, const RunSignature& signature,
                      const std::vector<std::wstring>& found, const std::vector<CaseVerdict>& verdicts);

// What a rerun takes of the selected cases.
struct RerunChoice {
    std::vector<bool> take;                    // per selected case
    std::optional<SignatureDifference> other;  // the state is of another run: every selected case
    bool unsaved = false;                      // a run's update is missing from the state: every selected case
    std::vector<std::wstring> missing;         // cases the state names to rerun that no longer exist
};

// The selected cases that did not pass, or have not run, under this
// signature (all when the state is of another engine, other folders or
// other judgement settings, or a run's update is missing). `found` names
// every case of the folders. The selection's fields (filter, accept) are not
// compared: the state is of the whole suite.
RerunChoice ChooseRerun(const RerunState& state, const RunSignature& signature, const std::vector<std::wstring>& found,
                        const std::vector<std::wstring>& selected);

// Where the state lives: in the --out folder, else beside the --junit file;
// empty when the run has neither and keeps none.
std::wstring StateFilePath(const std::wstring& outFolder, const std::wstring& junit);

// The lock beside the state (empty for none), which a run creates and deletes.
std::wstring StateLockPath(const std::wstring& statePath);

// Reads the state. Throws platform::Exception naming the file when it does
// not exist or cannot be read, and saying what is wrong with it.
RerunState LoadState(const std::wstring& path);

// Told once when a run has waited a while for the state's lock, with the lock file's path.
using LockWaiting = std::function<void(const std::wstring& lockPath)>;

// A run's mark in the state, and the marks that were there before it.
struct StateMark {
    std::wstring id;
    std::vector<std::wstring> before;
};

// Marks the state before a run's first case (a state that cannot be read is
// replaced by one of this signature without entries; where the state's
// folder does not exist, there is none to mark and the mark is empty). Throws
// platform::Exception when the state cannot be updated: its lock is held by
// another program longer than a run's save takes, or the file cannot be written.
StateMark MarkState(const std::wstring& path, const RunSignature& signature, const LockWaiting& waiting);

// Takes a run's mark away again when it ran no case. Throws as MarkState.
void UnmarkState(const std::wstring& path, const StateMark& mark, const LockWaiting& waiting);

// Merges the run's verdicts into the file and clears the run's mark (and,
// when the run took every case found, the marks that were there before it),
// under a lock against another run writing it at the same time; the file is
// replaced only once complete. Throws as MarkState.
void SaveState(const std::wstring& path, const RunSignature& signature, const std::vector<std::wstring>& found,
               const std::vector<CaseVerdict>& verdicts, const StateMark& mark, const LockWaiting& waiting);

}  // namespace batch
