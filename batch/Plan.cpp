#include "batch/Plan.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <unordered_map>
#include <utility>

#include "RekenVersion.h"
#include "batch/RunSignatureOf.h"
#include "batch/WrittenFiles.h"
#include "batch/cases/Selection.h"
#include "batch/report/Console.h"
#include "batch/report/ReportText.h"
#include "batch/run/EngineIdentity.h"
#include "batch/run/StaleOutputs.h"
#include "batch/run/WorkerProgram.h"
#include "engine/DllEngine.h"
#include "platform/base/Exception.h"
#include "platform/base/FormatSettings.h"
#include "platform/base/Handles.h"
#include "platform/base/LetterCase.h"
#include "platform/base/TextFile.h"
#include "platform/base/Utf8.h"

namespace batch {
namespace {

// A command line that cannot be one: the reason and where the usage is.
int UsageError(const std::wstring& message) {
    Err().Write(L"RekenBatch: " + message + L"\nRekenBatch --help shows the usage.\n");
    return kUsage;
}

// A run refused for what it found (files, cases, engines): the command line
// itself is fine, so no pointer to the usage.
int Refused(const std::wstring& message) {
    Err().Write(L"RekenBatch: " + message + L"\n");
    return kUsage;
}

// An engine as its refusals name it: its side where there are two, and its
// DLL, or its ProgID where it is the registered one.
std::wstring EngineLabel(const Plan& plan, bool sideB) {
    const bool two = !plan.options.against.empty();
    const std::wstring& dll = sideB ? plan.dllB : plan.options.dll;
    const std::wstring what = dll.empty() ? plan.identity->progId + std::wstring(L", registered") : dll;
    return (two ? (sideB ? L"Engine B (" : L"Engine A (") : L"The engine (") + what + L")";
}

// Checks an engine DLL before anything runs; throws naming the engine when it cannot be one.
void CheckDll(const Plan& plan, bool sideB, std::wstring& dll, std::wstring& version, unsigned& bits) {
    dll = FullPath(dll);
    try {
        const engine::DllFacts facts = engine::InspectDll(dll);
        version = facts.fileVersion;  // once, for the report and the rerun state
        bits = facts.bits;
    } catch (const platform::Exception& e) {
        throw platform::Exception(EngineLabel(plan, sideB) + L": " + e.Message());
    }
}

// The program an engine's workers run; throws naming the engine when it is missing or of another release.
std::wstring CheckedWorkers(const Plan& plan, bool sideB) {
    try {
        return CheckedWorkerProgram(sideB ? plan.bitsB : plan.bits);
    } catch (const platform::Exception& e) {
        throw platform::Exception(EngineLabel(plan, sideB) + L": " + e.Message());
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

unsigned CheckedRegisteredBits(const Plan& plan, bool sideB) {
    try {
        return RegisteredBits(plan.identity->progId, plan.options.bits);
    } catch (const platform::Exception& e) {
        throw platform::Exception(EngineLabel(plan, sideB) + L": " + e.Message());
    }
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

// --baseline: times of this kind of engine, holding at least one of the cases the run takes.
void CheckBaseline(const Plan& plan) {
    const StoredTimes& base = *plan.baseline;
    const std::wstring path = FullPath(plan.options.baseline);
    if (platform::LowerCase(base.progId) != platform::LowerCase(plan.identity->progId))
        throw platform::Exception(L"The baseline " + path + L" holds the times of " + base.engine +
                                  L"; this run's engine is " + plan.identity->progId + L": no baseline for it");
    // A shard that holds no case compares nothing here; the merge of the shards judges.
    if (plan.cases.empty()) return;
    const auto kept = TimesByKey(base);
    for (const Case& c : plan.cases)
        if (kept.count(TimesKey(c.name))) return;
    std::wstring some;
    size_t listed = 0;
    for (const std::wstring& name : base.names) {
        const auto found = base.byName.find(name);
        if (found == base.byName.end() || found->second.empty()) continue;
        if (listed++ < 3) some += (some.empty() ? L": " : L", ") + name;
    }
    throw platform::Exception(L"The baseline " + path + L" holds times of none of the " +
                              Plural(plan.cases.size(), L"selected case", L"selected cases") + L" (it holds " +
                              Plural(listed, L"case", L"cases") + (listed > 3 ? some + L", ..." : some) +
                              L"): nothing could be compared");
}

// --save-times: the file can be written, and no run over the case folders
// takes it for a case, before any time is measured.
void CheckSaveTimes(const Options& o, const std::vector<Case>& cases) {
    if (o.saveTimes.empty()) return;
    const std::wstring path = FullPath(o.saveTimes);
    // The file keeps a case's times by its name: of two cases of one name (an
    // a.xml in each of two folders) it would keep one's times for both.
    std::unordered_map<std::wstring, const Case*> named;
    for (const Case& c : cases) {
        const auto [earlier, first] = named.emplace(TimesKey(c.name), &c);
        if (!first)
            throw platform::Exception(L"--save-times " + path + L": two selected cases are named " + c.name + L" (" +
                                      earlier->second->input + L" and " + c.input +
                                      L"), and the file keeps a case's times by its name: keep each folder's times "
                                      L"in a file of its own");
    }
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw platform::Exception(L"--save-times " + path + L": the folder " + folder + L" does not exist");
    const DWORD own = GetFileAttributesW(path.c_str());
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_DIRECTORY))
        throw platform::Exception(L"--save-times " + path + L" is a folder");
    const std::wstring lower = platform::LowerCase(path);
    const std::wstring extension =
        lower.substr(lower.find_last_of(L'.') == std::wstring::npos ? lower.size() : lower.find_last_of(L'.'));
    if (extension == L".xml" || extension == L".tsv")
        for (const std::wstring& target : o.targets) {
            const std::wstring t = platform::LowerCase(FullPath(target)) + L"\\";
            if (lower.compare(0, t.size(), t) == 0)
                throw platform::Exception(L"--save-times " + path + L" would be taken for a " +
                                          (extension == L".xml" ? L"case" : L"case list") + L" by a run over " +
                                          FullPath(target) + L": name it .jsonl, or keep it elsewhere");
        }
    // Can a file be made there? Found now, not after the whole run.
    const std::wstring probe = folder + L"\\RekenBatch.times." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    const platform::UniqueFileHandle test(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!test) {
        const DWORD error = GetLastError();
        throw platform::OSError(L"--save-times " + path + L": no file can be written in " + folder, L"CreateFileW",
                                error);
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
        return Refused(e.Message());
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
    if (options.rerunFailed && StateFilePath(options.outFolder, options.junit).empty())
        return UsageError(L"--rerun-failed needs the --out folder or the --junit file of the run");

    const bool two = !options.against.empty();
    // With two engines each writes its outputs under a folder of its own: A's and B's.
    const std::wstring out = two ? FullPath(options.outFolder) : options.outFolder;
    const std::wstring outA = out + L"\\A", outB = out + L"\\B";
    try {
        std::vector<Case> found = FindCases(options.targets, plan.identity->hasHistories, two ? outA : out);
        if (found.empty()) return Refused(L"No cases found");
        plan.rules = std::make_shared<const RulesInForce>(LoadRules(options.rules, found));
        // Every case found, run or not: a filtered case's files are the user's all the same.
        CheckWrittenFiles(options, found, two ? WithOutputsMoved(found, outA, outB) : std::vector<Case>(),
                          plan.rules->files);
        RemoveEarlierReports(options);
        if (!options.dll.empty()) CheckDll(plan, false, options.dll, plan.dllVersion, plan.bits);
        plan.dllB = two && !AgainstRegistered(options) ? options.against : std::wstring();
        if (!plan.dllB.empty()) CheckDll(plan, true, plan.dllB, plan.dllBVersion, plan.bitsB);
        if (options.dll.empty()) plan.bits = CheckedRegisteredBits(plan, false);
        if (two && plan.dllB.empty()) plan.bitsB = CheckedRegisteredBits(plan, true);
        plan.worker = CheckedWorkers(plan, false);
        if (two) plan.workerB = CheckedWorkers(plan, true);
        plan.statePath = StateFilePath(options.outFolder, options.junit);
        platform::LoadFormatSettings();
        plan.signature = RunSignatureOf(plan);
        plan.found = NamesOf(found);
        plan.foundKey = NamesKey(plan.found);
        if (!options.baseline.empty()) {
            const std::wstring path = FullPath(options.baseline);
            plan.baseline = ParseStoredTimes(platform::ReadUtf8File(path), path);
            if (options.maxSlowdown) try {
                    CheckGatedRepeats(plan.baseline->repeats, options.repeats);
                } catch (const platform::Exception& e) {
                    return UsageError(e.Message() + L" (the baseline " + path + L" holds " +
                                      std::to_wstring(plan.baseline->repeats) + L" a case)");
                }
        }
        // A shard of an explored run derives its share of the inputs from every selected stored one.
        const bool explore = options.explore != 0;
        plan.cases =
            SelectCases(std::move(found), options.filters, explore ? 0 : options.shard, explore ? 0 : options.shards);
    } catch (const platform::Exception& e) {
        return Refused(e.Message());
    }
    // A shard of a small run may hold nothing; a filter that matches nothing is a mistake.
    if (plan.cases.empty() && !options.filters.empty() && options.shards == 0)
        return Refused(L"No case matches the filter");
    try {
        // Before any case runs, and before a rerun's engines are greeted.
        if (plan.baseline) CheckBaseline(plan);
        CheckSaveTimes(options, plan.cases);
    } catch (const platform::Exception& e) {
        return Refused(e.Message());
    }
    if (options.rerunFailed) {
        try {
            plan.state = LoadState(plan.statePath);
        } catch (const platform::Exception& e) {
            return Refused(e.Message());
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
