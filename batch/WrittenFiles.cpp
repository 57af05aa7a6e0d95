#include "batch/WrittenFiles.h"

#include <cwctype>
#include <set>
#include <string>
#include <unordered_map>

#include "batch/judge/Judge.h"
#include "batch/judge/RulesInForce.h"
#include "batch/cases/RerunState.h"
#include "platform/base/Exception.h"
#include "platform/base/FileIdentity.h"
#include "platform/base/Files.h"
#include "platform/base/LetterCase.h"

namespace batch {
namespace {

// Who holds a file: a case in one of its roles, or the run itself (c null).
struct Holder {
    // Points into the case vectors given to CheckWrittenFiles, which outlive the map.
    const Case* c = nullptr;
    const wchar_t* role = L"";  // "the input", "history 1", "the --junit report", ...
};

std::wstring Describe(const Holder& h) { return h.role + (h.c ? L" of " + h.c->origin : std::wstring()); }

// "its own input", "its own history 1".
std::wstring ItsOwn(const Holder& h) {
    const std::wstring role = h.role;
    return L"its own " + (role.compare(0, 4, L"the ") == 0 ? role.substr(4) : role);
}

std::wstring Sentence(std::wstring text) {
    if (!text.empty()) text[0] = std::towupper(text[0]);
    return text;
}

// One object per role, so that a holder's role compares by address.
const wchar_t kInput[] = L"the input";
const wchar_t kHistory1[] = L"history 1";
const wchar_t kHistory2[] = L"history 2";
const wchar_t kExpected[] = L"the expected output";
const wchar_t kCodeFile[] = L"the code file";
const wchar_t kOutput[] = L"the output";
const wchar_t kRawText[] = L"the raw-text file";
const wchar_t kShardFile[] = L"a shard's results file";

bool SameHolder(const Holder& a, const Holder& b) { return a.c == b.c && a.role == b.role; }

// A ":" in a file's own name (past a drive) names a stream of a file on
// NTFS: "a.xml::$DATA" is a.xml itself, which no name comparison sees. (A
// folder above may hold one under Wine: Z:\...\dosdevices\c:\...)
bool NamesAStream(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    size_t at = slash == std::wstring::npos ? 0 : slash + 1;
    if (slash == std::wstring::npos && path.size() > 1 && path[1] == L':') at = 2;  // "C:a.xml"
    return path.find(L':', at) != std::wstring::npos;
}

// Files by what the system says they are, not by their names' text (an 8.3
// name, "\\?\", another drive onto the folder and a link are one file).
class FileMap {
public:
    void Keep(const std::wstring& path, const Holder& h) {
        if (path.empty()) return;
        const std::wstring key = Key(path, h);
        std::vector<Holder>& holders = kept_[key];
        if (holders.empty()) keptNames_.push_back({path, key});
        holders.push_back(h);
    }

    // `written` may only be the very file its holder keeps itself (an
    // expected file that --accept rewrites).
    void Write(const std::wstring& path, const Holder& h) {
        if (path.empty()) return;
        if (NamesAStream(path))
            throw platform::Exception(Sentence(Describe(h)) + L" names a stream of a file (a \":\" in its name): " +
                                      path);
        const std::wstring key = Key(path, h);
        RefuseKept(kept_.find(key), path, h);
        RefuseKeptLinks(path, key, h);
        const auto other = written_.emplace(key, h);
        if (other.second) return;
        const Holder& first = other.first->second;
        if (first.c && h.c && first.role == kOutput && h.role == kOutput)
            throw platform::Exception(L"Two cases would write the same output " + path + L": " + first.c->origin +
                                      L" and " + h.c->origin);
        throw platform::Exception(Sentence(Describe(first)) + L" and " + Describe(h) + L" would be one file: " + path);
    }

private:
    using Kept = std::unordered_map<std::wstring, std::vector<Holder>>;

    void RefuseKept(Kept::const_iterator kept, const std::wstring& path, const Holder& h) const {
        if (kept == kept_.end()) return;
        for (const Holder& k : kept->second) {
            if (SameHolder(k, h)) continue;
            const std::wstring whose = k.c && k.c == h.c ? ItsOwn(k) : Describe(k);
            throw platform::Exception(Sentence(Describe(h)) + L" would replace " + whose + L": " + path);
        }
    }

    // A case's kept file that is itself a link to the file written (an
    // input linked to the --junit report) has another key: its folder's.
    // Every name of a file shows its size and times, so only the kept files
    // that look like a written file that exists are opened to ask.
    void RefuseKeptLinks(const std::wstring& path, const std::wstring& key, const Holder& h) {
        const std::wstring look = platform::FileLook(path);
        if (look.empty()) return;
        if (!looked_) {
            looked_ = true;
            for (size_t i = 0; i < keptNames_.size(); ++i) {
                const std::wstring keptLook = platform::FileLook(keptNames_[i].path);
                if (!keptLook.empty()) keptByLook_[keptLook].push_back(i);
            }
        }
        const auto alike = keptByLook_.find(look);
        if (alike == keptByLook_.end()) return;
        const std::wstring identity = h.c ? platform::FileIdentity(path) : key;
        for (const size_t i : alike->second)
            if (keptNames_[i].key != key && platform::FileIdentity(keptNames_[i].path) == identity)
                RefuseKept(kept_.find(keptNames_[i].key), path, h);
    }

    // A case's files (thousands, in few folders) by their folder's identity
    // and their name; the run's own few files each asked of the system.
    std::wstring Key(const std::wstring& path, const Holder& h) {
        return h.c ? folders_.Of(path) : platform::FileIdentity(path);
    }

    struct KeptName {
        std::wstring path, key;
    };

    platform::FolderIdentities folders_;
    Kept kept_;
    std::vector<KeptName> keptNames_;  // each kept key once, with a name it was kept by
    bool looked_ = false;
    std::unordered_map<std::wstring, std::vector<size_t>> keptByLook_;  // FileLook -> keptNames_ indices
    std::unordered_map<std::wstring, Holder> written_;
};

// `suffix` must be in lower case, since only the end of `s` is lowered.
bool EndsWithNoCase(const std::wstring& s, const std::wstring& suffix) {
    return s.size() >= suffix.size() && platform::LowerCase(s.substr(s.size() - suffix.size())) == suffix;
}

// The expected file and the code file are kept by path, whether or not they exist yet.
void KeepCaseFiles(FileMap& files, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        files.Keep(c.input, {&c, kInput});
        files.Keep(c.hist1, {&c, kHistory1});
        files.Keep(c.hist2, {&c, kHistory2});
        files.Keep(c.expected, {&c, kExpected});
        files.Keep(c.codeFile, {&c, kCodeFile});
    }
}

// A merge's cases wrote their outputs in their shards' runs: these are theirs too.
void KeepCaseOutputs(FileMap& files, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        files.Keep(c.output, {&c, kOutput});
        if (!c.output.empty()) files.Keep(RawOutputPath(c.output), {&c, kRawText});
    }
}

void WriteCaseFiles(FileMap& files, const std::vector<Case>& cases, const Options& options) {
    JudgeOptions judge;
    judge.expectedCode = options.expectedCode;
    for (const Case& c : cases) {
        files.Write(c.output, {&c, kOutput});
        // The raw-text name drops the output's extension, so the outputs a.xml and a.txt in one
        // folder would clash here, on a.raw.txt.
        files.Write(RawOutputPath(c.output), {&c, kRawText});
        if (!options.accept) continue;
        files.Write(c.expected, {&c, kExpected});
        // The code file counts as written only when the case's expected code is acceptable.
        if (ExpectedCodeOf(c, judge).acceptable) files.Write(c.codeFile, {&c, kCodeFile});
    }
}

// A merge's cases were judged by the rules files of their folders, which the
// shards' runs read from an argument folder down: each folder above a case's
// input may hold one.
void KeepFolderRules(FileMap& files, const std::vector<Case>& cases) {
    std::set<std::wstring> seen;
    for (const Case& c : cases) {
        std::wstring folder = c.input;
        for (size_t slash; (slash = folder.find_last_of(L"\\/")) != std::wstring::npos && slash > 0;) {
            folder.erase(slash);
            if (!seen.insert(platform::LowerCase(folder)).second) break;  // and so were the folders above it
            const std::wstring rules = folder + L"\\" + kRulesFileName;
            if (platform::FileExists(rules)) files.Keep(rules, {nullptr, L"a rules file"});
        }
    }
}

// What a shard's run read beside its cases, as its signature names it: the
// case lists among its arguments ("|" between them: no path holds one) and
// the engine DLLs.
void KeepRunFiles(FileMap& files, const RunSignature& run) {
    if (const SignatureField* folders = run.Find(L"folders"); folders && folders->value) {
        const std::wstring& text = *folders->value;
        for (size_t at = 0; at <= text.size();) {
            size_t end = text.find(L'|', at);
            if (end == std::wstring::npos) end = text.size();
            const std::wstring target = text.substr(at, end - at);
            if (EndsWithNoCase(target, L".tsv")) files.Keep(target, {nullptr, L"the case list"});
            at = end + 1;
        }
    }
    for (const wchar_t* side : {L"A: DLL", L"B: DLL"})
        if (const SignatureField* dll = run.Find(side); dll && dll->value && *dll->value != L"registered")
            files.Keep(*dll->value, {nullptr, side[0] == L'A' ? L"the --dll engine" : L"the --against engine"});
}

}  // namespace

void CheckWrittenFiles(const Options& options, const std::vector<Case>& cases, const std::vector<Case>& casesB,
                       const std::vector<std::wstring>& rulesFiles) {
    FileMap files;
    for (const std::wstring& rules : rulesFiles) files.Keep(rules, {nullptr, L"a rules file"});
    KeepCaseFiles(files, cases);
    KeepCaseFiles(files, casesB);
    for (const std::wstring& target : options.targets)
        if (EndsWithNoCase(target, L".tsv")) files.Keep(target, {nullptr, L"the case list"});
    if (!options.dll.empty()) files.Keep(options.dll, {nullptr, L"the --dll engine"});
    files.Keep(options.baseline, {nullptr, L"the --baseline file"});
    if (!options.against.empty() && !AgainstRegistered(options))
        files.Keep(options.against, {nullptr, L"the --against engine"});

    WriteCaseFiles(files, cases, options);
    WriteCaseFiles(files, casesB, options);
    files.Write(options.junit, {nullptr, L"the --junit report"});
    files.Write(options.html, {nullptr, L"the --html report"});
    files.Write(options.results, {nullptr, L"the --results file"});
    files.Write(options.saveTimes, {nullptr, L"the --save-times file"});
    const std::wstring state = StateFilePath(options.outFolder, options.junit);
    files.Write(state, {nullptr, L"the list of failed cases (--rerun-failed)"});
    // The lock is created anew and deleted when the run lets it go.
    files.Write(StateLockPath(state), {nullptr, L"the lock of the list of failed cases"});
}

void CheckMergeWrittenFiles(const Options& options, const std::vector<std::wstring>& shardFiles,
                            const std::vector<RunSignature>& shardRuns, const std::vector<std::wstring>& baselines,
                            const std::vector<Case>& cases, const std::vector<Case>& casesB,
                            const std::vector<std::wstring>& rulesFiles) {
    FileMap files;
    for (const std::wstring& shard : shardFiles) files.Keep(shard, {nullptr, kShardFile});
    for (const RunSignature& run : shardRuns) KeepRunFiles(files, run);
    for (const std::wstring& baseline : baselines) files.Keep(baseline, {nullptr, L"the --baseline file"});
    for (const std::wstring& rules : rulesFiles)
        if (platform::FileExists(rules)) files.Keep(rules, {nullptr, L"a rules file"});
    for (const std::vector<Case>* side : {&cases, &casesB}) {
        KeepCaseFiles(files, *side);
        KeepCaseOutputs(files, *side);
        KeepFolderRules(files, *side);
    }
    files.Write(options.junit, {nullptr, L"the --junit report"});
    files.Write(options.html, {nullptr, L"the --html report"});
}

}  // namespace batch
