// The check before a run that no file it writes is one it reads or another
// it writes, over cases found in real folders and lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/Options.h"
#include "batch/WrittenFiles.h"
#include "batch/cases/Cases.h"
#include "platform/base/Exception.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::TempFolder;

// No two cases may write one output: the run is refused before anything
// runs, both cases named.
TEST(CasesTest, TwoCasesWritingOneOutputAreRefused) {
    const TempFolder root(L"twice");
    root.MakeFolder(L"een");
    root.MakeFolder(L"twee");
    const std::wstring one = root.MakeFile(L"een\\a.xml");
    const std::wstring two = root.MakeFile(L"twee\\A.XML");
    const std::wstring list = root.MakeFile(L"cases.tsv", "een\\a.xml\n# twice\neen\\a.xml\n");
    const std::wstring single = root.MakeFile(L"een.tsv", "een\\a.xml\n");
    const std::wstring out = root / L"uit";
    const struct {
        const char* why;
        std::vector<std::wstring> arguments;
        std::wstring outFolder;
        std::wstring error;  // empty: accepted
        size_t found;        // the cases of an accepted row
    } rows[] = {
        {"outputs beside their inputs", {root / L"een", root / L"twee"}, L"", L"", 2},
        // One folder through two names is searched once: each case once.
        {"one folder twice through two names", {root / L"een", L"\\\\?\\" + root / L"EEN"}, L"", L"", 1},
        {"the same under --out", {root / L"een", L"\\\\.\\" + root / L"een"}, out, L"", 1},
        {"a folder and its input through another name", {root / L"een", L"\\\\?\\" + one}, L"", L"", 1},
        {"one name from two folders under --out",
         {root / L"een", root / L"twee"},
         out,
         L"Two cases would write the same output " + out + L"\\A_out.xml: " + one + L" and " + two,
         0},
        {"a list's two lines of one input",
         {list},
         L"",
         L"Two cases would write the same output " + root / L"een\\a_out.xml" + L": " + list + L", line 1 and " + list +
             L", line 3",
         0},
        {"a list line and the folder of its input",
         {single, root / L"een"},
         L"",
         L"Two cases would write the same output " + root / L"een\\a_out.xml" + L": " + single + L", line 1 and " + one,
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        batch::Options options;
        options.targets = row.arguments;
        options.outFolder = row.outFolder;
        std::wstring error;
        size_t found = 0;
        try {
            const auto cases = batch::FindCases(row.arguments, false, row.outFolder);
            found = cases.size();
            batch::CheckWrittenFiles(options, cases, {});
        } catch (const platform::Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(row.error, error);
        if (row.error.empty()) {
            EXPECT_EQ(row.found, found);
        }
    }
}

}  // namespace
