/*
 * Writes a run's results as lines of JSON and reads them back. ResultsText puts out a head line
 * for the run and then a line per case; ParseResults takes the first line as the head, and its
 * `against` flag decides how the later lines are read. The Read functions mirror the Json
 * functions key by key, so a key that is renamed or added on one side must be changed on the other
 * as well. Enum values are stored as words, not as numbers. Input that does not fit goes to
 * Fields::Refuse, which the code relies on not to return.
 */
#include "batch/report/ResultsFile.h"

#include <cstdint>
#include <cwchar>
#include <optional>

#include "batch/judge/Outcomes.h"
#include "batch/report/Escape.h"
#include "batch/report/JsonLines.h"
#include "batch/report/JsonWriter.h"
#include "platform/base/Exception.h"

namespace batch {
namespace {

// ParseResults compares this text as a whole, so changing it in any way makes files written before
// unreadable. A key that older files lack can instead be read with a Has check, as for
// numericOnly.
const wchar_t kForm[] = L"RekenBatch results 1";

// Serves case outcomes and pair outcomes alike, since RowOf finds the row for either type.
// OutcomeOf is the way back.
template <class E>
const wchar_t* KeyOf(E outcome) {
    return RowOf(outcome).key;
}

// `merged` is not written, so the list of shards in a merged run's facts does not survive being
// saved and read.
std::wstring FactsJson(const RunFacts& f) {
    return JsonObject()
        .Text(L"identity", f.identity)
        .Text(L"progId", f.progId)
        .Text(L"version", f.version)
        .Text(L"decimalSeparator", std::wstring(1, f.decimalSeparator))
        .Number(L"bitness", f.bitness)
        .Text(L"windowFailure", f.windowFailure)
        .Text(L"dll", f.dll)
        .Text(L"dllVersion", f.dllVersion)
        .Number(L"ms", static_cast<long long>(f.runMilliseconds))
        .Text(L"start", f.startTime)
        .Text(L"machine", f.machine)
        .Number(L"shard", f.shard)
        .Number(L"shards", f.shards)
        .Done();
}

std::wstring DifferencesJson(const std::vector<Difference>& differences) {
    std::wstring s = L"[";
    // The opening bracket alone has size 1, so a comma goes before each difference except the
    // first.
    for (const Difference& d : differences)
        s += (s.size() > 1 ? L"," : L"") +
             (L"[" + JsonString(d.path) + L"," + JsonString(d.expected) + L"," + JsonString(d.actual) + L"]");
    return s + L"]";
}

// The place of a word in these two tables is the number of its enum value: ResultJson indexes them
// with the enum, and ReadResult casts the place found back to it. Reordering either the enum or
// its table alone would silently swap meanings, and a new enum value needs its word here.
const wchar_t* const kAccepted[] = {L"no", L"created", L"changed"};
const wchar_t* const kCodeFile[] = {L"none", L"written", L"removed"};

std::wstring ResultJson(const CaseResult& r) {
    return JsonObject()
        .Flag(L"finished", r.finished)
        .Text(L"outcome", KeyOf(r.outcome))
        .Flag(L"called", r.called)
        .Flag(L"output", r.output)
        .Number(L"code", r.resultCode)
        .Number(L"ms", static_cast<long long>(r.elapsedMilliseconds))
        .Text(L"message", r.message)
        .Raw(L"differences", DifferencesJson(r.differences))
        .Number(L"differenceTotal", static_cast<long long>(r.differenceTotal))
        .Flag(L"numericOnly", r.numericOnly)
        .Text(L"accepted", kAccepted[static_cast<int>(r.accepted)])
        .Text(L"codeFile", kCodeFile[static_cast<int>(r.codeFile)])
        .Text(L"raw", r.rawOutput)
        .Raw(L"us", NumbersJson(r.microseconds))
        .Done();
}

// Returns the object still open, so that ResultsText can add the result to the same line before
// calling Done.
JsonObject CaseJson(const Case& c) {
    JsonObject o;
    o.Number(L"case", static_cast<long long>(c.position))
        .Text(L"name", c.name)
        .Text(L"input", c.input)
        .Text(L"hist1", c.hist1)
        .Text(L"hist2", c.hist2)
        .Text(L"expected", c.expected)
        .Text(L"codeFile", c.codeFile)
        .Text(L"output", c.output)
        .Text(L"origin", c.origin);
    // The two codes are written only when the case has them, and ReadCase tests for the key, so a
    // code of 0 stays distinct from no code at all.
    if (c.listCode) o.Number(L"listCode", *c.listCode);
    if (c.fileCode) o.Number(L"fileCode", *c.fileCode);
    return o;
}

// One of the words; its place among them.
template <size_t N>
int OneOf(const Fields& f, const wchar_t* name, const wchar_t* const (&words)[N]) {
    const std::wstring text = f.Text(name);
    for (size_t i = 0; i < N; ++i)
        if (text == words[i]) return static_cast<int>(i);
    // No return follows, here or in OutcomeOf: Refuse has to leave by an exception, or the
    // function would end without a value.
    f.Refuse(std::wstring(L"\"") + name + L"\" is not known: " + text);
}

// Looks a stored key up in the table it is given: kOutcomeRows for the result on one engine,
// kPairRows for the verdict on a pair. The type of the rows sets the type returned.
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
    // An empty text has no first character to take, so the point stands in, which is also the
    // default in RunFacts. Of a longer text only the first character counts.
    facts.decimalSeparator = separator.empty() ? L'.' : separator[0];
    facts.bitness = static_cast<unsigned>(f.Count(L"bitness"));
    facts.windowFailure = f.Text(L"windowFailure");
    facts.dll = f.Text(L"dll");
    facts.dllVersion = f.Text(L"dllVersion");
    facts.runMilliseconds = f.Count(L"ms");
    facts.startTime = f.Text(L"start");
    facts.machine = f.Text(L"machine");
    facts.shard = static_cast<unsigned>(f.Count(L"shard"));
    facts.shards = static_cast<unsigned>(f.Count(L"shards"));
    return facts;
}

std::vector<Difference> ReadDifferences(const Fields& f, const wchar_t* name) {
    std::vector<Difference> out;
    for (const JsonValue& d : f.Array(name).items) {
        // The shape is checked before the three parts are taken by index below, so a short or
        // wrongly typed entry is refused instead of read out of bounds.
        if (d.type != JsonValue::Type::Array || d.items.size() != 3) f.Refuse(L"a difference is not [path, A, B]");
        for (const JsonValue& part : d.items)
            if (part.type != JsonValue::Type::String) f.Refuse(L"a difference is not [path, A, B]");
        out.push_back({d.items[0].text, d.items[1].text, d.items[2].text});
    }
    return out;
}

CaseResult ReadResult(const Fields& f) {
    CaseResult r;
    r.finished = f.Flag(L"finished");
    r.outcome = OutcomeOf(f, L"outcome", kOutcomeRows);
    r.called = f.Flag(L"called");
    r.output = f.Flag(L"output");
    r.resultCode = static_cast<long>(f.Number(L"code"));
    r.elapsedMilliseconds = f.Count(L"ms");
    r.message = f.Text(L"message");
    r.differences = ReadDifferences(f, L"differences");
    r.differenceTotal = f.Count(L"differenceTotal");
    r.numericOnly = f.Has(L"numericOnly") && f.Flag(L"numericOnly");  // absent from older files
    r.accepted = static_cast<Accepted>(OneOf(f, L"accepted", kAccepted));
    r.codeFile = static_cast<CodeFileChange>(OneOf(f, L"codeFile", kCodeFile));
    r.rawOutput = f.Text(L"raw");
    f.Counts(L"us", [&r](unsigned long long us) { r.microseconds.push_back(us); });
    return r;
}

Case ReadCase(const Fields& f) {
    Case c;
    c.position = f.Count(L"case");
    c.name = f.Text(L"name");
    c.input = f.Text(L"input");
    c.hist1 = f.Text(L"hist1");
    c.hist2 = f.Text(L"hist2");
    c.expected = f.Text(L"expected");
    c.codeFile = f.Text(L"codeFile");
    c.output = f.Text(L"output");
    c.origin = f.Text(L"origin");
    if (f.Has(L"listCode")) c.listCode = static_cast<long>(f.Number(L"listCode"));
    if (f.Has(L"fileCode")) c.fileCode = static_cast<long>(f.Number(L"fileCode"));
    return c;
}

}  // namespace

// With one engine `results` must be as long as `cases`; with two, `pairs` and `casesB` must be.
// The loop goes by `cases` and does not check the others.
std::wstring ResultsText(const RunResults& results) {
    JsonObject head;
    head.Text(L"results", kForm)
        .Text(L"run", results.run)
        .Number(L"found", static_cast<long long>(results.found))
        .Flag(L"interrupted", results.interrupted)
        .Flag(L"against", results.against)
        .Number(L"repeats", results.repeats)
        .Raw(L"a", FactsJson(results.a));
    // B's facts are written only for a run on two engines; ParseResults asks for them under the
    // same condition.
    if (results.against) head.Raw(L"b", FactsJson(results.b));
    if (results.maxSlowdown) head.Raw(L"maxSlowdown", std::to_wstring(*results.maxSlowdown));
    std::wstring text = head.Done() + L"\n";
    for (size_t i = 0; i < results.cases.size(); ++i) {
        JsonObject line = CaseJson(results.cases[i]);
        if (!results.against) {
            line.Raw(L"result", ResultJson(results.results[i]));
        } else {
            const PairResult& p = results.pairs[i];
            // Of B's case only the output is stored. The other fields are taken to equal A's, and
            // ParseResults fills them in from there.
            line.Text(L"outputB", results.casesB[i].output)
                .Text(L"pair", KeyOf(p.outcome))
                .Flag(L"hasExpected", p.hasExpected)
                .Raw(L"differences", DifferencesJson(p.differences))
                .Number(L"differenceTotal", static_cast<long long>(p.differenceTotal))
                .Flag(L"numericOnly", p.numericOnly)
                .Text(L"message", p.message)
                .Raw(L"a", ResultJson(p.a))
                .Raw(L"b", ResultJson(p.b));
        }
        text += line.Done() + L"\n";
    }
    return text;
}

// Goes through the lines with a single callback, in which `head` tells the first line from the
// rest. What the head line sets in `out` must be there before a case line is read, since
// `out.against` picks the fields to expect.
RunResults ParseResults(const std::wstring& text, const std::wstring& path) {
    RunResults out;
    bool head = true;
    ForEachJsonLine(text, path, [&](const Fields& f) {
        if (head) {
            // The form is checked before any other field, so a file of another kind is refused
            // with this message and not for some field it lacks.
            if (!f.Has(L"results") || f.Text(L"results") != kForm)
                f.Refuse(L"not a results file of this RekenBatch (its first line names no \"" + std::wstring(kForm) +
                         L"\")");
            out.run = f.Text(L"run");
            out.found = f.Count(L"found");
            out.interrupted = f.Flag(L"interrupted");
            out.against = f.Flag(L"against");
            out.repeats = static_cast<unsigned>(f.Count(L"repeats"));
            // Without the key the limit stays unset, which is not the same as a limit of 0.
            if (f.Has(L"maxSlowdown")) {
                const std::wstring& limit = f.Member(L"maxSlowdown", JsonValue::Type::Number).text;
                out.maxSlowdown = std::wcstod(limit.c_str(), nullptr);
            }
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
            p.differenceTotal = f.Count(L"differenceTotal");
            p.numericOnly = f.Has(L"numericOnly") && f.Flag(L"numericOnly");  // absent from older files
            p.message = f.Text(L"message");
            p.a = ReadResult(f.Object(L"a"));
            p.b = ReadResult(f.Object(L"b"));
            out.pairs.push_back(std::move(p));
            // B's case is copied from `c` while `c` is still whole; it is moved into `out.cases`
            // only at the end, so that step has to stay last.
            Case b = c;
            b.output = f.Text(L"outputB");
            out.casesB.push_back(std::move(b));
        }
        out.cases.push_back(std::move(c));
    });
    // `head` is still set only if the callback never ran, which means that the text gave no line
    // at all.
    if (head) throw platform::Exception(path + L": empty, not a results file");
    return out;
}

}  // namespace batch
