#pragma once
// The documents of a case that differs, side by side with the differing lines
// marked: the only part of the page that reads files.
#include <string>
#include <vector>

#include "batch/judge/Compare.h"
#include "batch/report/HtmlReport.h"

namespace batch::html {

// A text or an attribute value as XML writes it, then escaped for HTML: the
// page shows the markup of a document.
std::wstring XmlForm(const std::wstring& s, bool attribute);

// The list of differences, then the two documents side by side (when `documents`).
std::wstring DifferencesBlock(const std::vector<Difference>& differences, size_t total, bool documents,
                              const wchar_t* leftTitle, const std::wstring& left, const wchar_t* rightTitle,
                              const std::wstring& right, const HtmlOptions& options, bool twoEngines = false);

}  // namespace batch::html
