/*
 * Gathers the comparison rules of a run and works out which of them apply to which case. LoadRules
 * reads the files given for the run, then walks each case's folders through Loader, which caches
 * by lower-case path, and leaves in the case an index into `sets`. ForCase turns that index into
 * compare options. RuleUse counts by rule id, the rule's position in `rules`, and Unmatched reads
 * those counts. Indexes and ids therefore mean something only together with the RulesInForce they
 * came from.
 */
#include "batch/judge/RulesInForce.h"

#include <map>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/LetterCase.h"
#include "platform/base/TextFile.h"

namespace batch {

const wchar_t* const kRulesFileName = L"rekenbatch.rules";

namespace {

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Fills `out_` while it reads, so the object passed in has to outlive the loader.
class Loader {
public:
    explicit Loader(RulesInForce& out) : out_(out) {}

    // The rules of one file, read once however many cases it applies to.
    const std::vector<std::shared_ptr<const Rule>>& File(const std::wstring& path, const std::wstring& shown) {
        // Spellings of a path that differ only in case share one entry, and the identity keeps the
        // `shown` of the first call.
        const std::wstring key = platform::LowerCase(path);
        const auto found = files_.find(key);
        if (found != files_.end()) return found->second;
        std::wstring text;
        try {
            text = platform::ReadUtf8File(path);
        } catch (const platform::Exception& e) {
            throw platform::Exception(L"The rules file \"" + path + L"\" cannot be read: " + e.Message());
        }
        std::vector<std::shared_ptr<const Rule>> rules;
        std::wstring listed;
        for (Rule& r : ParseRules(text, shown)) {
            // The id is the index the rule is about to take in `out_.rules`; Unmatched looks rules
            // up by it, so that vector may only grow at its end.
            r.id = out_.rules.size();
            // Reads `r.text`, so it has to come before `r` is moved from.
            listed += (listed.empty() ? L"" : L"; ") + r.text;
            auto shared = std::make_shared<const Rule>(std::move(r));
            out_.rules.push_back(shared);
            rules.push_back(shared);
        }
        out_.files.push_back(path);
        // Two files give, for example, `run.rules: x; y | sub\rekenbatch.rules: z`.
        out_.identity += (out_.identity.empty() ? L"" : L" | ") + shown + L": " + listed;
        // A map's entries stay in place when others are added, so the reference survives later
        // calls.
        return files_.emplace(key, std::move(rules)).first->second;
    }

    // Whether a folder holds a rules file; each folder is looked at once.
    bool HasRules(const std::wstring& folder) {
        const std::wstring key = platform::LowerCase(folder);
        const auto found = folders_.find(key);
        if (found != folders_.end()) return found->second;
        const bool has = platform::FileExists(folder + L"\\" + kRulesFileName);
        folders_.emplace(key, has);
        return has;
    }

private:
    RulesInForce& out_;
    std::map<std::wstring, std::vector<std::shared_ptr<const Rule>>> files_;
    std::map<std::wstring, bool> folders_;
};

// The folders from `root` down to `folder`, `root` first; `root` alone where
// `folder` does not lie below it.
std::vector<std::wstring> FoldersDown(const std::wstring& root, const std::wstring& folder) {
    std::vector<std::wstring> out{root};
    const std::wstring r = platform::LowerCase(root), f = platform::LowerCase(folder);
    // The size test comes first, as it makes `f[r.size()]` a valid index. The separator test keeps
    // `C:\cases2` from counting as below `C:\cases`.
    if (f.size() <= r.size() || f.compare(0, r.size(), r) != 0 || (f[r.size()] != L'\\' && f[r.size()] != L'/'))
        return out;
    size_t at = r.size() + 1;
    while (at <= folder.size()) {
        size_t end = folder.find_first_of(L"\\/", at);
        if (end == std::wstring::npos) end = folder.size();
        // Each entry is a prefix of `folder` in its own spelling: `C:\cases\a\b` under `C:\cases`
        // adds `C:\cases\a`, then `C:\cases\a\b`. An empty piece, from a doubled or trailing
        // separator, adds nothing.
        if (end > at) out.push_back(folder.substr(0, end));
        at = end + 1;
    }
    return out;
}

}  // namespace

RulesInForce LoadRules(const std::vector<std::wstring>& runFiles, std::vector<Case>& cases) {
    RulesInForce out;
    Loader loader(out);
    std::vector<std::shared_ptr<const Rule>> base;
    for (const std::wstring& given : runFiles) {
        const auto& rules = loader.File(FullPath(given), given);
        base.insert(base.end(), rules.begin(), rules.end());
    }
    out.sets.push_back(std::make_shared<const RuleSet>(base));
    std::map<std::wstring, size_t> setOf;  // the files of a set, lower case, by set
    // The empty key stands for a case whose folders hold no rules file; such cases share set 0.
    setOf.emplace(std::wstring(), 0);
    for (Case& c : cases) {
        // Starts from the run's rules and appends those of the folders, outermost first.
        std::vector<std::shared_ptr<const Rule>> rules = base;
        std::wstring key;
        if (!c.root.empty())
            for (const std::wstring& folder : FoldersDown(c.root, FolderOf(c.input))) {
                if (!loader.HasRules(folder)) continue;
                const std::wstring path = folder + L"\\" + kRulesFileName;
                const std::wstring below = RelativePath(path, c.root);
                const auto& found = loader.File(path, below);
                rules.insert(rules.end(), found.begin(), found.end());
                // The `|` cannot occur in a Windows file name, so different lists of files never
                // give the same key. The run's files are left out, being the same for every case.
                key += platform::LowerCase(path) + L"|";
            }
        const auto known = setOf.find(key);
        if (known != setOf.end()) {
            c.rules = known->second;
            continue;
        }
        // The index of the set that is pushed below.
        c.rules = out.sets.size();
        setOf.emplace(key, c.rules);
        out.sets.push_back(std::make_shared<const RuleSet>(std::move(rules)));
    }
    return out;
}

CompareOptions ForCase(const CompareOptions& run, const RulesInForce* rules, const Case& c) {
    CompareOptions options = run;
    // Dropped first, so that an empty set or an index out of range leaves no rules at all.
    options.rules = nullptr;
    if (rules && c.rules < rules->sets.size() && !rules->sets[c.rules]->empty())
        options.rules = rules->sets[c.rules].get();
    return options;
}

void RuleUse::Compared(const RulesInForce& rules, const Case& c, const std::vector<size_t>& matchedIds) {
    if (c.rules >= rules.sets.size()) return;
    // Counts each rule of the set whether it matched or not; ids beyond the counters are skipped.
    for (const auto& r : rules.sets[c.rules]->Rules())
        if (r->id < inForce.size()) ++inForce[r->id];
    for (size_t id : matchedIds)
        if (id < matched.size()) matched[id] = true;
}

void RuleUse::Add(const RuleUse& other) {
    // Adds id by id, so both sides must have numbered the same rules alike: 3 cases here and 2
    // there make 5.
    for (size_t i = 0; i < inForce.size() && i < other.inForce.size(); ++i) {
        inForce[i] += other.inForce[i];
        matched[i] = matched[i] || other.matched[i];
    }
}

std::vector<UnmatchedRule> Unmatched(const RulesInForce& rules, const RuleUse& use) {
    std::vector<UnmatchedRule> out;
    // A rule with a count of 0 was never put to the test and is not reported.
    for (size_t id = 0; id < rules.rules.size() && id < use.inForce.size(); ++id)
        if (use.inForce[id] > 0 && !use.matched[id]) out.push_back({rules.rules[id].get(), use.inForce[id]});
    return out;
}

}  // namespace batch
