/*
 * Writes a run's results as lines of JSON and reads them back into the same structures.
 * ResultsText puts out a head with the run's facts, settings and case names, then a line per case,
 * then a closing line with their number; ParseResults takes the lines in that order. Writers and
 * readers come in pairs, such as CaseJson and ReadCase, and must change together, down to member
 * names and word tables. The readers also check values against each other, so what bounds a value
 * is read before it: the number of differences before the paths, the names before the cases.
 */
#include "batch/report/ResultsFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <set>

#include "batch/judge/Outcomes.h"
#include "batch/report/Escape.h"
#include "batch/report/JsonLines.h"
#include "platform/base/Exception.h"

namespace batch {
namespace {

// ParseResults compares this text exactly, so changing it shuts out every file written before. A
// new member that readers look up with Has() can do without such a change.
const wchar_t kForm[] = L"RekenBatch results 2";
// As many shards as --shard takes.
const std::uint64_t kMostShards = INT32_MAX;

// The key is the word stored in the file, and OutcomeOf searches the same tables for it. Renaming
// a key makes files that hold the old one unreadable.
template <class E>
const wchar_t* KeyOf(E outcome) {
    return RowOf(outcome).key;
}

// A difference's size as a text, to the last digit: a results file's numbers
// are counts and settings that a range bounds, and a size has none.
std::string SizeText(double value) {
    char text[40];
    // Seventeen significant digits bring a double back exactly: 0.1 is written as
    // 0.10000000000000001 and read as the same value. The longest such text, with sign and
    // exponent, is 24 characters and fits.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

Json PathsJson(const std::vector<PathStat>& paths) {
    Json list = Json::array();
    for (const PathStat& p : paths) {
        Json one;
        one["path"] = JsonText(p.path);
        one["count"] = p.count;
        // A size that is not known is left out, which differs from a size of 0. ReadPaths refuses
        // a relative size that comes without this one.
        if (p.largest) one["largest"] = SizeText(*p.largest);
        if (p.largestRelative) one["relative"] = SizeText(*p.largestRelative);
        list.push_back(std::move(one));
    }
    return list;
}

Json RulesJson(const std::vector<RuleNotice>& rules) {
    Json list = Json::array();
    for (const RuleNotice& r : rules) {
        Json one;
        one["where"] = JsonText(r.where);
        one["text"] = JsonText(r.text);
        one["cases"] = r.cases;
        // ReadRules refuses a rule that matched while its number of cases is 0.
        one["matched"] = r.matched;
        list.push_back(std::move(one));
    }
    return list;
}

Json FactsJson(const RunFacts& f) {
    Json o;
    o["identity"] = JsonText(f.identity);
    o["progId"] = JsonText(f.progId);
    o["version"] = JsonText(f.version);
    // A text of one character; ReadFacts takes the first character back.
    o["decimalSeparator"] = JsonText(std::wstring(1, f.decimalSeparator));
    o["bitness"] = f.bitness;
    o["windowFailure"] = JsonText(f.windowFailure);
    o["dll"] = JsonText(f.dll);
    o["dllVersion"] = JsonText(f.dllVersion);
    o["ms"] = f.runMilliseconds;
    o["start"] = JsonText(f.startTime);
    o["machine"] = JsonText(f.machine);
    o["shard"] = f.shard;
    o["shards"] = f.shards;
    if (!f.rules.empty()) o["rules"] = RulesJson(f.rules);
    return o;
}

Json DifferencesJson(const std::vector<Difference>& differences) {
    Json list = Json::array();
    for (const Difference& d : differences) {
        // The place in the array tells what a text is, so the order is part of the form. The note
        // is a fourth element only where there is one, and ReadDifferences turns three elements
        // into an empty note.
        Json one = Json::array({JsonText(d.path), JsonText(d.expected), JsonText(d.actual)});
        if (!d.note.empty()) one.push_back(JsonText(d.note));
        list.push_back(std::move(one));
    }
    return list;
}

// In the order of the enum's values: ResultJson uses the value as index, and ReadResult casts the
// index back. A new value needs its word at the same place, here and in kCodeFile below; without
// it the index would run past the end.
const wchar_t* const kAccepted[] = {L"no", L"created", L"changed"};
const wchar_t* const kCodeFile[] = {L"none", L"written", L"removed"};

Json ResultJson(const CaseResult& r) {
    Json o;
    o["finished"] = r.finished;
    o["outcome"] = JsonText(KeyOf(r.outcome));
    o["called"] = r.called;
    o["output"] = r.output;
    o["code"] = r.resultCode;
    o["ms"] = r.elapsedMilliseconds;
    o["message"] = JsonText(r.message);
    o["differences"] = DifferencesJson(r.differences);
    o["differenceTotal"] = r.differenceTotal;
    o["numericOnly"] = r.numericOnly;
    if (!r.paths.empty()) o["paths"] = PathsJson(r.paths);
    o["accepted"] = JsonText(kAccepted[static_cast<int>(r.accepted)]);
    o["codeFile"] = JsonText(kCodeFile[static_cast<int>(r.codeFile)]);
    o["raw"] = JsonText(r.rawOutput);
    // A list of times in microseconds, where "ms" above is a single number.
    o["us"] = r.microseconds;
    return o;
}

Json CaseJson(const Case& c) {
    Json o;
    // The place among all cases found, counted from 0, not among those in this file. A file with
    // two of 40 cases may hold 7 and 31.
    o["case"] = c.position;
    o["name"] = JsonText(c.name);
    o["input"] = JsonText(c.input);
    o["hist1"] = JsonText(c.hist1);
    o["hist2"] = JsonText(c.hist2);
    o["expected"] = JsonText(c.expected);
    o["codeFile"] = JsonText(c.codeFile);
    o["output"] = JsonText(c.output);
    o["origin"] = JsonText(c.origin);
    // Left out when not set, so that a case without a code stays distinct from one whose code is
    // 0.
    if (c.listCode) o["listCode"] = *c.listCode;
    if (c.fileCode) o["fileCode"] = *c.fileCode;
    return o;
}

// One of the words; its place among them.
template <size_t N>
int OneOf(const Fields& f, const wchar_t* name, const wchar_t* const (&words)[N]) {
    const std::wstring text = f.Text(name);
    for (size_t i = 0; i < N; ++i)
        if (text == words[i]) return static_cast<int>(i);
    // Nothing is returned after this: the function relies on Refuse not coming back. OutcomeOf
    // does the same.
    f.Refuse(std::wstring(L"\"") + name + L"\" is not known: " + text);
}

// The reverse of KeyOf. The table passed in decides the type: kOutcomeRows for a case, kPairRows
// for a pair.
template <class E, size_t N>
E OutcomeOf(const Fields& f, const wchar_t* name, const OutcomeRow<E> (&rows)[N]) {
    const std::wstring text = f.Text(name);
    for (const OutcomeRow<E>& row : rows)
        if (text == row.key) return row.outcome;
    f.Refuse(std::wstring(L"\"") + name + L"\" is no outcome: " + text);
}

// A size of SizeText: a finite number of at least 0.
std::optional<double> ReadSize(const Fields& f, const wchar_t* name) {
    if (!f.Has(name)) return std::nullopt;
    const std::wstring text = f.Text(name);
    wchar_t* end = nullptr;
    // For an empty text wcstod is not called and `end` stays null; the next condition therefore
    // tests for empty before it looks at *end.
    const double value = text.empty() ? -1 : std::wcstod(text.c_str(), &end);
    // wcstod is more lenient than the form. It skips leading space, stops at the first character
    // it can't use and takes "inf" and "nan", so " 1", "1x", "inf" and "-1" each need their own
    // test.
    if (text.empty() || *end != L'\0' || !std::isfinite(value) || value < 0 || std::iswspace(text[0]))
        f.Refuse(std::wstring(L"\"") + name + L"\" is no size of a difference: " + text);
    return value;
}

// A case's or a pair's paths: each once, each with a difference at least,
// together no more than the differences counted.
std::vector<PathStat> ReadPaths(const Fields& f, size_t differences) {
    std::vector<PathStat> out;
    if (!f.Has(L"paths")) return out;  // absent from older files, and where nothing differed
    std::set<std::wstring> seen;
    size_t total = 0;
    for (const Json& item : f.Array(L"paths")) {
        const Fields p(item, f.Where() + L": \"paths\"");
        PathStat stat;
        stat.path = p.Text(L"path");
        // insert() reports false in `second` for a path already seen, so one call both tests and
        // records it.
        if (stat.path.empty() || !seen.insert(stat.path).second)
            f.Refuse(L"\"paths\" names the path \"" + stat.path + L"\" twice or empty");
        stat.count = static_cast<size_t>(p.Count(L"count", differences));
        if (stat.count == 0) f.Refuse(L"\"paths\" lists " + stat.path + L" with no difference");
        total += stat.count;
        // Each count may be within the limit and their sum still above it: with 5 differences, 3
        // and 2 pass, while 3 and 3 are refused at the second path.
        if (total > differences)
            f.Refuse(L"\"paths\" count more differences than the " + std::to_wstring(differences) + L" there are");
        stat.largest = ReadSize(p, L"largest");
        stat.largestRelative = ReadSize(p, L"relative");
        if (stat.largestRelative && !stat.largest) f.Refuse(L"\"paths\" give a relative size without its size");
        out.push_back(std::move(stat));
    }
    return out;
}

// The rules' counts are of the cases this file holds: checked once those are known.
std::vector<RuleNotice> ReadRules(const Fields& f) {
    std::vector<RuleNotice> out;
    if (!f.Has(L"rules")) return out;  // absent from older files, and from runs without rules
    for (const Json& item : f.Array(L"rules")) {
        const Fields r(item, f.Where() + L": \"rules\"");
        RuleNotice rule{r.Text(L"where"), r.Text(L"text"), r.Count(L"cases", SIZE_MAX), r.Flag(L"matched")};
        // A rule that matched nothing may have 0 cases; one that matched needs at least one.
        if (rule.matched && rule.cases == 0)
            f.Refuse(L"the rule " + rule.where + L" matched in no case it was in force for");
        out.push_back(std::move(rule));
    }
    return out;
}

RunFacts ReadFacts(const Fields& f) {
    RunFacts facts;
    facts.identity = f.Text(L"identity");
    facts.progId = f.Text(L"progId");
    facts.version = f.Text(L"version");
    const std::wstring separator = f.Text(L"decimalSeparator");
    // An empty text gives a point, so that separator[0] is taken only from a text that has a
    // character.
    facts.decimalSeparator = separator.empty() ? L'.' : separator[0];
    facts.bitness = static_cast<unsigned>(f.Count(L"bitness", 64));
    facts.windowFailure = f.Text(L"windowFailure");
    facts.dll = f.Text(L"dll");
    facts.dllVersion = f.Text(L"dllVersion");
    facts.runMilliseconds = f.Count(L"ms");
    facts.startTime = f.Text(L"start");
    facts.machine = f.Text(L"machine");
    // The limit fits an unsigned, so the cast keeps the value.
    facts.shard = static_cast<unsigned>(f.Count(L"shard", kMostShards));
    facts.shards = static_cast<unsigned>(f.Count(L"shards", kMostShards));
    facts.rules = ReadRules(f);
    return facts;
}

std::vector<Difference> ReadDifferences(const Fields& f, const wchar_t* name) {
    std::vector<Difference> out;
    const wchar_t* const notOne = L"a difference is not [path, A, B] or [path, A, B, note]";
    for (const Json& d : f.Array(name)) {
        // The size is tested here so that d[0] to d[2], and d[3] where used, exist.
        if (!d.is_array() || (d.size() != 3 && d.size() != 4)) f.Refuse(notOne);
        out.push_back({TextOf(f, d[0], notOne), TextOf(f, d[1], notOne), TextOf(f, d[2], notOne),
                       d.size() == 4 ? TextOf(f, d[3], notOne) : std::wstring()});
    }
    return out;
}

CaseResult ReadResult(const Fields& f) {
    CaseResult r;
    r.finished = f.Flag(L"finished");
    r.outcome = OutcomeOf(f, L"outcome", kOutcomeRows);
    r.called = f.Flag(L"called");
    r.output = f.Flag(L"output");
    // These bounds are those of a 32-bit long, as on Windows, so the cast loses nothing.
    r.resultCode = static_cast<long>(f.Number(L"code", INT32_MIN, INT32_MAX));
    r.elapsedMilliseconds = f.Count(L"ms");
    r.message = f.Text(L"message");
    r.differences = ReadDifferences(f, L"differences");
    r.differenceTotal = f.Count(L"differenceTotal", SIZE_MAX);
    r.numericOnly = f.Has(L"numericOnly") && f.Flag(L"numericOnly");  // absent from older files
    // The total may be lower than the number of differences listed, and then the list counts. With
    // a total of 0 and three listed, the paths may add up to 3.
    r.paths = ReadPaths(f, std::max(r.differenceTotal, r.differences.size()));
    r.accepted = static_cast<Accepted>(OneOf(f, L"accepted", kAccepted));
    r.codeFile = static_cast<CodeFileChange>(OneOf(f, L"codeFile", kCodeFile));
    r.rawOutput = f.Text(L"raw");
    f.Counts(L"us", [&r](std::uint64_t us) { r.microseconds.push_back(us); });
    return r;
}

Case ReadCase(const Fields& f) {
    Case c;
    c.position = f.Count(L"case", SIZE_MAX);
    c.name = f.Text(L"name");
    c.input = f.Text(L"input");
    c.hist1 = f.Text(L"hist1");
    c.hist2 = f.Text(L"hist2");
    c.expected = f.Text(L"expected");
    c.codeFile = f.Text(L"codeFile");
    c.output = f.Text(L"output");
    c.origin = f.Text(L"origin");
    if (f.Has(L"listCode")) c.listCode = static_cast<long>(f.Number(L"listCode", INT32_MIN, INT32_MAX));
    if (f.Has(L"fileCode")) c.fileCode = static_cast<long>(f.Number(L"fileCode", INT32_MIN, INT32_MAX));
    return c;
}

// A pair's judgement and both answers, as members of `o`.
void PairJson(const PairResult& p, Json& o) {
    // In a case's line these members stand beside those of CaseJson, not in an object of their
    // own, so no name may occur in both. In a finding they fill its "answer".
    o["pair"] = JsonText(KeyOf(p.outcome));
    o["hasExpected"] = p.hasExpected;
    o["differences"] = DifferencesJson(p.differences);
    o["differenceTotal"] = p.differenceTotal;
    o["numericOnly"] = p.numericOnly;
    if (!p.paths.empty()) o["paths"] = PathsJson(p.paths);
    o["message"] = JsonText(p.message);
    o["a"] = ResultJson(p.a);
    o["b"] = ResultJson(p.b);
}

PairResult ReadPair(const Fields& f) {
    PairResult p;
    p.outcome = OutcomeOf(f, L"pair", kPairRows);
    p.hasExpected = f.Flag(L"hasExpected");
    p.differences = ReadDifferences(f, L"differences");
    p.differenceTotal = f.Count(L"differenceTotal", SIZE_MAX);
    p.numericOnly = f.Has(L"numericOnly") && f.Flag(L"numericOnly");  // absent from older files
    // These are the differences between the two answers. The results "a" and "b" below carry lists
    // and totals of their own.
    p.paths = ReadPaths(f, std::max(p.differenceTotal, p.differences.size()));
    p.message = f.Text(L"message");
    p.a = ReadResult(f.Object(L"a"));
    p.b = ReadResult(f.Object(L"b"));
    return p;
}

// An explored run: its seed, its share of the inputs and its findings. The
// seed is a text: a reader that takes numbers as doubles keeps it whole.
Json ExploreJson(const ExploreReport& r) {
    Json o;
    o["seed"] = std::to_string(r.seed);
    o["inputs"] = r.inputs;
    o["explored"] = r.explored;
    o["stored"] = r.stored;
    Json list = Json::array();
    for (const ExploreFinding& f : r.findings) {
        Json one;
        one["signature"] = JsonText(f.signature);
        one["hits"] = f.hits;
        one["first"] = f.first;
        one["from"] = JsonText(f.from);
        one["shrunk"] = f.shrunk;
        one["calls"] = f.calls;
        one["exhausted"] = f.exhausted;
        one["folder"] = JsonText(f.folder);
        Json answer;
        // ReadExplore decides by the head's "against" which of the two shapes to expect, so r.two
        // must agree with it. With one engine only the result of A is written, and the other
        // members of the answer keep their defaults when read.
        if (r.two)
            PairJson(f.answer, answer);
        else
            answer["a"] = ResultJson(f.answer.a);
        one["answer"] = std::move(answer);
        list.push_back(std::move(one));
    }
    o["findings"] = std::move(list);
    return o;
}

// As --explore takes N: from 1 to 10000000.
const std::uint64_t kMostInputs = 10000000;

ExploreReport ReadExplore(const Fields& f, bool two) {
    ExploreReport r;
    r.two = two;
    const std::wstring seed = f.Text(L"seed");
    // 20 digits are as many as the largest 64-bit number has.
    const bool digits =
        !seed.empty() && seed.size() <= 20 && seed.find_first_not_of(L"0123456789") == std::wstring::npos;
    // Between two texts of 20 digits the order of the characters is the order of the numbers. So
    // 18446744073709551616, one too many, is refused here; wcstoull would turn it into the largest
    // value without a word.
    if (!digits || (seed.size() == 20 && seed > L"18446744073709551615")) f.Refuse(L"\"seed\" is no seed: " + seed);
    r.seed = std::wcstoull(seed.c_str(), nullptr, 10);
    r.inputs = f.Count(L"inputs", kMostInputs);
    if (r.inputs == 0) f.Refuse(L"\"inputs\" is 0");
    // The inputs limit the explored ones, and these limit the hits of each finding below; hence
    // the order of reading.
    r.explored = f.Count(L"explored", r.inputs);
    r.stored = f.Count(L"stored", SIZE_MAX);
    if (r.stored == 0) f.Refuse(L"\"stored\" is 0: inputs were derived from none");
    std::set<std::wstring> seen;
    std::uint64_t hits = 0;
    for (const Json& item : f.Array(L"findings")) {
        const Fields g(item, f.Where() + L": \"findings\"");
        ExploreFinding one;
        one.signature = g.Text(L"signature");
        // The signature identifies a finding, so it may occur once only.
        if (one.signature.empty() || !seen.insert(one.signature).second)
            f.Refuse(L"\"findings\" name the finding \"" + one.signature + L"\" twice or empty");
        one.hits = g.Count(L"hits", r.explored);
        if (one.hits == 0) f.Refuse(L"the finding " + one.signature + L" was shown by no input");
        // Counted from 1, and among all inputs, not just the explored ones: with 1000 inputs of
        // which 100 were explored, 950 is valid.
        one.first = g.Count(L"first", r.inputs);
        if (one.first == 0) f.Refuse(L"the finding " + one.signature + L" was first shown by input 0");
        one.from = g.Text(L"from");
        one.shrunk = g.Flag(L"shrunk");
        one.calls = g.Count(L"calls", UINT32_MAX);
        one.exhausted = g.Flag(L"exhausted");
        // Calls and exhaustion belong to shrinking, so a finding that was not shrunk must have 0
        // and false.
        if (!one.shrunk && (one.calls != 0 || one.exhausted))
            f.Refuse(L"the finding " + one.signature + L" tried shrinking candidates but was not shrunk");
        one.folder = g.Text(L"folder");
        const Fields answer = g.Object(L"answer");
        if (two)
            one.answer = ReadPair(answer);
        else
            one.answer.a = ReadResult(answer.Object(L"a"));
        // An input shows one finding at most.
        hits += one.hits;
        // The sum needs its own test. With 10 explored, findings of 6 and 5 hits are each
        // possible, but together they make 11.
        if (hits > r.explored)
            f.Refuse(L"\"findings\" were shown by " + std::to_wstring(hits) + L" inputs of the " +
                     std::to_wstring(r.explored) + L" explored");
        r.findings.push_back(std::move(one));
    }
    return r;
}

Json SignatureJson(const RunSignature& signature) {
    Json list = Json::array();
    // A field without a value is written as null, not as an empty text, and ReadSignature passes
    // it to AddUnknown. The fields keep their order.
    for (const SignatureField& f : signature.Fields())
        list.push_back(Json::array({JsonText(f.name), f.value ? Json(JsonText(*f.value)) : Json()}));
    return list;
}

RunSignature ReadSignature(const Fields& f) {
    const wchar_t* const notOne = L"a field of \"signature\" is not [name, value]";
    RunSignature signature;
    for (const Json& field : f.Array(L"signature")) {
        if (!field.is_array() || field.size() != 2) f.Refuse(notOne);
        const std::wstring name = TextOf(f, field[0], notOne);
        // Looked up before it is added, so that a repeated name is refused whether its value is
        // known or not.
        if (signature.Find(name)) f.Refuse(L"\"signature\" names " + name + L" twice");
        if (field[1].is_null())
            signature.AddUnknown(name);
        else
            signature.Add(name, TextOf(f, field[1], notOne));
    }
    return signature;
}

// The head's "cases". One name may come twice: a.xml of two folders are two
// cases, which their places among the cases found tell apart.
std::vector<std::wstring> ReadNames(const Fields& f) {
    std::vector<std::wstring> names;
    f.Texts(L"cases", [&](const std::wstring& name) { names.push_back(name); });
    return names;
}

}  // namespace

// The lists are matched by place: each case needs its entry in `results`, or with two engines in
// `casesB` and `pairs`. Only `baseTimes` may be shorter.
std::wstring ResultsText(const RunResults& results) {
    Json head;
    head["results"] = JsonText(kForm);
    head["runId"] = JsonText(results.runId);
    head["signature"] = SignatureJson(results.signature);
    head["found"] = results.found;
    head["foundKey"] = JsonText(results.foundKey);
    head["interrupted"] = results.interrupted;
    head["against"] = results.against;
    head["repeats"] = results.repeats;
    head["a"] = FactsJson(results.a);
    // ParseResults asks for "b" exactly when "against" is true.
    if (results.against) head["b"] = FactsJson(results.b);
    // This and the next two settings are written only when set; their absence is how the reader
    // learns that the run had none.
    if (results.maxSlowdown) head["maxSlowdown"] = *results.maxSlowdown;
    if (results.baseline) {
        Json base;
        base["engine"] = JsonText(results.baseline->engine);
        base["machine"] = JsonText(results.baseline->machine);
        base["bitness"] = results.baseline->bitness;
        base["start"] = JsonText(results.baseline->startTime);
        base["file"] = JsonText(results.baseline->file);
        head["baseline"] = base;
    }
    if (results.explore) head["explore"] = ExploreJson(*results.explore);
    // The names stand in the head as well as in the cases' lines, so that a reader can tell a
    // lost, added or moved line and say how many cases a cut file should have had.
    Json names = Json::array();
    for (const Case& c : results.cases) names.push_back(JsonText(c.name));
    head["cases"] = names;
    std::wstring text = JsonLine(head);
    for (size_t i = 0; i < results.cases.size(); ++i) {
        Json line = CaseJson(results.cases[i]);
        if (!results.against) {
            line["result"] = ResultJson(results.results[i]);
        } else {
            // The output is the one member stored separately for B. ParseResults makes B's case
            // from a copy of A's with this output.
            line["outputB"] = JsonText(results.casesB[i].output);
            PairJson(results.pairs[i], line);
        }
        // Under a baseline every line gets the member, with an empty list for a case beyond the
        // kept times, because the reader asks for it in each case.
        if (results.baseline)
            line["baseline"] = i < results.baseTimes.size() ? Json(results.baseTimes[i]) : Json::array();
        text += JsonLine(line);
    }
    // Last: the file is whole.
    Json end;
    end["complete"] = results.cases.size();
    return text + JsonLine(end);
}

// `part` says which kind of line is due: the head once, then cases until the line with "complete",
// then nothing. The result is returned only after that last line was accepted; otherwise an
// exception leaves the function and what was read so far is dropped.
RunResults ParseResults(const std::wstring& text, const std::wstring& path) {
    RunResults out;
    enum class Part { Head, Cases, Done } part = Part::Head;
    std::vector<std::wstring> names;  // the cases the head names, in order
    std::set<size_t> positions;
    ForEachJsonLine(text, path, [&](const Fields& f, size_t) {
        // Catches, for example, two results files joined into one.
        if (part == Part::Done) f.Refuse(L"a line after the one that marks the file complete");
        if (part == Part::Head) {
            // Tested before other members, so that a file of another kind is named as such instead
            // of being refused for some detail.
            if (!f.Has(L"results") || f.Text(L"results") != kForm)
                f.Refuse(L"not a results file of this RekenBatch (its first line names no \"" + std::wstring(kForm) +
                         L"\")");
            out.runId = f.Text(L"runId");
            out.signature = ReadSignature(f);
            out.found = f.Count(L"found", SIZE_MAX);
            out.foundKey = f.Text(L"foundKey");
            out.interrupted = f.Flag(L"interrupted");
            out.against = f.Flag(L"against");
            // As --repeat and --max-slowdown take them.
            out.repeats = static_cast<unsigned>(f.Count(L"repeats", 1000));
            if (out.repeats == 0) f.Refuse(L"\"repeats\" is 0");
            if (f.Has(L"maxSlowdown")) {
                out.maxSlowdown = f.Real(L"maxSlowdown");
                // Put as "not within" rather than "below or above", so that a NaN, for which both
                // comparisons are false, would be refused too.
                if (!(*out.maxSlowdown >= 1 && *out.maxSlowdown <= 1e6))
                    f.Refuse(L"\"maxSlowdown\" is no ratio from 1 to 1000000");
            }
            out.a = ReadFacts(f.Object(L"a"));
            if (out.against) out.b = ReadFacts(f.Object(L"b"));
            if (f.Has(L"baseline")) {
                const Fields base = f.Object(L"baseline");
                out.baseline = BaselineRun{base.Text(L"engine"), base.Text(L"machine"), base.Text(L"start"),
                                           static_cast<unsigned>(base.Count(L"bitness", 64)),
                                           base.Has(L"file") ? base.Text(L"file") : std::wstring()};
            }
            if (f.Has(L"explore")) {
                out.explore = ReadExplore(f.Object(L"explore"), out.against);
                // The explore object doesn't hold this flag; it is taken from the head.
                out.explore->interrupted = out.interrupted;
            }
            names = ReadNames(f);
            if (out.explore && !names.empty()) f.Refuse(L"an explored run names cases: it takes none");
            // Fewer names than cases found is normal, as in a shard; more can't be.
            if (names.size() > out.found)
                f.Refuse(L"\"cases\" names " + std::to_wstring(names.size()) + L" cases of the " +
                         std::to_wstring(out.found) + L" found");
            // With one engine `b` is still as constructed and has no rules, so it passes.
            for (const RunFacts* facts : {&out.a, &out.b})
                for (const RuleNotice& r : facts->rules)
                    if (r.cases > names.size())
                        f.Refuse(L"the rule " + r.where + L" is in force for " + std::to_wstring(r.cases) +
                                 L" cases of the " + std::to_wstring(names.size()) + L" the file holds");
            part = Part::Cases;
            return;
        }
        if (f.Has(L"complete")) {
            const std::uint64_t count = f.Count(L"complete");
            // Both comparisons are needed. If the head names 3 cases and only 2 lines follow, a
            // closing count of 2 agrees with the lines but not with the head.
            if (count != out.cases.size() || count != names.size())
                f.Refuse(L"the file says it is complete with " + std::to_wstring(count) + L" cases, but it holds " +
                         std::to_wstring(out.cases.size()) + L" of the " + std::to_wstring(names.size()) +
                         L" its first line names");
            part = Part::Done;
            return;
        }
        Case c = ReadCase(f);
        const size_t i = out.cases.size();
        // Comes before names[i] is read, which would otherwise be out of range.
        if (i >= names.size())
            f.Refuse(L"a case beyond the " + std::to_wstring(names.size()) + L" the first line names: " + c.name);
        // The lines must follow the head's order; a swapped pair is refused at the first of the
        // two.
        if (c.name != names[i])
            f.Refuse(L"the case " + c.name + L" where the first line names " + names[i] + L" (case " +
                     std::to_wstring(i + 1) + L" of " + std::to_wstring(names.size()) + L")");
        // Places count from 0, so with 40 cases found 39 is the last.
        if (c.position >= out.found)
            f.Refuse(L"\"case\" " + std::to_wstring(c.position) + L" is beyond the " + std::to_wstring(out.found) +
                     L" cases found");
        // Names may repeat but places may not: the place is what tells two cases of one name
        // apart.
        if (!positions.insert(c.position).second)
            f.Refuse(L"\"case\" " + std::to_wstring(c.position) + L" is given to two cases");
        if (!out.against) {
            out.results.push_back(ReadResult(f.Object(L"result")));
        } else {
            out.pairs.push_back(ReadPair(f));
            // Copied while `c` is still whole; it is moved from at the end.
            Case b = c;
            b.output = f.Text(L"outputB");
            out.casesB.push_back(std::move(b));
        }
        if (out.baseline) {
            std::vector<std::uint64_t> us;
            f.Counts(L"baseline", [&us](std::uint64_t n) { us.push_back(n); });
            out.baseTimes.push_back(std::move(us));
        }
        // Added last: the size of this list is the index of the case being read, and a case counts
        // only once its result or pair has been accepted.
        out.cases.push_back(std::move(c));
    });
    // Still waiting for the head means that no line came at all.
    if (part == Part::Head) throw platform::Exception(path + L": empty, not a results file");
    // A file cut between two lines has only valid lines, so the closing line that did not come is
    // the one sign of it.
    if (part != Part::Done)
        throw platform::Exception(path + L": cut short: no last line marks it complete (" +
                                  std::to_wstring(out.cases.size()) + L" of the " + std::to_wstring(names.size()) +
                                  L" cases its first line names are there)");
    return out;
}

}  // namespace batch
