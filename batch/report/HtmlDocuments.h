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

// The list of differences, with a note when it is cut.
std::wstring DifferenceList(const std::vector<Difference>& differences, size_t total, bool twoEngines = false);

// The two documents side by side with the lines of the differing paths marked,
// or (when not `documents`) a note why not. `id` names the panes' headings.
std::wstring DocumentsBlock(const std::vector<Difference>& differences, bool documents, const std::wstring& id,
                            const wchar_t* leftTitle, const std::wstring& left, const wchar_t* rightTitle,
                            const std::wstring& right, const HtmlOptions& options);

// One document alone, pretty-printed and unmarked, under its heading (`id`).
std::wstring DocumentView(const wchar_t* title, const std::wstring& path, const std::wstring& id,
                          const HtmlOptions& options);

}  // namespace batch::html
