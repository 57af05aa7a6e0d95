#pragma once
// Wording shared by the reports of one engine and of two.
#include <cstdint>
#include <string>

#include "batch/judge/Compare.h"
#include "batch/judge/Speed.h"
#include "batch/report/Escape.h"
#include "batch/report/RunFacts.h"

namespace batch {

// "s" padded with spaces to `width`.
std::wstring Pad(std::wstring s, size_t width);

// "0:07", "1:02:03".
std::wstring Clock(double seconds);

// "0.125" (seconds, from milliseconds).
std::wstring SecondsText(std::uint64_t ms);

// "0.125 s".
std::wstring Seconds(std::uint64_t ms);

// What a case that did not run says of itself.
constexpr const wchar_t* kNotRunMessage = L"not run: the run was interrupted";

// Messages span lines; in the console report they stay indented under their case.
std::wstring Indented(const std::wstring& text, const std::wstring& indent);

// "/a/@b: expected "1", actual "2"", or with other names for the two sides;
// `printable`: one line, whatever the values hold (see PlainText.h); else the
// values as they are, for a page that escapes them itself.
std::wstring DifferenceLine(const Difference& d, const wchar_t* expected = L"expected",
                            const wchar_t* actual = L"actual", bool printable = true);

// How many differences a case has: "3 differences", or where the list stops
// short of them all, "10 of 25 differences shown". `total` less than `listed`
// counts as `listed`.
std::wstring DifferenceCount(size_t listed, size_t total);

// The line under a list of differences that stops short of them all
// ("10 of 25 differences shown"); empty when the list is whole.
std::wstring DifferencesCut(size_t listed, size_t total);

// "1 case", "2 cases".
// The first line of a message, with " \u2026" when more lines follow.
std::wstring FirstLine(const std::wstring& m);

std::wstring Plural(size_t n, const wchar_t* one, const wchar_t* many);

// The run's verdict, the closing line: "3 passed, 1 failed", ", 2 not run"
// where cases did not run, and the speed gate's verdict where there is one
// ("; speed gate failed").
std::wstring VerdictLine(size_t good, const wchar_t* goodWord, size_t bad, const wchar_t* badWord, size_t notRun,
                         const SuiteSpeed* speed);

// A JUnit report of one suite: its head, up to and with the opening of the
// suite's properties; a property; what closes the properties; the tail.
std::wstring JUnitHead(const std::wstring& suite, const RunFacts& facts, size_t tests, size_t failures, size_t errors);
std::wstring JUnitProperty(const std::wstring& name, const std::wstring& value);
// A merge's shards: machine, start and run time of each.
std::wstring JUnitShardProperties(const RunFacts& facts);
// A case's <failure> or <error> (`element`).
std::wstring JUnitProblem(const wchar_t* element, const wchar_t* type, const std::wstring& message,
                          const std::wstring& body);
// A case significantly slower under a gate: its <failure> of type "slower".
std::wstring JUnitSlower(const CaseSpeed& slower);
// The gate's verdict as the suite's properties.
std::wstring JUnitSpeedProperties(const SuiteSpeed& speed);
constexpr const wchar_t* kJUnitPropertiesEnd = L"    </properties>\n";
constexpr const wchar_t* kJUnitTail = L"  </testsuite>\n</testsuites>\n";

}  // namespace batch
