#pragma once
// The demo calculations, apart from COM: texts in, output text and result code out.
//
// Result codes: 0 done; 1 the input holds no <waarde>; 2 (QelReken only) no
// history to compare with. Input that cannot be used throws DemoError.
#include <string>

namespace demo {

struct Outcome {
    long code = 0;
    std::wstring output;  // the output XML text
};

// DovReken and ZepReken: count, total, average, minimum and maximum of the input series.
Outcome Summarise(const std::wstring& version, const std::wstring& input, wchar_t separator);

// QelReken: the input series and each history given (an empty text means none),
// with per history the difference "verschil" = input total - history total.
Outcome CompareWithHistories(const std::wstring& version, const std::wstring& input, const std::wstring& history1,
                             const std::wstring& history2, wchar_t separator);

}  // namespace demo
