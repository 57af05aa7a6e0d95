#pragma once
// The output document:
//   <?xml version="1.0"?>
//   <resultaat engine="DovReken demo 1.0" berekend="2027-01-04T10:15:30">
//     <reeks bron="invoer" naam="..." aantal="3" totaal="22,75" gemiddelde="7,5833" minimum="3" maximum="12,5"/>
//   </resultaat>
// Numbers are written with the separator the input was read with; berekend
// is when the calculation ran (demo/TimeStamp.h).
#include <string>
#include <utility>
#include <vector>

#include "demo/Series.h"

namespace demo {

class Report {
public:
    Report(std::wstring engineVersion, std::wstring calculatedAt, wchar_t separator);

    // One <reeks> line; extra attributes (name, number) follow the standard
    // ones. gemiddelde, minimum and maximum are left out for an empty series.
    void AddSeries(const std::wstring& source, const Series& series,
                   const std::vector<std::pair<std::wstring, double>>& extra = {});

    std::wstring Text() const;

private:
    std::wstring version_;
    std::wstring calculatedAt_;
    wchar_t separator_;
    std::wstring lines_;
};

// text escaped for a double-quoted attribute value.
std::wstring EscapeAttribute(const std::wstring& text);

}  // namespace demo
