/*
 * Turns each input text into a Series, adds it to a Report in reading order and returns the
 * report's text with a result code; an exception on the way leaves the caller without an Outcome.
 */
#include "demo/Calculation.h"

#include "demo/Report.h"
#include "demo/Series.h"
#include "demo/TimeStamp.h"

namespace demo {

Outcome Summarise(const std::wstring& version, const std::wstring& input, wchar_t separator) {
    const Series series = ReadSeries(input, separator, L"Invoer");
    Report report(version, LocalTimeStamp(), separator);
    report.AddSeries(L"invoer", series);
    return Outcome{series.count == 0 ? 1L : 0L, report.Text()};
}

Outcome CompareWithHistories(const std::wstring& version, const std::wstring& input, const std::wstring& history1,
                             const std::wstring& history2, wchar_t separator) {
    const Series current = ReadSeries(input, separator, L"Invoer");
    Report report(version, LocalTimeStamp(), separator);
    report.AddSeries(L"invoer", current);
    bool compared = false;
    const std::wstring* histories[] = {&history1, &history2};
    for (int i = 0; i < 2; ++i) {
        if (histories[i]->empty()) continue;
        // The number follows the parameter, not how many were given: with only history2 filled,
        // the report gets "historie2" and no "historie1".
        const std::wstring number = std::to_wstring(i + 1);
        const Series history = ReadSeries(*histories[i], separator, L"Historie " + number);
        report.AddSeries(L"historie" + number, history, {{L"verschil", current.total - history.total}});
        compared = true;
    }
    // Empty input outranks a missing history: with neither, the code is 1, not 2.
    const long code = current.count == 0 ? 1L : compared ? 0L : 2L;
    return Outcome{code, report.Text()};
}

}  // namespace demo
