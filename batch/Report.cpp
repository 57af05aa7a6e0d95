/*
 * Turns the results of a one-engine run into text: a line per case, a progress line, the closing
 * report and a JUnit XML document. The functions return strings and write nothing themselves, so
 * the caller decides where the text goes. Cases and results are parallel vectors: index i in one
 * belongs to index i in the other, and neither report checks that their lengths agree. Count is
 * the shared tally, so the progress line, the closing report and the XML agree on what passed,
 * failed or did not finish.
 */
#include "batch/Report.h"

#include <cwchar>

namespace batch {
namespace {

// An accepted output wins over the outcome, so a case whose expected file was just written shows
// that and not PASS or FAIL. The outcomes that are failures and not errors fall through to the
// default.
const wchar_t* Tag(const CaseResult& r) {
    if (r.accepted == Accepted::Created) return L"CREATED";
    if (r.accepted == Accepted::Changed) return L"CHANGED";
    switch (r.outcome) {
        case Outcome::Passed: return L"PASS";
        case Outcome::EngineError: return L"ERROR";
        case Outcome::Crashed: return L"CRASH";
        case Outcome::TimedOut: return L"TIMEOUT";
        default: return L"FAIL";
    }
}

// Text already at or past the width comes back whole: a long tag would shift its column but is not
// cut.
std::wstring Pad(std::wstring s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), L' ');
    return s;
}

std::wstring Clock(double seconds) {
    // Adding a half before the cast rounds to the nearest second: 59.6 becomes 60 and reads 1:00.
    const long total = static_cast<long>(seconds + 0.5);
    wchar_t text[32];
    // Hours appear only when needed: 125 seconds read 2:05 and 3725 read 1:02:05.
    if (total >= 3600)
        std::swprintf(text, 32, L"%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::swprintf(text, 32, L"%ld:%02ld", total / 60, total % 60);
    return text;
}

std::wstring SecondsText(std::uint64_t ms) {
    wchar_t text[32];
    // 1234 ms gives 1.234. The decimal mark is that of the C locale, a point unless the program
    // sets another.
    std::swprintf(text, 32, L"%.3f", static_cast<double>(ms) / 1000.0);
    return text;
}

// Messages span lines; in the console report they stay indented under their case.
std::wstring Indented(const std::wstring& text, const std::wstring& indent) {
    std::wstring out;
    for (wchar_t c : text) {
        // Dropping the carriage return turns CR LF into a plain line feed. The indent follows each
        // line feed and does not precede the first line, so callers write that one themselves.
        if (c == L'\r') continue;
        out += c;
        if (c == L'\n') out += indent;
    }
    return out;
}

// Nothing is escaped here; JUnitReport escapes the whole body after joining these lines.
std::wstring DifferenceLine(const Difference& d) {
    return d.path + L": expected \"" + d.expected + L"\", actual \"" + d.actual + L"\"";
}

std::wstring Plural(size_t n, const wchar_t* one, const wchar_t* many) {
    return std::to_wstring(n) + L" " + (n == 1 ? one : many);
}

// Text for an XML attribute or element: markup escaped, characters XML does
// not allow dropped, line breaks kept as references in attributes.
std::wstring XmlEscape(const std::wstring& s, bool attribute) {
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        // Two surrogate halves make one character and are copied together, with i moved past the
        // second. This test must come before the one for lone halves, which would otherwise drop
        // both.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            out += c;
            out += s[++i];
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // a lone half of a pair
        if (c == 0xFFFE || c == 0xFFFF) continue;
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            case L'"': out += attribute ? L"&quot;" : L"\""; break;
            // An XML parser reads a raw line break or tab in an attribute as a space; a reference
            // survives. In element text the raw character can stay.
            case L'\n': out += attribute ? L"&#10;" : L"\n"; break;
            case L'\r': out += attribute ? L"&#13;" : L"\r"; break;
            case L'\t': out += attribute ? L"&#9;" : L"\t"; break;
            default:
                // The other control characters are not allowed in XML 1.0 even as references, so
                // the break leaves them out.
                if (c < 0x20) break;
                out += c;
        }
    }
    return out;
}

}  // namespace

// Puts each result in one counter. The finished flag is tested first because a fresh CaseResult
// already says Passed, and a case that never ran would otherwise count as a pass. The switch has
// no default, so a new Outcome needs its own line here.
Counts Count(const std::vector<CaseResult>& results) {
    Counts n;
    for (const CaseResult& r : results) {
        if (!r.finished) {
            ++n.unfinished;
            continue;
        }
        switch (r.outcome) {
            case Outcome::Passed: ++n.passed; break;
            case Outcome::Differs: ++n.differs; break;
            case Outcome::WrongCode: ++n.wrongCode; break;
            case Outcome::NoExpected: ++n.noExpected; break;
            case Outcome::NoOutput: ++n.noOutput; break;
            case Outcome::BadExpected: ++n.badExpected; break;
            case Outcome::EngineError: ++n.engineErrors; break;
            case Outcome::Crashed: ++n.crashed; break;
            case Outcome::TimedOut: ++n.timedOut; break;
        }
    }
    return n;
}

std::wstring CaseLine(const Case& c, const CaseResult& r) {
    std::wstring line = Pad(Tag(r), 9) + c.name;
    // Only a one-line message fits behind the name; a longer one is left to FinalReport. FAIL is
    // padded to nine characters, so names start in the same column whatever the tag.
    if (r.outcome != Outcome::Passed && !r.message.empty() && r.message.find(L'\n') == std::wstring::npos)
        line += L"  (" + r.message + L")";
    return line + L"\n";
}

std::wstring ProgressLine(const std::vector<CaseResult>& results, double elapsedSeconds) {
    const Counts n = Count(results);
    const size_t done = results.size() - n.unfinished;
    // Errors are taken off the failed figure because they have a figure of their own on the same
    // line.
    std::wstring line = std::to_wstring(done) + L"/" + std::to_wstring(results.size()) + L"  passed " +
                        std::to_wstring(n.passed) + L"  failed " + std::to_wstring(n.Failed() - n.Errors()) +
                        L"  errors " + std::to_wstring(n.Errors()) + L"  " + Clock(elapsedSeconds) + L" elapsed";
    // The estimate takes the average per finished case: 10 of 40 done after 20 seconds is 2
    // seconds each, so the 30 others give 1:00 left. With none done there is no average and the
    // division would be by zero.
    if (done > 0 && done < results.size())
        line += L"  " + Clock(elapsedSeconds / static_cast<double>(done) * static_cast<double>(results.size() - done)) +
                L" left";
    return line;
}

std::wstring FinalReport(const std::vector<Case>& cases, const std::vector<CaseResult>& results, const RunFacts& facts,
                         bool interrupted) {
    std::wstring out;
    // One pass fills three lists, so each section keeps the order of the cases and an empty
    // section gets no heading.
    std::wstring failures, errors, accepted;
    for (size_t i = 0; i < cases.size(); ++i) {
        const CaseResult& r = results[i];
        // An unfinished case goes in no list; it shows only in the interrupted line's count.
        if (!r.finished) continue;
        const std::wstring& name = cases[i].name;
        // This stands before the test for Passed, so that an accepted case is listed even when it
        // counts as passed.
        if (r.accepted != Accepted::No)
            accepted += (r.accepted == Accepted::Created ? L"  created  " : L"  changed  ") + cases[i].expected + L"\n";
        if (r.outcome == Outcome::Passed) continue;
        // An error shows its message alone; differences are listed for failures only.
        if (IsError(r.outcome)) {
            errors += L"  " + name + L"\n    " + Indented(r.message, L"    ") + L"\n";
            continue;
        }
        failures += L"  " + name + L"\n";
        if (!r.message.empty()) failures += L"    " + Indented(r.message, L"    ") + L"\n";
        for (const Difference& d : r.differences) failures += L"    " + DifferenceLine(d) + L"\n";
    }
    if (!failures.empty()) out += L"\nFailures:\n" + failures;
    if (!errors.empty()) out += L"\nErrors:\n" + errors;
    if (!accepted.empty()) out += L"\nExpected outputs written:\n" + accepted;
    out += L"\nEngine: " + facts.progId + L" " + facts.version + L"\n";
    const Counts n = Count(results);
    if (interrupted) out += L"Interrupted: " + Plural(n.unfinished, L"case", L"cases") + L" not run\n";
    out += L"Passed " + std::to_wstring(n.passed) + L"; failed: " + std::to_wstring(n.differs) + L" differ, " +
           std::to_wstring(n.wrongCode) + L" wrong result code, " + std::to_wstring(n.noExpected) +
           L" no expected output, " + std::to_wstring(n.noOutput) + L" no output, " + std::to_wstring(n.badExpected) +
           L" unreadable expected output; errors: " + std::to_wstring(n.engineErrors) + L" engine error, " +
           std::to_wstring(n.crashed) + L" crashed, " + std::to_wstring(n.timedOut) + L" time-out\n";
    // Failed() is printed whole here, where ProgressLine takes Errors() off it.
    out += std::to_wstring(n.passed) + L" passed, " + std::to_wstring(n.Failed()) + L" failed\n";
    return out;
}

std::wstring JUnitReport(const std::vector<Case>& cases, const std::vector<CaseResult>& results,
                         const RunFacts& facts) {
    const Counts n = Count(results);
    std::uint64_t totalMs = 0;
    // This adds up the cases' own times. It is not the length of the run, which is shorter when
    // cases run side by side.
    for (const CaseResult& r : results) totalMs += r.elapsedMilliseconds;
    const std::wstring suite = L"RekenBatch " + facts.identity;
    std::wstring x = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += L"<testsuites name=\"" + XmlEscape(suite, true) + L"\" tests=\"" +
         std::to_wstring(cases.size() - n.unfinished) + L"\" failures=\"" + std::to_wstring(n.Failed() - n.Errors()) +
         L"\" errors=\"" + std::to_wstring(n.Errors()) + L"\" time=\"" + SecondsText(totalMs) + L"\">\n";
    x += L"  <testsuite name=\"" + XmlEscape(suite, true) + L"\" tests=\"" +
         std::to_wstring(cases.size() - n.unfinished) + L"\" failures=\"" + std::to_wstring(n.Failed() - n.Errors()) +
         L"\" errors=\"" + std::to_wstring(n.Errors()) + L"\" skipped=\"0\" time=\"" + SecondsText(totalMs) + L"\">\n";
    x += L"    <properties>\n";
    // Only the value is escaped, so the name must be free of markup, as the literals below are.
    auto property = [&x](const wchar_t* name, const std::wstring& value) {
        x += L"      <property name=\"" + std::wstring(name) + L"\" value=\"" + XmlEscape(value, true) + L"\"/>\n";
    };
    property(L"engine.progid", facts.progId);
    property(L"engine.version", facts.version);
    property(L"decimal.separator", std::wstring(1, facts.decimalSeparator));
    property(L"bitness", std::to_wstring(facts.bitness));
    x += L"    </properties>\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        const CaseResult& r = results[i];
        if (!r.finished) continue;
        x += L"    <testcase name=\"" + XmlEscape(cases[i].name, true) + L"\" classname=\"" + XmlEscape(suite, true) +
             L"\" time=\"" + SecondsText(r.elapsedMilliseconds) + L"\"";
        if (r.outcome == Outcome::Passed) {
            x += L"/>\n";
            continue;
        }
        x += L">\n";
        if (IsError(r.outcome)) {
            const wchar_t* type = r.outcome == Outcome::Crashed    ? L"crash"
                                  : r.outcome == Outcome::TimedOut ? L"timeout"
                                                                   : L"engine error";
            // The message is written twice: on one line in the attribute, with its breaks as
            // references, and with real line breaks in the element.
            x += L"      <error type=\"" + std::wstring(type) + L"\" message=\"" + XmlEscape(r.message, true) + L"\">" +
                 XmlEscape(r.message, false) + L"</error>\n";
        } else {
            std::wstring body = r.message;
            // The separator is added only when something precedes it, so a body without a message
            // does not open with an empty line.
            for (const Difference& d : r.differences) body += (body.empty() ? L"" : L"\n") + DifferenceLine(d);
            // Without a message the attribute gives the count instead, such as "3 differences".
            const std::wstring message =
                r.message.empty() ? Plural(r.differences.size(), L"difference", L"differences") : r.message;
            x += L"      <failure type=\"" +
                 std::wstring(r.outcome == Outcome::Differs     ? L"differs"
                              : r.outcome == Outcome::WrongCode ? L"result code"
                                                                : L"expected output") +
                 L"\" message=\"" + XmlEscape(message, true) + L"\">" + XmlEscape(body, false) + L"</failure>\n";
        }
        x += L"    </testcase>\n";
    }
    x += L"  </testsuite>\n</testsuites>\n";
    return x;
}

}  // namespace batch
