#include "batch/Explore.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/RunSignatureOf.h"
#include "batch/Runs.h"
#include "batch/explore/Document.h"
#include "batch/explore/Random.h"
#include "batch/explore/Shapes.h"
#include "batch/explore/Shrink.h"
#include "batch/explore/Signature.h"
#include "batch/judge/Pairs.h"
#include "batch/report/Console.h"
#include "batch/report/ExploreReport.h"
#include "batch/report/HtmlReport.h"
#include "batch/report/ResultsFile.h"
#include "platform/base/Exception.h"
#include "platform/base/FileIdentity.h"
#include "platform/base/Files.h"
#include "platform/base/Handles.h"
#include "platform/base/TextFile.h"
#include "platform/xml/XmlDocument.h"

namespace batch {
namespace {

// A stored input with what exploring learns from it.
struct Seed {
    const Case* stored = nullptr;
    Document input;
    std::optional<Document> hist1, hist2;
    CaseResult answer;  // one engine: its answer to the stored input
};

// One input to run: the documents and the seed it came from.
struct Derived {
    size_t seed = 0;
    Document input;
    std::optional<Document> hist1, hist2;
};

struct Finding {
    std::wstring signature;
    size_t hits = 0;
    size_t first = 0;  // the derived input (1-based) that first showed it
    Derived smallest;  // of the inputs that showed it
    size_t smallestSize = 0;
    std::wstring detail;  // the smallest's, which its shrink keeps (PairDetail)
    std::optional<Shrunk> shrunk;
    std::wstring folder;  // where it was kept, under DIR\found
    PairResult answer;    // the kept input's answers (one engine: `a`)
};

void MakeFolder(const std::wstring& folder) {
    if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return;
    throw platform::OSError(L"Cannot create the folder \"" + folder + L"\"", L"CreateDirectoryW", GetLastError());
}

// Whether a file lies under a folder, whatever names reach either (letter
// case, a short name, "\\?\", another drive, a link): `folder` is the
// folder's identity.
bool Below(platform::FolderIdentities& identities, const std::wstring& path, const std::wstring& folder) {
    if (path.empty()) return false;
    const std::wstring f = folder + L"\\";
    return identities.Of(path).compare(0, f.size(), f) == 0;
}

// A shard's own folder under `folder`, so that shards into one --out folder keep apart.
std::wstring ShardFolder(const std::wstring& folder, const Options& o) {
    return o.shards == 0 ? folder : folder + L"\\shard-" + std::to_wstring(o.shard);
}

class Explorer {
public:
    Explorer(const Plan& plan, const SessionSetting& setting)
        : plan_(plan),
          setting_(setting),
          two_(!plan.options.against.empty()),
          out_(FullPath(plan.options.outFolder)),
          work_(ShardFolder(out_ + L"\\explore", plan.options)),
          found_(ShardFolder(out_ + L"\\found", plan.options)),
          factsA_(FactsFor(plan, plan.options.dll, plan.dllVersion, plan.bits)),
          factsB_(FactsFor(plan, plan.dllB, plan.dllBVersion, plan.bitsB)),
          signature_(plan.signature) {}

    int Run();

private:
    bool Cancelled() const { return setting_.cancel && WaitForSingleObject(setting_.cancel, 0) == WAIT_OBJECT_0; }

    void Progress(const std::wstring& line) {
        if (Out().IsConsole()) Out().Redraw(line);
    }

    // Writes the inputs as cases under the work folder and runs them; the
    // signature of each (none: no finding). False when the run could not
    // take them (the engine, Ctrl+C).
    bool RunInputs(const std::vector<const Derived*>& inputs, std::vector<std::optional<std::wstring>>& signatures,
                   std::vector<PairResult>* answers = nullptr);

    Case CaseFor(const Derived& d, size_t slot, const wchar_t* side) const;
    // The engine's facts from the first of its workers that greeted.
    bool AllAnswered(size_t inputs);
    void TakeFacts(const RunOutcome& run, wchar_t side);
    void KeepFound(Finding& f);
    ExploreReport Report(const std::vector<Finding>& findings, size_t tried) const;
    ExploreFinding Reported(const Finding& f) const;
    bool SaveReports(const ExploreReport& report, ULONGLONG began);

    const Plan& plan_;
    const SessionSetting& setting_;
    const bool two_;
    const std::wstring out_, work_, found_;
    std::vector<Seed> seeds_;
    std::uint64_t seed_ = 0;
    ExploreShare share_;
    bool interrupted_ = false;
    size_t finished_ = 0;                            // the inputs of the last RunInputs that were answered
    std::vector<std::wstring> details_;              // of the last RunInputs' inputs (PairDetail)
    std::function<void(size_t answered)> onAnswer_;  // while exploring: the progress line
    std::wstring engineFailure_;
    RunFacts factsA_, factsB_;
    bool greetedA_ = false, greetedB_ = false;
    RunSignature signature_;
    std::set<std::wstring> folderNames_;  // of this run's kept findings
};

// A kept finding's file: replaced only once complete.
void WriteDocument(const Document& d, const std::wstring& path) { platform::SaveFileBytes(path, DocumentBytes(d)); }

// A derived input in the work folder, written over the one of the batch
// before: no temporary name of its own, which under Wine would cost a look
// through the whole folder for every input.
void WriteWorkFile(const Document& d, const std::wstring& path) {
    const std::string bytes = DocumentBytes(d);
    const platform::UniqueFileHandle h(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) platform::RaiseFileError(L"create", path, L"CreateFileW", GetLastError());
    DWORD written = 0;
    if (!WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        platform::RaiseFileError(L"write", path, L"WriteFile", GetLastError());
}

Case Explorer::CaseFor(const Derived& d, size_t slot, const wchar_t* side) const {
    const Case& stored = *seeds_[d.seed].stored;
    Case c;
    const std::wstring base = work_ + L"\\d" + std::to_wstring(slot);
    c.name = L"explored from " + stored.name;
    c.origin = c.name;
    c.input = base + L".xml";
    if (d.hist1) c.hist1 = base + L".hist1.xml";
    if (d.hist2) c.hist2 = base + L".hist2.xml";
    c.output = work_ + L"\\" + side + L"\\d" + std::to_wstring(slot) + L"_out.xml";
    c.codeFile = base + L".expected-code";
    c.rules = stored.rules;
    c.root = stored.root;
    c.position = slot;
    return c;
}

bool Explorer::RunInputs(const std::vector<const Derived*>& inputs,
                         std::vector<std::optional<std::wstring>>& signatures, std::vector<PairResult>* answers) {
    std::vector<Case> casesA, casesB;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Derived& d = *inputs[i];
        casesA.push_back(CaseFor(d, i, L"A"));
        casesB.push_back(CaseFor(d, i, L"B"));
        WriteWorkFile(d.input, casesA.back().input);
        if (d.hist1) WriteWorkFile(*d.hist1, casesA.back().hist1);
        if (d.hist2) WriteWorkFile(*d.hist2, casesA.back().hist2);
    }
    // The progress line counts answers as they come (two engines: B's, which
    // is as far as both got, give or take a worker's case).
    size_t answered = 0;
    const Finished none = [&](const std::vector<CaseResult>&, size_t) {
        ++answered;
        if (onAnswer_) onAnswer_(answered);
    };
    const Finished quiet = [](const std::vector<CaseResult>&, size_t) {};
    signatures.assign(inputs.size(), std::nullopt);
    details_.assign(inputs.size(), std::wstring());
    finished_ = 0;
    if (answers) answers->assign(inputs.size(), PairResult());
    if (two_) {
        const TwoEngineRuns runs = RunTwoEngines(setting_, {plan_.options.dll, plan_.worker}, casesA, quiet,
                                                 {plan_.dllB, plan_.workerB}, casesB, none);
        if (!runs.engineFailure.empty()) {
            engineFailure_ = runs.engineFailure;
            return false;
        }
        TakeFacts(runs.a, L'A');
        TakeFacts(runs.b, L'B');
        for (size_t i = 0; i < inputs.size(); ++i) {
            const PairResult p = PairOne(casesA[i], casesB[i], runs.a.results[i], runs.b.results[i],
                                         setting_.judge.compare, plan_.rules.get());
            signatures[i] = PairSignature(p);
            details_[i] = PairDetail(p);
            if (answers) (*answers)[i] = p;
            if (runs.a.results[i].finished && runs.b.results[i].finished) ++finished_;
        }
        if (runs.a.interrupted || runs.b.interrupted) interrupted_ = true;
        return !interrupted_ && AllAnswered(inputs.size());
    }
    const RunOutcome run = RunOneEngine(setting_, {plan_.options.dll, plan_.worker}, casesA, none);
    if (!run.engineFailure.empty()) {
        engineFailure_ = run.engineFailure;
        return false;
    }
    TakeFacts(run, L'A');
    for (size_t i = 0; i < inputs.size(); ++i) {
        signatures[i] = OneSignature(run.results[i], seeds_[inputs[i]->seed].answer);
        details_[i] = OneDetail(run.results[i]);
        if (answers) (*answers)[i].a = run.results[i];
        if (run.results[i].finished) ++finished_;
    }
    if (run.interrupted) interrupted_ = true;
    return !interrupted_ && AllAnswered(inputs.size());
}

// Inputs that no worker answered, without Ctrl+C: no input may pass for one
// that shows nothing, so exploring stops and says so.
bool Explorer::AllAnswered(size_t inputs) {
    if (finished_ == inputs) return true;
    if (engineFailure_.empty())
        engineFailure_ = L"RekenBatch: the workers ended before " + std::to_wstring(inputs - finished_) + L" of " +
                         std::to_wstring(inputs) + L" inputs were answered";
    return false;
}

void Explorer::TakeFacts(const RunOutcome& run, wchar_t side) {
    bool& greeted = side == L'A' ? greetedA_ : greetedB_;
    if (greeted || !run.greeted) return;
    greeted = true;
    TakeEngineFacts(run, side == L'A' ? factsA_ : factsB_);
    SetEngineVersion(signature_, side, run.version, run.versionFailure);
}

// The shrunk input as a case of its own: A's answer its expected one, B's beside it.
void Explorer::KeepFound(Finding& f) {
    Derived d;
    d.seed = f.smallest.seed;
    d.input = Clone(f.smallest.input);
    if (f.shrunk) d.input.root = Clone(f.shrunk->smallest);
    if (f.smallest.hist1) d.hist1 = Clone(*f.smallest.hist1);
    if (f.smallest.hist2) d.hist2 = Clone(*f.smallest.hist2);
    // No answer of an earlier input may pass for this one's (after Ctrl+C none comes).
    for (const std::wstring& earlier : {work_ + L"\\A\\d0_out.xml", work_ + L"\\B\\d0_out.xml"})
        if (platform::FileExists(earlier) && !DeleteFileW(earlier.c_str()))
            platform::RaiseFileError(L"delete", earlier, L"DeleteFileW", GetLastError());
    std::vector<std::optional<std::wstring>> signatures;
    std::vector<PairResult> answers;
    RunInputs({&d}, signatures, &answers);
    f.folder = found_ + L"\\" + FindingFolderName(f.signature, folderNames_);
    MakeFolder(out_ + L"\\found");
    MakeFolder(found_);
    MakeFolder(f.folder);
    const std::wstring base = f.folder + L"\\case";
    WriteDocument(d.input, base + L".xml");
    auto copy = [](const std::wstring& from, const std::wstring& to) {
        if (platform::FileExists(from)) {
            if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
                platform::RaiseFileError(L"create", to, L"CopyFileW", GetLastError());
        } else if (platform::FileExists(to) && !DeleteFileW(to.c_str())) {
            platform::RaiseFileError(L"delete", to, L"DeleteFileW", GetLastError());
        }
    };
    // A history that an earlier finding kept here is none of this one's.
    for (const auto& [hist, suffix] : {std::pair(&d.hist1, L".hist1.xml"), std::pair(&d.hist2, L".hist2.xml")})
        if (*hist)
            WriteDocument(**hist, base + suffix);
        else
            copy(std::wstring(), base + suffix);
    copy(work_ + L"\\A\\d0_out.xml", base + L".expected.xml");
    if (two_) copy(work_ + L"\\B\\d0_out.xml", base + L".B_out.xml");
    if (!answers.empty()) f.answer = answers[0];
    const CaseResult& a = f.answer.a;
    const std::wstring code = base + L".expected-code";
    if (a.called && a.resultCode != 0)
        platform::SaveUtf8File(code, std::to_wstring(a.resultCode) + L"\r\n");
    else
        copy(std::wstring(), code);
    platform::SaveUtf8File(f.folder + L"\\finding.txt", ExploreFindingText(Report({}, 0), Reported(f)));
}

ExploreReport Explorer::Report(const std::vector<Finding>& findings, size_t tried) const {
    const Options& o = plan_.options;
    ExploreReport r;
    r.two = two_;
    r.seed = seed_;
    r.inputs = o.explore;
    r.explored = tried;
    r.stored = seeds_.size();
    r.interrupted = interrupted_;
    r.shard = o.shard;
    r.shards = o.shards;
    r.out = out_;
    r.found = found_;
    for (const Finding& f : findings) r.findings.push_back(Reported(f));
    return r;
}

ExploreFinding Explorer::Reported(const Finding& f) const {
    ExploreFinding one;
    one.signature = f.signature;
    one.hits = f.hits;
    one.first = f.first;
    one.from = seeds_[f.smallest.seed].stored->name;
    one.shrunk = f.shrunk.has_value();
    if (f.shrunk) {
        one.calls = f.shrunk->calls;
        one.exhausted = f.shrunk->exhausted;
    }
    one.folder = f.folder;
    one.answer = f.answer;
    return one;
}

// The JUnit file, the page and the results file, where asked for.
bool Explorer::SaveReports(const ExploreReport& report, ULONGLONG began) {
    const Options& o = plan_.options;
    factsA_.runMilliseconds = factsB_.runMilliseconds = GetTickCount64() - began;
    bool saved = o.junit.empty() || SaveReport(o.junit, ExploreJUnitReport(report, factsA_));
    if (!o.html.empty())
        saved = SaveReport(o.html, HtmlExploreReport(report, factsA_, two_ ? &factsB_ : nullptr)) && saved;
    RunResults results;
    results.against = two_;
    results.interrupted = interrupted_;
    results.a = factsA_;
    if (two_) results.b = factsB_;
    results.explore = report;
    return SaveResults(plan_, results, signature_) && saved;
}

int Explorer::Run() {
    const Options& o = plan_.options;
    platform::FolderIdentities identities;
    const std::wstring work = platform::FileIdentity(work_), found = platform::FileIdentity(found_);
    auto below = [&](const std::wstring& file) {
        return Below(identities, file, work) || Below(identities, file, found);
    };
    for (const Case& c : plan_.cases)
        for (const std::wstring* file : {&c.input, &c.hist1, &c.hist2, &c.expected, &c.codeFile})
            if (below(*file)) {
                Err().Write(L"RekenBatch: --explore writes under " + work_ + L" and " + found_ + L", where " + *file +
                            L" of the stored cases lies: choose another --out folder\n");
                return kUsage;
            }
    for (const std::wstring* report : {&o.junit, &o.html, &o.results})
        if (below(*report)) {
            Err().Write(L"RekenBatch: " + *report + L" lies under " + work_ + L" or " + found_ +
                        L", where --explore keeps its inputs and findings: choose another place for it\n");
            return kUsage;
        }
    const ULONGLONG began = GetTickCount64();
    seed_ = o.seed ? *o.seed : (GetTickCount64() * 0x9E3779B97F4A7C15ull) ^ GetCurrentProcessId();
    share_ = ShareOf(o.explore, o.shard, o.shards, seed_);
    // Without --seed the run's own: its results name it, and no other run's shard merges with it.
    signature_.Add(L"seed", std::to_wstring(seed_));
    try {
        MakeFolder(out_);
        MakeFolder(out_ + L"\\explore");  // a shard's work folder lies in it
        MakeFolder(work_);
        MakeFolder(work_ + L"\\A");
        if (two_) MakeFolder(work_ + L"\\B");
    } catch (const platform::Exception& e) {
        Err().Write(L"RekenBatch: " + e.Message() + L"\n");
        return kUsage;
    }
    // The stored inputs, and what their shapes allow.
    Shapes shapes, shapes1, shapes2;
    for (const Case& c : plan_.cases) {
        Seed s;
        s.stored = &c;
        try {
            s.input = ReadDocument(c.input);
            if (!c.hist1.empty()) s.hist1 = ReadDocument(c.hist1);
            if (!c.hist2.empty()) s.hist2 = ReadDocument(c.hist2);
        } catch (const platform::Exception& e) {
            Err().Write(L"RekenBatch: " + c.name + L" is no input to explore from: " + platform::XmlFailureText(e) +
                        L"\n");
            continue;
        }
        shapes.Learn(s.input.root);
        if (s.hist1) shapes1.Learn(s.hist1->root);
        if (s.hist2) shapes2.Learn(s.hist2->root);
        seeds_.push_back(std::move(s));
    }
    if (seeds_.empty()) {
        Err().Write(L"RekenBatch: no stored input to explore from\n");
        return kUsage;
    }
    if (o.shards == 0)
        Out().Write(L"Exploring " + std::to_wstring(o.explore) + L" inputs derived from " +
                    std::to_wstring(seeds_.size()) + L" stored ones (seed " + std::to_wstring(seed_) + L")\n");
    else
        Out().Write(L"Exploring inputs " + std::to_wstring(share_.offset + 1) + L" to " +
                    std::to_wstring(share_.offset + share_.count) + L" of " + std::to_wstring(o.explore) + L" (shard " +
                    std::to_wstring(o.shard) + L"/" + std::to_wstring(o.shards) + L") derived from " +
                    std::to_wstring(seeds_.size()) + L" stored ones (seed " + std::to_wstring(seed_) + L")\n");
    auto fromSeed = [&](size_t i) {
        Derived d;
        d.seed = i;
        d.input = Clone(seeds_[i].input);
        if (seeds_[i].hist1) d.hist1 = Clone(*seeds_[i].hist1);
        if (seeds_[i].hist2) d.hist2 = Clone(*seeds_[i].hist2);
        return d;
    };
    // One engine: its answer to each stored input, against which a derived input's error is new.
    if (!two_) {
        std::vector<Derived> stored;
        for (size_t i = 0; i < seeds_.size(); ++i) stored.push_back(fromSeed(i));
        std::vector<const Derived*> all;
        for (const Derived& d : stored) all.push_back(&d);
        std::vector<std::optional<std::wstring>> ignored;
        std::vector<PairResult> answers;
        if (!RunInputs(all, ignored, &answers) && !engineFailure_.empty()) {
            Err().Write(engineFailure_ + L"\n");
            return kUsage;
        }
        for (size_t i = 0; i < seeds_.size(); ++i) seeds_[i].answer = answers[i].a;
    }

    Random random(share_.seed);
    std::map<std::wstring, size_t> bySignature;
    std::vector<Finding> findings;
    // Derived inputs go to the workers as stored cases do, many to a session:
    // a session starts its workers anew.
    size_t largest = 0;
    for (const Seed& s : seeds_)
        largest = std::max(largest, DocumentSize(s.input.root) + (s.hist1 ? DocumentSize(s.hist1->root) : 0) +
                                        (s.hist2 ? DocumentSize(s.hist2->root) : 0));
    const size_t batch = DocumentsAtOnce(largest, 1024);
    size_t tried = 0;
    onAnswer_ = [&](size_t answered) {
        Progress(L"explored " + std::to_wstring(tried + answered) + L"/" + std::to_wstring(share_.count) + L", " +
                 std::to_wstring(findings.size()) + L" kinds of finding");
    };
    while (tried < share_.count && !interrupted_ && engineFailure_.empty()) {
        std::vector<Derived> derived;
        for (size_t k = 0; k < batch && tried + derived.size() < share_.count; ++k) {
            Derived d = fromSeed((share_.offset + tried + k) % seeds_.size());
            Mutate(d.input.root, shapes, random);
            if (d.hist1 && random.Chance(25)) Mutate(d.hist1->root, shapes1, random, 1);
            if (d.hist2 && random.Chance(25)) Mutate(d.hist2->root, shapes2, random, 1);
            derived.push_back(std::move(d));
        }
        std::vector<const Derived*> inputs;
        for (const Derived& d : derived) inputs.push_back(&d);
        std::vector<std::optional<std::wstring>> signatures;
        const bool complete = RunInputs(inputs, signatures);
        for (size_t i = 0; i < derived.size(); ++i) {
            if (!signatures[i]) continue;
            const auto known = bySignature.emplace(*signatures[i], findings.size());
            if (known.second) {
                findings.emplace_back();
                findings.back().signature = *signatures[i];
                findings.back().first = share_.offset + tried + i + 1;
            }
            Finding& f = findings[known.first->second];
            ++f.hits;
            const size_t size = DocumentSize(derived[i].input.root);
            if (f.hits == 1 || size < f.smallestSize) {
                f.smallestSize = size;
                f.smallest = std::move(derived[i]);
                f.detail = details_[i];
            }
        }
        if (!complete && !interrupted_) break;
        // After Ctrl+C only what both engines answered was explored.
        tried += complete ? derived.size() : finished_;
    }
    onAnswer_ = nullptr;
    if (!engineFailure_.empty()) {
        Out().ClearLine();
        Err().Write(engineFailure_ + L"\n");
        if (findings.empty()) return kUsage;
    }
    // Each finding shrunk to a small input that still shows it.
    for (size_t n = 0; n < findings.size(); ++n) {
        Finding& f = findings[n];
        if (!interrupted_ && engineFailure_.empty()) {
            const StillShows stillShows = [&](const std::vector<const platform::XmlElement*>& candidates) {
                std::vector<Derived> ds;
                for (const platform::XmlElement* c : candidates) {
                    Derived d = fromSeed(f.smallest.seed);
                    d.input.root = Clone(*c);
                    if (f.smallest.hist1) d.hist1->root = Clone(f.smallest.hist1->root);
                    if (f.smallest.hist2) d.hist2->root = Clone(f.smallest.hist2->root);
                    ds.push_back(std::move(d));
                }
                std::vector<const Derived*> inputs;
                for (const Derived& d : ds) inputs.push_back(&d);
                std::vector<std::optional<std::wstring>> signatures;
                RunInputs(inputs, signatures);
                std::vector<bool> shows;
                for (size_t k = 0; k < signatures.size(); ++k)
                    shows.push_back(signatures[k] && *signatures[k] == f.signature && details_[k] == f.detail);
                Progress(L"shrinking " + f.signature + L" (" + std::to_wstring(n + 1) + L" of " +
                         std::to_wstring(findings.size()) + L")");
                return shows;
            };
            f.shrunk = Shrink(f.smallest.input.root, stillShows, o.shrinkCalls,
                              [this] { return interrupted_ || !engineFailure_.empty() || Cancelled(); });
        }
        try {
            KeepFound(f);
        } catch (const platform::Exception& e) {
            Err().Write(L"RekenBatch: the finding " + f.signature + L" could not be kept: " + e.Message() + L"\n");
        }
    }
    Out().ClearLine();
    const ExploreReport report = Report(findings, tried);
    const bool clean = findings.empty() && !interrupted_;
    Out().WriteReport(ExploreConsoleText(report), clean);
    const bool saved = SaveReports(report, began);
    return clean && saved ? kAllPassed : kFailed;
}

}  // namespace

ExploreShare ShareOf(std::uint64_t inputs, unsigned shard, unsigned shards, std::uint64_t seed) {
    if (shards == 0) return {0, inputs, seed};
    const std::uint64_t each = inputs / shards, more = inputs % shards, k = shard - 1;
    Random mix(seed ^ (0xD1B54A32D192ED03ull * shard));
    return {k * each + std::min(k, more), each + (k < more ? 1 : 0), mix.Next()};
}

int RunExplore(const Plan& plan, const SessionSetting& setting) { return Explorer(plan, setting).Run(); }

}  // namespace batch
