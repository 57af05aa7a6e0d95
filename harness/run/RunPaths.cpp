/*
 * Derives the output path and the folder argument by plain text search, without touching the disk.
 */
#include "harness/run/RunPaths.h"

#include "platform/base/LetterCase.h"

namespace harness {
namespace {}  // namespace

std::wstring OutputPath(const std::wstring& inputPath) {
    // Windows takes a forward slash as a folder separator as well.
    const size_t slash = inputPath.find_last_of(L"\\/:");
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    static const wchar_t kExtension[] = L".xml";
    // The bound keeps the four-character look-ahead inside the text, and a name shorter than four
    // characters skips the loop. Starting after the last separator, C:\d.xml\b.XML becomes
    // C:\d.xml\b_out.xml.
    for (size_t i = nameStart; i + 4 <= inputPath.size(); ++i) {
        size_t k = 0;
        while (k < 4 && platform::AsciiLower(inputPath[i + k]) == kExtension[k]) ++k;
        if (k == 4) return inputPath.substr(0, i) + L"_out.xml" + inputPath.substr(i + 4);
    }
    return inputPath + L"_out.xml";
}

std::wstring FolderArgument(const std::wstring& inputPath) {
    const size_t last = inputPath.find_last_of(L"\\:");
    return last == std::wstring::npos ? std::wstring() : inputPath.substr(0, last + 1);
}

}  // namespace harness
