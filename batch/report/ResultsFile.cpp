#include "batch/report/ResultsFile.h"

#include <cstdint>
#include <optional>

#include "batch/judge/Outcomes.h"
#include "batch/report/Escape.h"
#include "batch/report/JsonLines.h"
#include "platform/base/Exception.h"

namespace batch {
namespace {

const wchar_t kForm[] = L"RekenBatch results 1";
// As many shards as --shard takes.
const std::uint64_t kMostShards = INT32_MAX;

template <class E>
const wchar_t* KeyOf(E outcome) {
    return RowOf(outcome).key;
}

Json FactsJson(const RunFacts& f) {
    Json o;
    o["identity"] = JsonText(f.identity);
    o["progId"] = JsonText(f.progId);
    o["version"] = JsonText(f.version);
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
    return o;
}

Json DifferencesJson(const std::vector<Difference>& differences) {
    Json list = Json::array();
    for (const Difference& d : differences)
        list.push_back(Json::array({JsonText(d.path), JsonText(d.expected), JsonText(d.actual)}));
    return list;
}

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
    o["accepted"] = JsonText(kAccepted[static_cast<int>(r.accepted)]);
    o["codeFile"] = JsonText(kCodeFile[static_cast<int>(r.codeFile)]);
    o["raw"] = JsonText(r.rawOutput);
    o["us"] = r.microseconds;
    return o;
}

Json CaseJson(const Case& c) {
    Json o;
    o["case"] = c.position;
    o["name"] = JsonText(c.name);
    o["input"] = JsonText(c.input);
    o["hist1"] = JsonText(c.hist1);
    o["hist2"] = JsonText(c.hist2);
    o["expected"] = JsonText(c.expected);
    o["codeFile"] = JsonText(c.codeFile);
    o["output"] = JsonText(c.output);
    o["origin"] = JsonText(c.origin);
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
    f.Refuse(std::wstring(L"\"") + name + L"\" is not known: " + text);
}

template <class E, size_t N>
E OutcomeOf(const Fields& f, const wchar_t* name, const OutcomeRow<E> (&rows)[N]) {
    const std::wstring text = f.Text(name);
    for (const OutcomeRow<E>& row : rows)
        if (text == row.key) return row.outcome;
    f.Refuse(std::wstring(L"\"") + name + L"\" is no outcome: " + text);
}

RunFacts ReadFacts(const Fields& f) {
    RunFacts facts;
    facts.identity = f.Text(L"identity");
    facts.progId = f.Text(L"progId");
    facts.version = f.Text(L"version");
    const std::wstring separator = f.Text(L"decimalSeparator");
    facts.decimalSeparator = separator.empty() ? L'.' : separator[0];
    facts.bitness = static_cast<unsigned>(f.Count(L"bitness", 64));
    facts.windowFailure = f.Text(L"windowFailure");
    facts.dll = f.Text(L"dll");
    facts.dllVersion = f.Text(L"dllVersion");
    facts.runMilliseconds = f.Count(L"ms");
    facts.startTime = f.Text(L"start");
    facts.machine = f.Text(L"machine");
    facts.shard = static_cast<unsigned>(f.Count(L"shard", kMostShards));
    facts.shards = static_cast<unsigned>(f.Count(L"shards", kMostShards));
    return facts;
}

std::vector<Difference> ReadDifferences(const Fields& f, const wchar_t* name) {
    std::vector<Difference> out;
    const wchar_t* const notOne = L"a difference is not [path, A, B]";
    for (const Json& d : f.Array(name)) {
        if (!d.is_array() || d.size() != 3) f.Refuse(notOne);
        out.push_back({TextOf(f, d[0], notOne), TextOf(f, d[1], notOne), TextOf(f, d[2], notOne)});
    }
    return out;
}

CaseResult ReadResult(const Fields& f) {
    CaseResult r;
    r.finished = f.Flag(L"finished");
    r.outcome = OutcomeOf(f, L"outcome", kOutcomeRows);
    r.called = f.Flag(L"called");
    r.output = f.Flag(L"output");
    r.resultCode = static_cast<long>(f.Number(L"code", INT32_MIN, INT32_MAX));
    r.elapsedMilliseconds = f.Count(L"ms");
    r.message = f.Text(L"message");
    r.differences = ReadDifferences(f, L"differences");
    r.differenceTotal = f.Count(L"differenceTotal", SIZE_MAX);
    r.numericOnly = f.Has(L"numericOnly") && f.Flag(L"numericOnly");  // absent from older files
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

}  // namespace

std::wstring ResultsText(const RunResults& results) {
    Json head;
    head["results"] = JsonText(kForm);
    head["run"] = JsonText(results.run);
    head["found"] = results.found;
    head["interrupted"] = results.interrupted;
    head["against"] = results.against;
    head["repeats"] = results.repeats;
    head["a"] = FactsJson(results.a);
    if (results.against) head["b"] = FactsJson(results.b);
    if (results.maxSlowdown) head["maxSlowdown"] = *results.maxSlowdown;
    std::wstring text = JsonLine(head);
    for (size_t i = 0; i < results.cases.size(); ++i) {
        Json line = CaseJson(results.cases[i]);
        if (!results.against) {
            line["result"] = ResultJson(results.results[i]);
        } else {
            const PairResult& p = results.pairs[i];
            line["outputB"] = JsonText(results.casesB[i].output);
            line["pair"] = JsonText(KeyOf(p.outcome));
            line["hasExpected"] = p.hasExpected;
            line["differences"] = DifferencesJson(p.differences);
            line["differenceTotal"] = p.differenceTotal;
            line["numericOnly"] = p.numericOnly;
            line["message"] = JsonText(p.message);
            line["a"] = ResultJson(p.a);
            line["b"] = ResultJson(p.b);
        }
        text += JsonLine(line);
    }
    return text;
}

RunResults ParseResults(const std::wstring& text, const std::wstring& path) {
    RunResults out;
    bool head = true;
    ForEachJsonLine(text, path, [&](const Fields& f, size_t) {
        if (head) {
            if (!f.Has(L"results") || f.Text(L"results") != kForm)
                f.Refuse(L"not a results file of this RekenBatch (its first line names no \"" + std::wstring(kForm) +
                         L"\")");
            out.run = f.Text(L"run");
            out.found = f.Count(L"found", SIZE_MAX);
            out.interrupted = f.Flag(L"interrupted");
            out.against = f.Flag(L"against");
            out.repeats = static_cast<unsigned>(f.Count(L"repeats", UINT32_MAX));
            if (f.Has(L"maxSlowdown")) out.maxSlowdown = f.Real(L"maxSlowdown");
            out.a = ReadFacts(f.Object(L"a"));
            if (out.against) out.b = ReadFacts(f.Object(L"b"));
            head = false;
            return;
        }
        Case c = ReadCase(f);
        if (!out.against) {
            out.results.push_back(ReadResult(f.Object(L"result")));
        } else {
            PairResult p;
            p.outcome = OutcomeOf(f, L"pair", kPairRows);
            p.hasExpected = f.Flag(L"hasExpected");
            p.differences = ReadDifferences(f, L"differences");
            p.differenceTotal = f.Count(L"differenceTotal", SIZE_MAX);
            p.numericOnly = f.Has(L"numericOnly") && f.Flag(L"numericOnly");  // absent from older files
            p.message = f.Text(L"message");
            p.a = ReadResult(f.Object(L"a"));
            p.b = ReadResult(f.Object(L"b"));
            out.pairs.push_back(std::move(p));
            Case b = c;
            b.output = f.Text(L"outputB");
            out.casesB.push_back(std::move(b));
        }
        out.cases.push_back(std::move(c));
    });
    if (head) throw platform::Exception(path + L": empty, not a results file");
    return out;
}

}  // namespace batch
