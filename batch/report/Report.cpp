/*
 * Words the results of a run on one engine as case lines, a closing report and JUnit XML, and
 * supplies the engine and progress lines that a run over two engines uses as well. The results are
 * matched to the cases by index, so both lists must be in the same order. Count is the shared
 * tally behind the progress line, the closing report and the XML totals, and it treats an
 * unfinished result as not run.
 */
#include "batch/report/Report.h"

#include <algorithm>
#include <cwchar>

#include "batch/report/PathTable.h"
#include "batch/report/PlainText.h"
#include "batch/report/ReportText.h"

namespace batch {
namespace {

// Acceptance comes before the outcome: a case whose expected output was just written shows that,
// whatever its outcome.
const wchar_t* Tag(const CaseResult& r) {
    if (r.accepted == Accepted::Created) return L"CREATED";
    if (r.accepted == Accepted::Changed) return L"CHANGED";
    return RowOf(r.outcome).tag;
}

}  // namespace

Counts Count(const std::vector<CaseResult>& results) {
    Counts n;
    // An unfinished result's own outcome is ignored, as it says nothing until the case has ended.
    for (const CaseResult& r : results) n.Add(r.finished ? r.outcome : Outcome::NotRun);
    return n;
}

// A null side gives the labelled lines of a run on one engine; "A" or "B" gives a heading with
// indented lines under it.
std::wstring EngineLines(const RunFacts& f, const wchar_t* side) {
    const std::wstring engine = f.progId + L" " + PrintableLine(f.version) + L"\n";
    // Built even when there is no DLL path, but used below only when there is one.
    const std::wstring dll =
        f.dll + (f.dllVersion.empty() ? L"" : L" (file version " + f.dllVersion + L")") + L", not registered\n";
    // A bitness of 0 means it is not known, and its line is then left out.
    const std::wstring bits = f.bitness ? std::to_wstring(f.bitness) + L"-bit" : std::wstring();
    if (!side) {
        std::wstring out = L"Engine: " + engine;
        if (!f.dll.empty()) out += L"From: " + dll;
        if (!bits.empty()) out += L"Bitness: " + bits + L"\n";
        if (!f.windowFailure.empty()) out += L"Note: " + f.windowFailure + L"\n";
        return out;
    }
    std::wstring out = L"Engine " + std::wstring(side) + L": " + engine;
    out += f.dll.empty() ? L"  the registered engine\n" : L"  from " + dll;
    if (!bits.empty()) out += L"  in " + bits + L" workers\n";
    if (!f.windowFailure.empty()) out += L"  note: " + f.windowFailure + L"\n";
    return out;
}

std::wstring EnginesLine(const RunFacts& a, const RunFacts& b) {
    // Describes a side in one bracket: without a DLL and with bitness 64 it reads "(64-bit,
    // registered)".
    auto side = [](const RunFacts& f) {
        std::wstring where = f.dll.empty() ? L"registered" : f.dll;
        if (f.bitness) where = std::to_wstring(f.bitness) + L"-bit, " + where;
        return f.progId + L" " + PrintableLine(f.version) + L" (" + where + L")";
    };
    return L"A: " + side(a) + L" against B: " + side(b) + L"\n";
}

std::wstring BitnessLine(const RunFacts& a, const RunFacts& b) {
    // Silent when either bitness is unknown, since a difference cannot then be claimed.
    if (a.bitness == b.bitness || !a.bitness || !b.bitness) return std::wstring();
    return L"A and B ran in processes of different bitness (A " + std::to_wstring(a.bitness) + L"-bit, B " +
           std::to_wstring(b.bitness) + L"-bit): their times include what each bitness costs\n";
}

std::wstring CaseLine(const Case& c, const CaseResult& r) {
    std::wstring line = Pad(Tag(r), 9) + c.name;
    // An accepted case says what became of a placeholder it replaced.
    if ((r.outcome != Outcome::Passed || r.accepted != Accepted::No) && !r.message.empty() &&
        r.message.find(L'\n') == std::wstring::npos)
        line += L"  (" + PrintableLine(r.message) + L")";
    return line + L"\n";
}

// The first figure is the number of cases done, found by taking the unfinished ones off the total.
std::wstring ProgressCounts(const Counts& n, size_t total) {
    return std::to_wstring(total - n.Unfinished()) + L"/" + std::to_wstring(total) + L"  passed " +
           std::to_wstring(n[Outcome::Passed]) + L"  failed " + std::to_wstring(n.Failures()) + L"  errors " +
           std::to_wstring(n.Errors());
}

std::wstring PairProgressCounts(size_t same, size_t notSame, size_t total) {
    return std::to_wstring(same + notSame) + L"/" + std::to_wstring(total) + L" pairs  same " + std::to_wstring(same) +
           L"  not the same " + std::to_wstring(notSame);
}

std::wstring ProgressLine(const std::vector<CaseResult>& results, double elapsedSeconds) {
    const Counts n = Count(results);
    const size_t done = results.size() - n.Unfinished();
    std::wstring line = ProgressCounts(n, results.size()) + L"  " + Clock(elapsedSeconds) + L" elapsed";
    // The estimate assumes the remaining cases take as long on average as those done: 10 of 40
    // after 30 seconds gives 30 / 10 * 30, so 90 seconds left. The test avoids a division by zero
    // at the start and drops the estimate once all are done.
    if (done > 0 && done < results.size())
        line += L"  " + Clock(elapsedSeconds / static_cast<double>(done) * static_cast<double>(results.size() - done)) +
                L" left";
    return line;
}

namespace {

// "Slowest cases:" and a line per case, slowest first; ties in path order.
std::wstring Slowest(const std::vector<Case>& cases, const std::vector<CaseResult>& results, unsigned count) {
    // Unfinished cases have no final time and are left out, so the list can be shorter than asked
    // for.
    std::vector<size_t> order;
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].finished) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&results](size_t a, size_t b) {
        return results[a].elapsedMilliseconds > results[b].elapsedMilliseconds;
    });
    // The size test matters, because resize would otherwise grow the list with zeros and repeat
    // the first case.
    if (order.size() > count) order.resize(count);
    std::wstring out = L"\nSlowest cases:\n";
    for (size_t i : order) {
        std::wstring time = Seconds(results[i].elapsedMilliseconds);
        // Times are aligned right in 12 columns; a longer one is left whole, and the test keeps
        // the unsigned subtraction from wrapping.
        if (time.size() < 12) time.insert(0, 12 - time.size(), L' ');
        out += time + L"  " + cases[i].name + L"\n";
    }
    return out;
}

}  // namespace

std::wstring FinalReport(const std::vector<Case>& cases, const std::vector<CaseResult>& results, const RunFacts& facts,
                         bool interrupted, unsigned slowest, const SuiteSpeed* speed) {
    std::wstring out;
    // Three sections are filled in one pass over the cases, then written in a fixed order, each
    // with its heading only if it has content.
    std::wstring failures, errors, accepted;
    for (size_t i = 0; i < cases.size(); ++i) {
        const CaseResult& r = results[i];
        // Unfinished cases are not listed; they show up in the counts at the end.
        if (!r.finished) continue;
        const std::wstring& name = cases[i].name;
        // Comes before the test for a passed case, because a case that passed can still have had
        // files written, and those must be reported.
        if (r.accepted != Accepted::No)
            accepted += (r.accepted == Accepted::Created ? L"  created  " : L"  changed  ") + cases[i].expected + L"\n";
        // The code file is tracked apart from the expected output, so one case can add a line for
        // each.
        if (r.codeFile == CodeFileChange::Written)
            accepted += L"  code " + std::to_wstring(r.resultCode) + L"   " + cases[i].codeFile + L"\n";
        if (r.codeFile == CodeFileChange::Removed) accepted += L"  removed  " + cases[i].codeFile + L"\n";
        if (r.outcome == Outcome::Passed) continue;
        // A reference, so that everything appended below lands in the section the outcome belongs
        // to.
        std::wstring& section = IsError(r.outcome) ? errors : failures;
        section += L"  " + name + L"\n";
        if (!r.message.empty()) section += L"    " + Indented(r.message, L"    ") + L"\n";
        if (!r.rawOutput.empty()) section += L"    the engine's text is kept in " + r.rawOutput + L"\n";
        for (const Difference& d : r.differences) section += L"    " + DifferenceLine(d) + L"\n";
        // Tells the reader that more differences were found than are listed.
        const std::wstring cut = DifferencesCut(r.differences.size(), r.differenceTotal);
        if (!cut.empty()) section += L"    " + cut + L"\n";
    }
    if (!failures.empty()) out += L"\nFailures:\n" + failures;
    if (!errors.empty()) out += L"\nErrors:\n" + errors;
    if (!accepted.empty()) out += L"\nExpected outputs written:\n" + accepted;
    if (slowest > 0 && !cases.empty()) out += Slowest(cases, results, slowest);
    out += PathSection(PathTable(results));
    out += L"\n" + EngineLines(facts);
    const Counts n = Count(results);
    if (interrupted)
        out += n.Unfinished() > 0 ? L"Interrupted: " + Plural(n.Unfinished(), L"case", L"cases") + L" not run\n"
                                  : std::wstring(L"Interrupted after every case had run\n");
    // Kept apart so that failures and errors each get their own part of the line; when both are
    // empty the line is dropped.
    const std::wstring failedKinds = Breakdown(n, {Kind::Failure}), errorKinds = Breakdown(n, {Kind::Error});
    if (!failedKinds.empty() || !errorKinds.empty())
        out += L"Passed " + std::to_wstring(n[Outcome::Passed]) +
               (failedKinds.empty() ? L"" : L"; failed: " + failedKinds) +
               (errorKinds.empty() ? L"" : L"; errors: " + errorKinds) + L"\n";
    // Unfinished cases are handed over as a figure of their own, apart from the failed ones.
    return out + VerdictLine(n[Outcome::Passed], L"passed", n.Failed(), L"failed", n.Unfinished(), speed) + L"\n";
}

namespace {

// The <failure> or <error> of a case that did not pass.
std::wstring CaseProblem(const CaseResult& r) {
    // The body is built from the message, the place of the kept text, the differences and the note
    // on a cut list, in that order.
    std::wstring body = r.message;
    if (!r.rawOutput.empty()) body += L"\nthe engine's text is kept in " + r.rawOutput;
    // A line break goes only between entries, so a body that starts with a difference has no blank
    // first line.
    for (const Difference& d : r.differences) body += (body.empty() ? L"" : L"\n") + DifferenceLine(d);
    const std::wstring cut = DifferencesCut(r.differences.size(), r.differenceTotal);
    if (!cut.empty()) body += L"\n" + cut;
    // Readers show the message as the failure's text: the reason's first line; the body has it all.
    const std::wstring message =
        r.message.empty() ? DifferenceCount(r.differences.size(), r.differenceTotal) : FirstLine(r.message);
    // The row of the outcome supplies both the element's name and its type, which keeps them in
    // step with the tally by kind.
    const OutcomeRow<Outcome>& row = RowOf(r.outcome);
    return JUnitProblem(JUnitElement(row.kind), row.junitType, message, body);
}

}  // namespace

std::wstring JUnitReport(const std::vector<Case>& cases, const std::vector<CaseResult>& results, const RunFacts& facts,
                         const SuiteSpeed* speed) {
    const Counts n = Count(results);
    const std::wstring suite = L"RekenBatch " + facts.identity;
    // A passing case significantly slower than the kept times fails as slower.
    std::vector<const CaseSpeed*> slower(cases.size(), nullptr);
    size_t slowerPassed = 0;
    if (speed && speed->gate)
        for (size_t i : speed->slowerCases)
            if (i < cases.size() && results[i].finished && results[i].outcome == Outcome::Passed) {
                // Marked only when the case finished and passed. Any other case already has its
                // own problem element, and a second one would put the totals in the head out of
                // step. The pointer refers to the caller's SuiteSpeed, which must stay unchanged
                // until the text is complete.
                slower[i] = &speed->cases[i];
                ++slowerPassed;
            }
    // The head states the totals before any case is written, so slow cases that passed are added
    // to the failures here: 2 failures and 1 slow case give 3.
    std::wstring x = JUnitHead(suite, facts, cases.size(), n.JUnitFailures() + slowerPassed, n.JUnitErrors());
    auto property = [&x](const wchar_t* name, const std::wstring& value) { x += JUnitProperty(name, value); };
    property(L"engine.progid", facts.progId);
    property(L"engine.version", facts.version);
    property(L"decimal.separator", std::wstring(1, facts.decimalSeparator));
    property(L"bitness", std::to_wstring(facts.bitness));
    // The properties from here on appear only when there is something to say, so a reader cannot
    // count on finding them.
    if (!facts.windowFailure.empty()) property(L"engine.window", facts.windowFailure);
    if (!facts.dll.empty()) {
        property(L"engine.dll", facts.dll);
        property(L"engine.dll.version", facts.dllVersion);
    }
    if (speed && speed->gate) x += JUnitSpeedProperties(*speed);
    x += kJUnitPropertiesEnd;
    for (size_t i = 0; i < cases.size(); ++i) {
        // A copy, because an unfinished result is rewritten below and the caller's results must
        // stay as they are.
        CaseResult r = results[i];
        if (!r.finished) {
            // Gives an unfinished case the outcome and message that CaseProblem reads, so it is
            // reported as not run instead of with whatever it held.
            r.outcome = Outcome::NotRun;
            r.message = kNotRunMessage;
        }
        x += L"    <testcase name=\"" + XmlEscape(cases[i].name, true) + L"\" classname=\"" + XmlEscape(suite, true) +
             L"\" time=\"" + SecondsText(r.elapsedMilliseconds) + L"\"";
        if (r.outcome == Outcome::Passed) {
            // A passed case is a closed, empty element unless it was marked as slower, in which
            // case it holds that one failure.
            x += slower[i] ? L">\n" + JUnitSlower(*slower[i]) + L"    </testcase>\n" : L"/>\n";
            continue;
        }
        x += L">\n" + CaseProblem(r) + L"    </testcase>\n";
    }
    // The path table and the rule notices belong to the whole suite, so they follow the last case.
    return x + JUnitSuiteOutput(PathTable(results), facts.rules) + kJUnitTail;
}

}  // namespace batch
