// The output path, the folder argument and the shown elapsed time of a run.
#include <gtest/gtest.h>

#include "harness/run/Elapsed.h"
#include "harness/run/RunPaths.h"

namespace {

// Greek, Cyrillic and Han letters together, to show that paths pass through as Unicode.
const std::wstring kForeign = L"\u03a9\u0416\u6587";

// The first ".xml" in the file name, in any letter case, becomes "_out.xml" and what follows it
// stays: "a.Xml.xml" gives "a_out.xml.xml". A name without it gets "_out.xml" appended. A ".xml"
// in a folder name does not count.
TEST(RunPathsTest, OutputPathChangesOnlyTheFileName) {
    const struct {
        std::wstring input, output;
    } cases[] = {
        {L"C:\\Data\\Run.xml", L"C:\\Data\\Run_out.xml"},
        {L"C:\\Data\\Run.XML", L"C:\\Data\\Run_out.xml"},
        {L"C:\\Proj.xml\\In.xml", L"C:\\Proj.xml\\In_out.xml"},
        {L"C:\\Proj.xml\\In", L"C:\\Proj.xml\\In_out.xml"},
        {L"C:\\Data/Run.xml\\x", L"C:\\Data/Run.xml\\x_out.xml"},
        {L"C:\\Data\\a.Xml.xml", L"C:\\Data\\a_out.xml.xml"},
        {L"C:\\Data\\Run.xmlx", L"C:\\Data\\Run_out.xmlx"},
        {L"C:Run.xml", L"C:Run_out.xml"},
        {L"Run", L"Run_out.xml"},
        {L"C:\\" + kForeign + L".xml\\" + kForeign + L".xml", L"C:\\" + kForeign + L".xml\\" + kForeign + L"_out.xml"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(harness::OutputPath(c.input), c.output);
        // An output path equal to the input would make a run overwrite its own input.
        EXPECT_NE(harness::OutputPath(c.input), c.input);
    }
}

// The folder is everything up to and including the last backslash or drive colon, so folder plus
// file name gives the input again. A bare file name gives an empty folder.
TEST(RunPathsTest, FolderArgumentKeepsItsSeparator) {
    const struct {
        std::wstring input, folder;
    } cases[] = {
        {L"C:\\Data\\Run.xml", L"C:\\Data\\"},
        {L"C:Run.xml", L"C:"},
        {L"\\\\server\\share\\Run.xml", L"\\\\server\\share\\"},
        {L"Run.xml", L""},
        {L"C:\\" + kForeign + L"\\Run.xml", L"C:\\" + kForeign + L"\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(harness::FolderArgument(c.input), c.folder);
}

// Milliseconds are rounded to hundredths: 1234 gives 1.23, 1235 gives 1.24, and 995 carries over
// to 1.00. Seconds are not split into minutes or hours, so 61500 is 61.50 and three days are
// 259200,00.
TEST(ElapsedTest, TwoDecimalsRoundedHalfAwayFromZero) {
    const struct {
        unsigned long long ms;
        wchar_t separator;
        const wchar_t* shown;
    } cases[] = {
        {0, L'.', L"0.00"},    {4, L'.', L"0.00"},
        {5, L'.', L"0.01"},    {1234, L'.', L"1.23"},
        {1235, L'.', L"1.24"}, {994, L'.', L"0.99"},
        {995, L'.', L"1.00"},  {61500, L'.', L"61.50"},
        {1234, L',', L"1,23"}, {86400000ull * 3, L',', L"259200,00"},
    };
    for (const auto& c : cases) EXPECT_EQ(harness::FormatElapsed(c.ms, c.separator), c.shown) << c.ms;
}

}  // namespace
