#pragma once
// Paths that a calculation run derives from the input path. They work on the
// UTF-16 path itself.
#include <string>

namespace harness {

// The output file beside the input: the first ".xml" of the file name (letter
// case aside) becomes "_out.xml"; a name without ".xml" gets "_out.xml"
// appended. Folder names are never changed, so the output stays in the input's
// folder and never is the input itself.
std::wstring OutputPath(const std::wstring& inputPath);

// The input path up to and including its last backslash or colon; empty when
// it has neither.
std::wstring FolderArgument(const std::wstring& inputPath);

}  // namespace harness
