/*
 * Builds the pieces of text that the console and JUnit reports are put together from. The
 * functions share no state: each returns a new string, and the larger ones call the smaller, as
 * JUnitSlower hands its wording to JUnitProblem. Messages and property values come in as plain
 * text and are escaped here, on their way into the XML. Order matters for a JUnit report:
 * JUnitHead leaves the suite's properties open, further properties may follow, and
 * kJUnitPropertiesEnd has to come before the first case.
 */
#include "batch/report/ReportText.h"

#include <cwchar>

#include "batch/judge/PairTimes.h"
#include "batch/report/PlainText.h"

namespace batch {

// A text of `width` or more comes back whole: a long one shifts its line but loses nothing.
std::wstring Pad(std::wstring s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), L' ');
    return s;
}

std::wstring Clock(double seconds) {
    // Rounded before it is split, so that 59.6 becomes 60 and reads "1:00", not "0:60".
    const long total = static_cast<long>(seconds + 0.5);
    wchar_t text[32];
    // 3723 seconds give 1 hour, 62 % 60 = 2 minutes and 3 seconds: "1:02:03". Under an hour the
    // minutes are not padded.
    if (total >= 3600)
        std::swprintf(text, 32, L"%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::swprintf(text, 32, L"%ld:%02ld", total / 60, total % 60);
    return text;
}

std::wstring SecondsText(std::uint64_t ms) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%.3f", static_cast<double>(ms) / 1000.0);
    return text;
}

std::wstring Seconds(std::uint64_t ms) { return SecondsText(ms) + L" s"; }

std::wstring Indented(const std::wstring& text, const std::wstring& indent) {
    std::wstring out;
    for (wchar_t c : text) {
        // Dropping the carriage returns turns CRLF into LF. The first line gets no indent, so the
        // caller places it: "a\r\nb" with two spaces becomes "a\n  b".
        if (c == L'\r') continue;
        out += c;
        if (c == L'\n') out += indent;
    }
    return out;
}

std::wstring DifferenceLine(const Difference& d, const wchar_t* expected, const wchar_t* actual, bool printable) {
    // Only what comes from the case goes through this; the two side names are the caller's own
    // words.
    auto value = [printable](const std::wstring& s) { return printable ? PrintableLine(s) : s; };
    return value(d.path) + L": " + expected + L" \"" + value(d.expected) + L"\", " + actual + L" \"" + value(d.actual) +
           L"\"" + (d.note.empty() ? std::wstring() : L" (" + value(d.note) + L")");
}

std::wstring Plural(size_t n, const wchar_t* one, const wchar_t* many) {
    return std::to_wstring(n) + L" " + (n == 1 ? one : many);
}

std::wstring VerdictLine(size_t good, const wchar_t* goodWord, size_t bad, const wchar_t* badWord, size_t notRun,
                         const SuiteSpeed* speed) {
    std::wstring line = std::to_wstring(good) + L" " + goodWord + L", " + std::to_wstring(bad) + L" " + badWord;
    if (notRun > 0) line += L", " + std::to_wstring(notRun) + L" not run";
    // Times measured without a gate leave the verdict as it is; `speed` alone is not enough.
    if (speed && speed->gate) line += speed->GateFailed() ? L"; speed gate failed" : L"; speed gate passed";
    return line;
}

std::wstring DifferencesCut(size_t listed, size_t total) {
    // The empty text doubles as the sign that nothing was cut, which DifferenceCount relies on.
    if (total <= listed) return std::wstring();
    // Plain digits, as every count in the reports: a thousands mark would read
    // as the decimal comma that the cases' numbers use.
    return std::to_wstring(listed) + L" of " + std::to_wstring(total) + L" differences shown";
}

std::wstring DifferenceCount(size_t listed, size_t total) {
    const std::wstring cut = DifferencesCut(listed, total);
    return cut.empty() ? Plural(listed, L"difference", L"differences") : cut;
}

std::wstring IsoTime(const std::wstring& startTime) {
    std::wstring t = startTime;
    // Index 10 is the place right after a date such as 2024-01-31. A text that is shorter, or has
    // something else there, stays as it is.
    if (t.size() > 10 && t[10] == L' ') t[10] = L'T';
    return t;
}

std::wstring JUnitHead(const std::wstring& suite, const RunFacts& facts, size_t tests, size_t failures, size_t errors) {
    // Each shard's suite is named for its shard: a merger of the shards' files keeps them apart.
    const std::wstring name =
        suite + (facts.shards ? L" shard " + std::to_wstring(facts.shard) + L"/" + std::to_wstring(facts.shards)
                              : std::wstring());
    // Starts with the quote that closes the name attribute, so the same piece fits both elements.
    const std::wstring counts = L"\" tests=\"" + std::to_wstring(tests) + L"\" failures=\"" +
                                std::to_wstring(failures) + L"\" errors=\"" + std::to_wstring(errors) + L"\"";
    const std::wstring time = L" time=\"" + SecondsText(facts.runMilliseconds) + L"\"";
    std::wstring when;
    if (!facts.startTime.empty()) when += L" timestamp=\"" + XmlEscape(IsoTime(facts.startTime), true) + L"\"";
    if (!facts.machine.empty()) when += L" hostname=\"" + XmlEscape(facts.machine, true) + L"\"";
    std::wstring x = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += L"<testsuites name=\"" + XmlEscape(name, true) + counts + time + L">\n";
    // Nothing counts as skipped, since a case that did not run is reported as an error.
    x += L"  <testsuite name=\"" + XmlEscape(name, true) + counts + L" skipped=\"0\"" + time + when + L">\n";
    return x + L"    <properties>\n" + JUnitShardProperties(facts);
}

std::wstring JUnitShardProperties(const RunFacts& facts) {
    std::wstring x;
    for (const ShardRun& s : facts.merged) {
        // The shard's number keeps the names apart: "shard.2.machine" beside "shard.3.machine".
        const std::wstring prefix = L"shard." + std::to_wstring(s.shard) + L".";
        x += JUnitProperty(prefix + L"machine", s.machine);
        x += JUnitProperty(prefix + L"start", s.startTime);
        x += JUnitProperty(prefix + L"time", SecondsText(s.runMilliseconds));
    }
    return x;
}

std::wstring FirstLine(const std::wstring& m) {
    const size_t nl = m.find(L'\n');
    return nl == std::wstring::npos ? m : m.substr(0, nl) + L" \u2026";
}

std::wstring JUnitProperty(const std::wstring& name, const std::wstring& value) {
    // The name is not escaped, so it must hold nothing that XML treats specially.
    return L"      <property name=\"" + name + L"\" value=\"" + XmlEscape(value, true) + L"\"/>\n";
}

std::wstring JUnitProblem(const wchar_t* element, const wchar_t* type, const std::wstring& message,
                          const std::wstring& body) {
    return L"      <" + std::wstring(element) + L" type=\"" + type + L"\" message=\"" + XmlEscape(message, true) +
           L"\">" + XmlEscape(body, false) + L"</" + element + L">\n";
}

std::wstring JUnitSlower(const CaseSpeed& slower) {
    wchar_t times[96];
    // The medians are in microseconds: 1500 reads "1.500 ms".
    std::swprintf(times, 96, L"%.3f ms -> %.3f ms", slower.medianA / 1000.0, slower.medianB / 1000.0);
    return JUnitProblem(L"failure", L"slower",
                        L"B takes " + RatioText(slower.ratio) + L" times A's time, significantly (" + times + L")",
                        L"one-sided Mann-Whitney p " + std::to_wstring(slower.p));
}

std::wstring JUnitSpeedProperties(const SuiteSpeed& speed) {
    // The gate's verdict is written without a look at speed.gate, so this is for runs that have a
    // gate.
    return JUnitProperty(L"speed.max-slowdown", RatioText(speed.limit)) +
           JUnitProperty(L"speed.ratio", RatioText(speed.ratio)) +
           JUnitProperty(L"speed.interval", RatioText(speed.low) + L" to " + RatioText(speed.high)) +
           JUnitProperty(L"speed.gate", speed.GateFailed() ? L"failed" : L"passed");
}

}  // namespace batch
