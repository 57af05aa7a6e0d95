/*
 * Words the results of a run over two engines as a line per case, a closing console report and a
 * JUnit XML document. One index names the same case in cases, pairs and the speed figures, so
 * these must be in the same order and cover the same cases. The helpers CodeText, Reason and
 * Details word a mismatch once, and both the console report and the XML draw on them. SpeedSection
 * puts a speed comparison into words without measuring or judging anything itself. The functions
 * read their arguments, return text and keep nothing between calls.
 */
#include "batch/report/PairReport.h"

#include <algorithm>
#include <cwchar>

#include "batch/judge/PairTimes.h"
#include "batch/report/PathTable.h"
#include "batch/report/PlainText.h"
#include "batch/report/ReportText.h"

namespace batch {
namespace {

// An empty message fails the test too, so PairLine does not print a bracket with nothing after the
// side's letter.
bool OneLine(const std::wstring& s) { return !s.empty() && s.find(L'\n') == std::wstring::npos; }

// Why a side failed, for a case line.
std::wstring Reason(const CaseResult& r) { return r.message.empty() ? std::wstring(L"failed") : r.message; }

std::wstring CodeText(const PairResult& p) {
    return L"result code: A " + std::to_wstring(p.a.resultCode) + L", B " + std::to_wstring(p.b.resultCode);
}

// The lines under a case that is not the same.
std::wstring Details(const PairResult& p) {
    // Lines are gathered in a fixed order: codes, failures by side, general message, single
    // differences, the note on a cut list, then the match with the expected output.
    std::wstring out;
    // Every entry is set four spaces in and ends with its own line break, so the caller can append
    // the result straight under the case's name.
    auto line = [&out](const std::wstring& text) { out += L"    " + Indented(text, L"    ") + L"\n"; };
    if (p.outcome == PairOutcome::CodeDiffers) line(CodeText(p));
    // BothFailed passes this test and the next one, so such a case gets a line for A followed by
    // one for B.
    if (p.outcome == PairOutcome::OnlyAFailed || p.outcome == PairOutcome::BothFailed) line(L"A: " + Reason(p.a));
    if (p.outcome == PairOutcome::OnlyBFailed || p.outcome == PairOutcome::BothFailed) line(L"B: " + Reason(p.b));
    if (p.outcome == PairOutcome::NotRun) line(kNotRunMessage);
    // Not tied to an outcome: a case that differs can show a message here and its list of
    // differences below it.
    if (!p.message.empty()) line(p.message);
    for (const Difference& d : p.differences) line(DifferenceLine(d, L"A", L"B"));
    // The list may hold fewer differences than were found, so the cut is worked out from the
    // number kept and the total.
    const std::wstring cut = DifferencesCut(p.differences.size(), p.differenceTotal);
    if (!cut.empty()) line(cut);
    // Three states matter: no value adds no line, while true and false each add their own. Testing
    // the value alone would lose the first.
    const std::optional<bool> matched = AMatchedExpected(p);
    if (matched) line(*matched ? L"A matched its expected output" : L"A did not match its expected output");
    return out;
}

// Why the gate could not judge a case.
std::wstring NotComparedWhy(const SuiteSpeed& s, const CaseSpeed& c) {
    // The order of the tests carries meaning. Once the case without either time is dealt with, the
    // next two each mean exactly one missing time, and the last return is reached only when both
    // times exist. With a baseline, side A is the baseline, which is why its wording changes.
    if (!c.timesA && !c.timesB)
        return s.baseline ? L"not in the baseline, and no time in this run" : L"no time on A or B";
    if (!c.timesA) return s.baseline ? L"not in the baseline (or no calls there)" : L"no time on A";
    if (!c.timesB) return s.baseline ? L"no time in this run" : L"no time on B";
    // With callsA 2 and callsB 3 this ends in "(2 on A, 3 on B)".
    return L"too few calls for the test to tell (" + std::to_wstring(c.callsA) + L" on A, " +
           std::to_wstring(c.callsB) + L" on B)";
}

// The summary line is always written, but the list and its heading only appear when some case
// slowed down.
std::wstring TimesSection(const std::vector<Case>& cases, const std::vector<PairResult>& pairs) {
    const TimeComparison t = CompareTimes(pairs, 5);
    std::wstring out = L"\n" + TimesLine(t, pairs.size()) + L"\n";
    if (!t.slowedMost.empty()) out += L"Slowed down most:\n";
    for (size_t i : t.slowedMost) {
        const PairResult& p = pairs[i];
        // CaseRatio is dereferenced without a test, so slowedMost must hold only cases for which
        // it gives a ratio.
        out += Pad(L"  " + RatioText(*CaseRatio(p)) + L"x", 10) + Seconds(p.a.elapsedMilliseconds) + L" -> " +
               Seconds(p.b.elapsedMilliseconds) + L"  " + cases[i].name + L"\n";
    }
    return out;
}

// The slowest cases by the slower of their two times.
std::wstring Slowest(const std::vector<Case>& cases, const std::vector<PairResult>& pairs, unsigned count) {
    // A case ranks by its worse side: with 200 ms on A and 900 ms on B it counts as 900 and comes
    // before one with 800 and 850.
    auto slower = [&pairs](size_t i) {
        return std::max(pairs[i].a.elapsedMilliseconds, pairs[i].b.elapsedMilliseconds);
    };
    // Positions are sorted rather than the results, because the same position is needed afterwards
    // to find the case's name.
    std::vector<size_t> order;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].outcome != PairOutcome::NotRun) order.push_back(i);
    // A stable sort keeps cases of equal time in the order of the run, so the list does not
    // shuffle between reports.
    std::stable_sort(order.begin(), order.end(), [&slower](size_t x, size_t y) { return slower(x) > slower(y); });
    // Only ever shortens the list. Resizing to a larger count would append zeros and name the
    // first case again.
    if (order.size() > count) order.resize(count);
    std::wstring out = L"\nSlowest cases:\n";
    for (size_t i : order)
        out += L"  A " + Seconds(pairs[i].a.elapsedMilliseconds) + L"  B " + Seconds(pairs[i].b.elapsedMilliseconds) +
               L"  " + cases[i].name + L"\n";
    return out;
}

// "A matched the expected outputs of 3 of 4 cases that have one."
std::wstring ExpectedLine(const std::vector<PairResult>& pairs) {
    // Cases without an expected output stay out of both figures, so "3 of 4" can come from a run
    // of many more cases.
    size_t have = 0, matched = 0;
    for (const PairResult& p : pairs) {
        const std::optional<bool> m = AMatchedExpected(p);
        if (!m) continue;
        ++have;
        if (*m) ++matched;
    }
    // No line at all, rather than "0 of 0", when no case has an expected output.
    if (have == 0) return std::wstring();
    return L"A matched the expected outputs of " + std::to_wstring(matched) + L" of " +
           Plural(have, L"case that has one", L"cases that have one") + L"\n";
}

}  // namespace

// Both the console report and the JUnit report take their totals from this tally, so they cannot
// disagree on a run.
PairCounts CountPairs(const std::vector<PairResult>& pairs) {
    PairCounts n;
    for (const PairResult& p : pairs) n.Add(p.outcome);
    return n;
}

std::wstring PairLine(const Case& c, const PairResult& p) {
    // The tag is padded to nine columns so that names line up: "DIFFER" takes six and leaves three
    // spaces.
    std::wstring line = Pad(PairTag(p.outcome), 9) + c.name;
    switch (p.outcome) {
        case PairOutcome::Differ:
            // A case can differ without listed differences; it then gets the tag and name without
            // a count.
            if (!p.differences.empty())
                line += L"  (" + DifferenceCount(p.differences.size(), p.differenceTotal) + L")";
            break;
        case PairOutcome::CodeDiffers: line += L"  (" + CodeText(p) + L")"; break;
        case PairOutcome::OnlyAFailed:
            // A message of several lines would break the one-line form and is left for the closing
            // report. A short one still goes through PrintableLine, since control characters in it
            // could act on the terminal.
            if (OneLine(p.a.message)) line += L"  (A: " + PrintableLine(p.a.message) + L")";
            break;
        case PairOutcome::OnlyBFailed:
            if (OneLine(p.b.message)) line += L"  (B: " + PrintableLine(p.b.message) + L")";
            break;
        // Same, BothFailed and NotRun show only their tag and name; two failure reasons are left
        // to the closing report.
        default: break;
    }
    return line + L"\n";
}

std::wstring PairFinalReport(const std::vector<Case>& cases, const std::vector<PairResult>& pairs, const RunFacts& a,
                             const RunFacts& b, bool interrupted, unsigned slowest, const SuiteSpeed* speed) {
    // The details are collected first so that the heading is written only when there is something
    // under it. Cases not run are kept out, as they are summed up further down instead of being
    // listed one by one.
    std::wstring out, notSame;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].outcome != PairOutcome::Same && pairs[i].outcome != PairOutcome::NotRun)
            notSame += L"  " + cases[i].name + L"\n" + Details(pairs[i]);
    if (!notSame.empty()) out += L"\nNot the same:\n" + notSame;
    out += TimesSection(cases, pairs) + BitnessLine(a, b);
    if (speed) out += SpeedSection(cases, *speed);
    // A count of zero, the default, turns the list off.
    if (slowest > 0 && !cases.empty()) out += Slowest(cases, pairs, slowest);
    out += PathSection(PathTable(pairs));
    out += L"\n" + EnginesLine(a, b) + EngineLines(a, L"A") + EngineLines(b, L"B");
    out += ExpectedLine(pairs);
    const PairCounts n = CountPairs(pairs);
    if (interrupted)
        out += n[PairOutcome::NotRun] > 0
                   ? L"Interrupted: " + Plural(n[PairOutcome::NotRun], L"case", L"cases") + L" not run\n"
                   : std::wstring(L"Interrupted after every case had run\n");
    // Kinds other than Failure and Error are not asked for; an empty breakdown drops the whole
    // line, so a run where everything agrees goes straight to the verdict.
    const std::wstring notSameKinds = Breakdown(n, {Kind::Failure, Kind::Error});
    if (!notSameKinds.empty())
        out += L"Same " + std::to_wstring(n[PairOutcome::Same]) + L"; not the same: " + notSameKinds + L"\n";
    const size_t notRun = n[PairOutcome::NotRun];
    // NotSame() has to include the cases not run, since they are taken off here and passed on
    // separately. With 6 same, 4 not the same and 1 of those not run, the verdict gets 6, 3 and 1.
    // If they were not included, the unsigned subtraction could wrap.
    return out + VerdictLine(n[PairOutcome::Same], L"same", n.NotSame() - notRun, L"not the same", notRun, speed) +
           L"\n";
}

std::wstring SpeedSection(const std::vector<Case>& cases, const SuiteSpeed& s) {
    const unsigned repeats = s.repeats;
    // Takes microseconds and writes milliseconds with three decimals, so 1500 becomes "1.500 ms"
    // and no microsecond is lost.
    auto ms = [](double us) {
        wchar_t text[32];
        std::swprintf(text, 32, L"%.3f ms", us / 1000.0);
        return std::wstring(text);
    };
    // With one repeat or none given, the heading does not state a number of calls, as that can
    // then vary by case.
    std::wstring out = L"\nSpeed, " +
                       (repeats > 1 ? L"the median of " + std::to_wstring(repeats) + L" calls a case"
                                    : std::wstring(L"a case's calls' median")) +
                       L": ";
    // Without a counted case there is no ratio to show, so s.ratio and the interval are not read
    // here.
    if (s.counted == 0) {
        out += s.baseline ? L"no case could be timed both in the baseline and in this run\n"
                          : L"no case could be timed on both engines\n";
    } else {
        out += L"B/A " + RatioText(s.ratio) + L" over " + Plural(s.counted, L"timed case", L"timed cases");
        // The interval is shown from two counted cases on; with a single case only the ratio
        // appears.
        if (s.counted >= 2) out += L" (95 % interval " + RatioText(s.low) + L" to " + RatioText(s.high) + L")";
        out += L"\n";
    }
    if (!s.tooShort.empty()) {
        out += Plural(s.tooShort.size(), L"case", L"cases") + L" too short to time, not counted:";
        // At most ten names are written. With 12 cases the line gives ten and ends in ", ...",
        // while the count in front still says 12.
        for (size_t k = 0; k < s.tooShort.size() && k < 10; ++k) out += (k ? L", " : L" ") + cases[s.tooShort[k]].name;
        out += s.tooShort.size() > 10 ? L", ...\n" : L"\n";
    }
    if (!s.slowerCases.empty()) {
        out += L"Significantly slower than " + RatioText(s.limit) + L" times A:\n";
        // The stored values are positions that hold for both s.cases and cases, which ties each
        // figure to its name.
        for (size_t i : s.slowerCases) {
            const CaseSpeed& c = s.cases[i];
            out += Pad(L"  " + RatioText(c.ratio) + L"x", 9) + L" " + ms(c.medianA) + L" -> " + ms(c.medianB) + L"  " +
                   cases[i].name + L"\n";
        }
    }
    if (!s.notCompared.empty()) {
        out += L"Not compared (" + std::to_wstring(s.notCompared.size()) + L" of " +
               Plural(s.cases.size(), L"selected case", L"selected cases") + L"):\n";
        // Lists up to 20 cases with their reasons; with 23, the line after the loop reads "... and
        // 3 more".
        for (size_t k = 0; k < s.notCompared.size() && k < 20; ++k)
            out += L"  " + cases[s.notCompared[k]].name + L": " + NotComparedWhy(s, s.cases[s.notCompared[k]]) + L"\n";
        if (s.notCompared.size() > 20) out += L"  ... and " + std::to_wstring(s.notCompared.size() - 20) + L" more\n";
    }
    // The sections above appear with or without a gate. This part only explains the decision,
    // which comes from GateFailed().
    if (s.gate) {
        out += L"Speed gate --max-slowdown " + RatioText(s.limit) + L": ";
        if (!s.GateFailed()) {
            out += L"passed (no slowdown beyond it is significant)\n";
        } else {
            // Up to two reasons are gathered: B being slower, and cases left uncompared. The
            // second alone can explain a failed gate, so neither depends on the other.
            std::vector<std::wstring> why;
            std::wstring where;
            if (s.suiteSlower) where = L"over the suite";
            // The two places share one sentence: a slower suite with 2 slower cases gives "over
            // the suite and on 2 cases", and without the suite it starts at "on 2 cases".
            if (!s.slowerCases.empty())
                where += (where.empty() ? L"on " : L" and on ") + Plural(s.slowerCases.size(), L"case", L"cases");
            if (!where.empty()) why.push_back(L"B is slower than " + RatioText(s.limit) + L" times A " + where);
            // When nothing was counted, this replaces the number of uncompared cases, so the same
            // gap is not reported twice.
            if (s.counted == 0)
                why.push_back(L"no case was compared");
            else if (!s.notCompared.empty())
                why.push_back(Plural(s.notCompared.size(), L"selected case was", L"selected cases were") +
                              L" not compared");
            out += L"failed: ";
            for (size_t k = 0; k < why.size(); ++k) out += (k ? L"; " : L"") + why[k];
            out += L"\n";
        }
    }
    return out;
}

namespace {

std::wstring TimesText(const PairResult& p) {
    std::wstring text = L"A " + Seconds(p.a.elapsedMilliseconds) + L", B " + Seconds(p.b.elapsedMilliseconds);
    // The ratio is left out where CaseRatio has none to give; both times are still written.
    if (const std::optional<double> r = CaseRatio(p)) text += L", B/A " + RatioText(*r);
    return text;
}

// Why a pair is not the same, in one line: what readers show as the failure's text.
std::wstring PairReason(const PairResult& p) {
    // Gives a single line for readers that show little else; the full account goes into the
    // element's body through Details.
    switch (p.outcome) {
        case PairOutcome::Differ:
            // A message explains a difference better than a count does, so it wins, cut to its
            // first line.
            if (!p.message.empty()) return FirstLine(p.message);
            return L"outputs differ: " + DifferenceCount(p.differences.size(), p.differenceTotal);
        case PairOutcome::CodeDiffers: return CodeText(p);
        case PairOutcome::OnlyAFailed: return L"A: " + FirstLine(Reason(p.a));
        case PairOutcome::OnlyBFailed: return L"B: " + FirstLine(Reason(p.b));
        case PairOutcome::BothFailed: return L"A: " + FirstLine(Reason(p.a)) + L"; B: " + FirstLine(Reason(p.b));
        case PairOutcome::NotRun: return kNotRunMessage;
        // Leads to the empty string below; JUnitCase does not ask for a reason when the outcome is
        // Same.
        case PairOutcome::Same: break;
    }
    return std::wstring();
}

// The time given is the sum of both engines, the real cost of the case: 200 ms on A and 300 ms on
// B count as 500 ms.
std::wstring JUnitCase(const Case& c, const PairResult& p, const std::wstring& suite, const CaseSpeed* slower) {
    std::wstring x = L"    <testcase name=\"" + XmlEscape(c.name, true) + L"\" classname=\"" + XmlEscape(suite, true) +
                     L"\" time=\"" + SecondsText(p.a.elapsedMilliseconds + p.b.elapsedMilliseconds) + L"\">\n";
    if (p.outcome != PairOutcome::Same) {
        // The table row for the outcome decides between the element names and supplies the type,
        // so no outcome is spelled out here.
        const OutcomeRow<PairOutcome>& row = RowOf(p.outcome);
        x += JUnitProblem(JUnitElement(row.kind), row.junitType, PairReason(p), Details(p));
    } else if (slower) {
        // A reader takes one failure a case: a slowdown where the answers are the same.
        x += JUnitSlower(*slower);
    }
    // Written for every case, passed ones too, so both times can be read even where nothing
    // failed.
    x += L"      <system-out>" + XmlEscape(TimesText(p), false) + L"</system-out>\n";
    return x + L"    </testcase>\n";
}

}  // namespace

std::wstring PairJUnitReport(const std::vector<Case>& cases, const std::vector<PairResult>& pairs, const RunFacts& a,
                             const RunFacts& b, const SuiteSpeed* speed) {
    const PairCounts n = CountPairs(pairs);
    const std::wstring suite = L"RekenBatch " + a.identity + L" against";
    // Under a gate, a case significantly slower on B fails: where the answers are the same, as a failure of its own.
    std::vector<const CaseSpeed*> slower(cases.size(), nullptr);
    // Counts only the slow cases whose answers agree. A slow case that also differs is already in
    // the tally, and adding it again would make the head promise more failures than there are
    // elements. With 3 failures and 2 slow cases, one of them also differing, the head says 4.
    size_t slowerSame = 0;
    if (speed && speed->gate)
        for (size_t i : speed->slowerCases) {
            // Points into the caller's SuiteSpeed, which must stay unchanged until the cases below
            // are written.
            slower[i] = &speed->cases[i];
            if (pairs[i].outcome == PairOutcome::Same) ++slowerSame;
        }
    // The head carries the totals and comes first in the text, so they must be final before any
    // case is written.
    std::wstring x = JUnitHead(suite, a, cases.size(), n.JUnitFailures() + slowerSame, n.JUnitErrors());
    auto property = [&x](const std::wstring& name, const std::wstring& value) { x += JUnitProperty(name, value); };
    property(L"engine.progid", a.progId);
    // Holds pointers so that both sides share one loop without copying their facts; the names come
    // out as "engine.a.version" and "engine.b.version".
    for (const auto& [side, f] : {std::pair<const wchar_t*, const RunFacts*>{L"a", &a}, {L"b", &b}}) {
        const std::wstring prefix = L"engine." + std::wstring(side);
        property(prefix + L".version", f->version);
        property(prefix + L".dll", f->dll.empty() ? L"registered" : f->dll);
        property(prefix + L".bitness", std::to_wstring(f->bitness));
        if (!f->dll.empty()) property(prefix + L".dll.version", f->dllVersion);
    }
    // This property and the next describe side A alone; B's bitness is found under its own prefix.
    property(L"decimal.separator", std::wstring(1, a.decimalSeparator));
    property(L"bitness", std::to_wstring(a.bitness));
    if (speed && speed->gate) {
        x += JUnitSpeedProperties(*speed);
    }
    x += kJUnitPropertiesEnd;
    for (size_t i = 0; i < cases.size(); ++i) x += JUnitCase(cases[i], pairs[i], suite, slower[i]);
    // The path table covers both engines, while the rule notices are taken from A's facts.
    return x + JUnitSuiteOutput(PathTable(pairs), a.rules) + kJUnitTail;
}

}  // namespace batch
