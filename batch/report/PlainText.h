#pragma once
// Text from an engine or a file, made fit for a console or a log: control
// characters and lone halves of surrogate pairs are shown as escapes ("\x1B",
// "\uD800") so that none of them acts on the terminal; all other text, non-ASCII
// and surrogate pairs too, stays as it is.
#include <string>

namespace batch {

// For a field on one line: tabs and line breaks are escaped as well ("\t",
// "\n", "\r").
std::wstring PrintableLine(const std::wstring& text);

// For text of several lines: line breaks and tabs stay; a carriage return
// before a line break goes, any other is escaped.
std::wstring PrintableText(const std::wstring& text);

}  // namespace batch
