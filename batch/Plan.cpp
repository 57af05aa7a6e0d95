#include "batch/Plan.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <utility>

#include "RekenVersion.h"
#include "batch/RunSignatureOf.h"
#include "batch/WrittenFiles.h"
#include "batch/cases/Selection.h"
#include "batch/report/Console.h"
#include "batch/run/EngineIdentity.h"
#include "batch/run/StaleOutputs.h"
#include "batch/run/WorkerProgram.h"
#include "engine/DllEngine.h"
#include "platform/base/Exception.h"
#include "platform/base/FormatSettings.h"
#include "platform/base/TextFile.h"
#include "platform/base/Utf8.h"

namespace batch {
namespace {

int UsageError(const std::wstring& message) {
    Err().Write(L"RekenBatch: " + message + L"\nRekenBatch --help shows the usage.\n");
    return kUsage;
}

// Checks an engine DLL before anything runs; false (the reason written) when it cannot be one.
bool CheckDll(std::wstring& dll, std::wstring& version, unsigned& bits) {
    try {
        dll = FullPath(dll);
        const engine::DllFacts facts = engine::InspectDll(dll);
        version = facts.fileVersion;  // once, for the report and the rerun state
        bits = facts.bits;
        return true;
    } catch (const platform::Exception& e) {
        Err().Write(e.Message() + L"\n");
        return false;
    }
}

// The bitness of the registered engine's workers: the view asked for, else
// the one it is registered in, this RekenBatch's own where both hold it (or
// neither: the workers then say it is not registered).
unsigned RegisteredBits(const std::wstring& progId, unsigned asked) {
    if (asked != 0) {
        if (!IsRegistered(progId, asked))
            throw platform::Exception(progId + L" is not registered for " + std::to_wstring(asked) +
                                      L"-bit processes (--bits " + std::to_wstring(asked) + L")");
        return asked;
    }
    const unsigned own = OwnBitness(), other = own == 64 ? 32 : 64;
    return !IsRegistered(progId, own) && IsRegistered(progId, other) ? other : own;
}

// A key of a text: FNV-1a over its UTF-8, as hexadecimal. Tells texts apart
// that should be the same (not a guard against a forger).
std::wstring TextKey(const std::wstring& text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : platform::ToUtf8(text)) {
        h ^= c;
        h *= 1099511628211ull;
    }
    wchar_t hex[17];
    std::swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::wstring NamesKey(const std::vector<std::wstring>& names) {
    std::wstring all;
    for (const std::wstring& n : names) all += n + L"\n";
    return std::to_wstring(names.size()) + L" cases, names " + TextKey(all);
}

// A run's reports are this run's or none: those of an earlier run go before
// any case runs, so that a run that ends early leaves none to be taken for its own.
void RemoveEarlierReports(const Options& o) {
    const std::pair<const std::wstring*, const wchar_t*> reports[] = {
        {&o.results, L"--results file"}, {&o.junit, L"--junit report"}, {&o.html, L"--html report"}};
    for (const auto& [path, what] : reports) {
        if (path->empty()) continue;
        const std::wstring full = FullPath(*path);
        if (DeleteFileW(full.c_str())) continue;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            throw platform::OSError(L"The " + std::wstring(what) + L" of an earlier run cannot be removed: " + full,
                                    L"DeleteFileW", error);
    }
}

std::vector<std::wstring> NamesOf(const std::vector<Case>& cases) {
    std::vector<std::wstring> names;
    for (const Case& c : cases) names.push_back(c.name);
    return names;
}

std::vector<Case> Keep(std::vector<Case> items, const std::vector<bool>& take) {
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!take[i]) continue;
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
    return items;
}

// The cases' output folders made, and what lies at their outputs noted,
// once the cases that run are known.
std::optional<int> PrepareOutputs(Plan& plan) {
    try {
        if (!plan.options.against.empty()) {
            const std::wstring out = FullPath(plan.options.outFolder);
            plan.casesB = WithOutputsMoved(plan.cases, out + L"\\A", out + L"\\B");
        }
        MakeOutputFolders(plan.cases);
        MakeOutputFolders(plan.casesB);
        NoteEarlierRawTexts(plan.cases);
        NoteEarlierRawTexts(plan.casesB);
    } catch (const platform::Exception& e) {
        return UsageError(e.Message());
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> Prepare(const std::vector<std::wstring>& args, Plan& plan) {
    Options& options = plan.options;
    try {
        options = ParseOptions(args);
    } catch (const platform::Exception& e) {
        return UsageError(e.Message());
    }
    if (options.help) {
        Out().Write(UsageText());
        return kAllPassed;
    }
    if (options.version) {
        Out().Write(L"RekenBatch " + std::wstring(REKEN_VERSION_WTEXT) + L"\n");
        return kAllPassed;
    }
    if (options.merge) return std::nullopt;  // the shards' files say the rest
    plan.identity = harness::FindRunIdentity(options.identity.c_str());
    if (!plan.identity) return UsageError(L"Unknown engine \"" + options.identity + L"\": name Qel, Dov or Zep");

    const bool two = !options.against.empty();
    // With two engines each writes its outputs under a folder of its own: A's and B's.
    const std::wstring out = two ? FullPath(options.outFolder) : options.outFolder;
    const std::wstring outA = out + L"\\A", outB = out + L"\\B";
    try {
        std::vector<Case> found = FindCases(options.targets, plan.identity->hasHistories, two ? outA : out);
        if (found.empty()) return UsageError(L"No cases found");
        // Every case found, run or not: a filtered case's files are the user's all the same.
        CheckWrittenFiles(options, found, two ? WithOutputsMoved(found, outA, outB) : std::vector<Case>());
        RemoveEarlierReports(options);
        if (!options.dll.empty() && !CheckDll(options.dll, plan.dllVersion, plan.bits)) return kUsage;
        plan.dllB = two && !AgainstRegistered(options) ? options.against : std::wstring();
        if (!plan.dllB.empty() && !CheckDll(plan.dllB, plan.dllBVersion, plan.bitsB)) return kUsage;
        if (options.dll.empty()) plan.bits = RegisteredBits(plan.identity->progId, options.bits);
        if (two && plan.dllB.empty()) plan.bitsB = RegisteredBits(plan.identity->progId, options.bits);
        plan.worker = CheckedWorkerProgram(plan.bits);
        if (two) plan.workerB = CheckedWorkerProgram(plan.bitsB);
        plan.statePath = StateFilePath(options.outFolder, options.junit);
        if (options.rerunFailed && plan.statePath.empty())
            return UsageError(L"--rerun-failed needs the --out folder or the --junit file of the run");
        platform::LoadFormatSettings();
        plan.signature = RunSignatureOf(plan);
        plan.found = NamesOf(found);
        plan.foundKey = NamesKey(plan.found);
        if (!options.baseline.empty()) {
            const std::wstring path = FullPath(options.baseline);
            plan.baseline = ParseStoredTimes(platform::ReadUtf8File(path), path);
        }
        plan.cases = SelectCases(std::move(found), options.filters, options.shard, options.shards);
    } catch (const platform::Exception& e) {
        return UsageError(e.Message());
    }
    // A shard of a small run may hold nothing; a filter that matches nothing is a mistake.
    if (plan.cases.empty() && !options.filters.empty() && options.shards == 0)
        return UsageError(L"No case matches the filter");
    if (options.rerunFailed) {
        try {
            plan.state = LoadState(plan.statePath);
        } catch (const platform::Exception& e) {
            return UsageError(e.Message());
        }
        return std::nullopt;
    }
    return PrepareOutputs(plan);
}

std::optional<int> NarrowToRerun(Plan& plan) {
    if (plan.cases.empty()) {
        plan.nothingToRerun = true;
        Out().Write(L"Nothing to rerun: no case is selected\n");
        return kAllPassed;
    }
    const RerunChoice choice = ChooseRerun(*plan.state, plan.signature, plan.found, NamesOf(plan.cases));
    ConsoleStream& err = Err();
    if (choice.other) {
        const wchar_t* what = choice.other->group == SignatureGroup::Engine    ? L"of another engine"
                              : choice.other->group == SignatureGroup::Folders ? L"of other folders"
                                                                               : L"of other judgement settings";
        err.Write(L"RekenBatch: the rerun state is " + std::wstring(what) + L" (" + choice.other->text +
                  L"): every selected case runs\n");
    } else if (choice.unsaved) {
        err.Write(L"RekenBatch: the rerun state " + plan.statePath + L" lacks what a later run found (" +
                  plan.state->unsaved.front() + L" could not save it): every selected case runs\n");
    }
    if (!choice.missing.empty()) {
        std::wstring names;
        for (size_t i = 0; i < choice.missing.size() && i < 10; ++i) names += (i ? L", " : L"") + choice.missing[i];
        if (choice.missing.size() > 10) names += L", ...";
        err.Write(L"RekenBatch: the rerun state names " + std::to_wstring(choice.missing.size()) +
                  (choice.missing.size() == 1 ? L" case" : L" cases") + L" to rerun that no longer exist: " + names +
                  L"\n");
    }
    const size_t selected = plan.cases.size();
    plan.cases = Keep(std::move(plan.cases), choice.take);
    if (plan.cases.empty()) {
        plan.nothingToRerun = true;
        const std::wstring passed = L" in the last run (" + plan.statePath + L")";
        Out().Write(L"Nothing to rerun: " +
                    (selected == 1 ? L"the selected case passed" + passed
                                   : L"all " + std::to_wstring(selected) + L" selected cases passed" + passed) +
                    L"\n");
        return kAllPassed;
    }
    return PrepareOutputs(plan);
}

}  // namespace batch
