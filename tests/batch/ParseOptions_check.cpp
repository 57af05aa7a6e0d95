// RekenBatch's command-line check alone, for the host-side test of the CI
// examples: each line of the input file is one command line (its arguments
// after the program's name, separated by tabs); each line of the output file
// says "OK", or "ERROR", a tab and the usage error RekenBatch would give.
// Nothing else is touched: no folder is searched and no engine is loaded.
// Usage: ParseOptions_check.exe INPUT OUTPUT
#include <cstdio>
#include <string>
#include <vector>

#include "batch/Options.h"
#include "platform/base/TextFile.h"
#include "harness/run/RunIdentity.h"
#include "platform/base/Exception.h"

namespace {

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin));
        if (end == std::wstring::npos) return parts;
        begin = end + 1;
    }
}

// The verdict RekenBatch gives a command line before it looks at any file.
std::wstring Verdict(const std::vector<std::wstring>& args) {
    try {
        const batch::Options options = batch::ParseOptions(args);
        if (options.help || options.version) return L"OK";
        if (!options.merge && !harness::FindRunIdentity(options.identity.c_str()))
            return L"ERROR\tUnknown engine \"" + options.identity + L"\"";
        return L"OK";
    } catch (const platform::Exception& e) {
        return L"ERROR\t" + e.Message();
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    try {
        std::vector<std::wstring> lines = Split(platform::ReadUtf8File(argv[1]), L'\n');
        if (lines.back().empty()) lines.pop_back();  // the last line's end
        std::wstring verdicts;
        for (std::wstring& line : lines) {
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            // An empty line is a command line without arguments.
            verdicts += Verdict(line.empty() ? std::vector<std::wstring>() : Split(line, L'\t')) + L"\n";
        }
        platform::SaveUtf8File(argv[2], verdicts);
        return 0;
    } catch (const platform::Exception& e) {
        fwprintf(stderr, L"ParseOptions_check: %ls\n", e.Message().c_str());
        return 1;
    }
}
