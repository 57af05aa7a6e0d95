#pragma once
// What --rerun-failed reads: for the engine (with --against, both engines)
// and the folders of the runs, each case that ran and whether it passed.
// A run updates the entries of the cases it took and keeps the others, so a
// filtered run or one shard forgets no failure of the rest. Kept in a small
// UTF-8 file "RekenBatch.failed.txt" in the --out folder, else beside the
// --junit file; a run with neither keeps none.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"

namespace batch {

// Whose results a state holds.
struct StateOwner {
    std::wstring engine;  // the identity, and how the engine (engine A) was made: DLL or registered server, its version
    std::wstring against;  // the same of engine B; empty: one engine
    std::wstring folders;  // the run's arguments as full paths, sorted
};

bool SameOwnerEngines(const StateOwner& a, const StateOwner& b);

struct RerunState {
    StateOwner owner;
    std::map<std::wstring, bool> passed;  // by case name; a case not named has not run on these engines
};

// The file's text, a line per case.
std::wstring StateText(const RerunState& state);

// Empty when the text is not of this form (an older RekenBatch's file).
std::optional<RerunState> ParseState(const std::wstring& text);

// A run's outcome for one case.
struct CaseVerdict {
    std::wstring name;
    bool passed = false;  // false too when it did not run (an interrupted run)
};

// The state after a run: the earlier one (when it is of the same engines and
// folders) without the entries of cases that no longer exist (not in `found`,
// the names of every case of the folders), with the run's verdicts in place
// of their cases' entries. A name given twice passes only if every verdict does.
RerunState MergeState(const std::optional<RerunState>& earlier, const StateOwner& owner,
                      const std::vector<std::wstring>& found, const std::vector<CaseVerdict>& verdicts);

// What a rerun takes of the selected cases.
struct RerunChoice {
    std::vector<bool> take;             // per selected case
    bool otherEngines = false;          // the state is of other engines: every selected case
    bool otherFolders = false;          // the state is of other folders: every selected case
    std::vector<std::wstring> missing;  // cases the state names to rerun that no longer exist
};

// The selected cases that did not pass, or have not run, on these engines
// (all when the state is of others). `found` names every case of the folders.
RerunChoice ChooseRerun(const RerunState& state, const StateOwner& owner, const std::vector<std::wstring>& found,
                        const std::vector<std::wstring>& selected);

// An engine's part of a StateOwner, to show: "<dll> <version>" or "registered <ProgID> (<server> <version>)".
std::wstring OwnerText(const StateOwner& owner);

// Where the state lives: in the --out folder, else beside the --junit file;
// empty when the run has neither and keeps none.
std::wstring StateFilePath(const std::wstring& outFolder, const std::wstring& junit);

// Reads the state. Throws platform::Exception naming the file when it does
// not exist or is of another form.
RerunState LoadState(const std::wstring& path);

// Merges the run's verdicts into the file, under a lock against another run
// writing it at the same time, and replaces the file only once complete.
void SaveState(const std::wstring& path, const StateOwner& owner, const std::vector<std::wstring>& found,
               const std::vector<CaseVerdict>& verdicts);

}  // namespace batch
