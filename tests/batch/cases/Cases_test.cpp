// Finding a run's cases in real folders: the search and its order, the
// companions of an input, case lists and code files with their errors, where
// the outputs go.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "platform/base/Exception.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

using batch::Case;
using testsupport::TempFolder;

// The order of the cases is kept, so a comparison with a list of names checks their order as well
// as which were found.
std::vector<std::wstring> Names(const std::vector<Case>& cases) {
    std::vector<std::wstring> names;
    for (const Case& c : cases) names.push_back(c.name);
    return names;
}

// The message of the refusal, or "<found N>" when the cases were found.
std::wstring Refusal(const std::vector<std::wstring>& arguments, const std::wstring& outFolder = L"") {
    // The true asks for histories. A run that is not refused gives a text in angle brackets, which
    // cannot equal an expected message, so the test fails and shows how many cases there were.
    // Exceptions of another type are not caught here and fail the test themselves.
    try {
        return L"<found " + std::to_wstring(batch::FindCases(arguments, true, outFolder).size()) + L">";
    } catch (const platform::Exception& e) {
        return e.Message();
    }
}

bool IsFolder(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the folder bit among them. Without the first
    // comparison a path that does not exist would count as a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// These functions are tried on made-up paths: no folder is created, and the results follow from
// the text of the path.
TEST(CasesTest, ANameIsRelativeToItsFolderAndCompanionsAreNoInputs) {
    EXPECT_EQ(L"a\\b.xml", batch::RelativePath(L"C:\\x\\a\\b.xml", L"C:\\x"));
    EXPECT_EQ(L"a\\b.xml", batch::RelativePath(L"C:\\x\\a\\b.xml", L"C:\\x\\"));
    // The folder is matched without regard to letter case, while what remains keeps its own
    // letters.
    EXPECT_EQ(L"b.xml", batch::RelativePath(L"c:\\X\\b.xml", L"C:\\x"));
    // C:\x is the start of the text C:\xy\b.xml, but no backslash follows it there. A path that is
    // not under the folder comes back whole, as the one on another drive does below.
    EXPECT_EQ(L"C:\\xy\\b.xml", batch::RelativePath(L"C:\\xy\\b.xml", L"C:\\x")) << "a longer folder name";
    EXPECT_EQ(L"D:\\b.xml", batch::RelativePath(L"D:\\b.xml", L"C:\\x"));
    // Nothing would be left after the folder, so the path comes back whole rather than as an empty
    // name.
    EXPECT_EQ(L"C:\\x\\", batch::RelativePath(L"C:\\x\\", L"C:\\x"));

    EXPECT_EQ(L"C:\\x\\Run_out.raw.txt", batch::RawOutputPath(L"C:\\x\\Run_out.xml"));
    // The last dot is in the folder's name and starts no extension. Cutting there would give
    // C:\x.raw.txt, a file in another folder.
    EXPECT_EQ(L"C:\\x.y\\Run_out.raw.txt", batch::RawOutputPath(L"C:\\x.y\\Run_out"));
    EXPECT_EQ(L"a.b_out.raw.txt", batch::RawOutputPath(L"a.b_out.xml"));

    // The ending decides, in any letter case: _out.xml, .hist1.xml, .hist2.xml or .expected.xml.
    for (const wchar_t* name : {L"a_out.xml", L"A_OUT.XML", L"a.hist1.xml", L"a.Hist2.Xml", L"a.expected.xml"})
        EXPECT_TRUE(batch::IsCompanionFile(name)) << testing::PrintToString(std::wstring(name));
    // Near misses. out.xml has no underscore and hist3 is no history, so both may be inputs. The
    // last two are no inputs either, but that is for the folder search to settle by their
    // extension, as the next test shows.
    for (const wchar_t* name : {L"a.xml", L"out.xml", L"a.hist3.xml", L"a_out.xml.bak", L"a.expected-code"})
        EXPECT_FALSE(batch::IsCompanionFile(name)) << testing::PrintToString(std::wstring(name));
}

// Folders are searched through; the cases come in path order, letter case
// aside, each named by its path under the argument that found it. An input
// that two arguments reach is one case.
TEST(CasesTest, FoldersAreSearchedInPathOrder) {
    const TempFolder root(L"cases");
    root.MakeFolder(L"sub");
    root.MakeFolder(L"sub\\deeper");
    root.MakeFolder(L"leeg");
    // The content matters for a.expected-code alone, which is read as the result code 1 of A.xml.
    // The others are there for their names.
    for (const wchar_t* file :
         {L"b.xml", L"A.xml", L"Z.xml", L"sub.xml", L"sub\\c.xml", L"sub\\deeper\\d.XML", L"a_out.xml", L"A.hist1.xml",
          L"a.hist2.xml", L"a.expected.xml", L"B_OUT.XML", L"notes.txt", L"a.xml.bak", L"a.expected-code"})
        root.MakeFile(file, "1");
    const std::wstring sub = root / L"sub";
    const struct {
        const char* why;
        std::vector<std::wstring> arguments;
        std::vector<std::wstring> names;
    } rows[] = {
        {"a folder", {root.Path()}, {L"A.xml", L"b.xml", L"sub.xml", L"sub\\c.xml", L"sub\\deeper\\d.XML", L"Z.xml"}},
        {"a folder with a trailing backslash", {sub + L"\\"}, {L"c.xml", L"deeper\\d.XML"}},
        {"a folder named twice", {sub, sub + L"\\"}, {L"c.xml", L"deeper\\d.XML"}},
        {"an input file", {sub + L"\\c.xml"}, {L"c.xml"}},
        {"files in path order, not in argument order", {sub + L"\\c.xml", root / L"b.xml"}, {L"b.xml", L"c.xml"}},
        {"a folder and a file in it",
         {root.Path(), sub + L"\\c.xml"},
         {L"A.xml", L"b.xml", L"sub.xml", L"sub\\c.xml", L"sub\\deeper\\d.XML", L"Z.xml"}},
        {"a file and its folder", {sub + L"\\C.XML", sub}, {L"C.XML", L"deeper\\d.XML"}},
        {"a folder without inputs", {root / L"leeg"}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.names, Names(batch::FindCases(row.arguments, false, L"")));
    }

    const std::vector<Case> cases = batch::FindCases({root.Path()}, false, L"");
    // An assertion that stops the test, because the index below would otherwise read past the end
    // of a shorter list.
    ASSERT_EQ(6u, cases.size());
    // The fifth in path order, after A.xml, b.xml, sub.xml and sub\c.xml.
    const Case& d = cases[4];
    EXPECT_EQ(root / L"sub\\deeper\\d.XML", d.input);
    // For an input found without a list the origin is its own path; a list's case has the list and
    // line number instead.
    EXPECT_EQ(d.input, d.origin);
    // The companions' paths are built from the input's name without its extension, so d.XML gives
    // endings in small letters. They are filled in whether or not such files exist: this folder
    // has no d.expected.xml and no d.expected-code, and fileCode stays empty.
    EXPECT_EQ(root / L"sub\\deeper\\d.expected.xml", d.expected);
    EXPECT_EQ(root / L"sub\\deeper\\d_out.xml", d.output);
    EXPECT_EQ(root / L"sub\\deeper\\d.expected-code", d.codeFile);
    EXPECT_TRUE(d.hist1.empty() && d.hist2.empty()) << "histories are looked for only when asked";
    EXPECT_FALSE(d.listCode.has_value());
    EXPECT_FALSE(d.fileCode.has_value());
    EXPECT_EQ(std::optional<long>(1), cases[0].fileCode) << "A.xml's code file, in other letters";

    // One argument that does not exist refuses the whole run, even though the other has cases.
    EXPECT_EQ(L"No such file or folder: " + (root / L"nope"), Refusal({root.Path(), root / L"nope"}));
    // The argument is repeated as it was given, without a folder before it. A missing list gets
    // the same message as a missing input.
    EXPECT_EQ(L"No such file or folder: nope.tsv", Refusal({L"nope.tsv"}));
}

// A found input's histories are those its folder's listing holds, in any
// letter case; one the listing lacks is none. An input given as a file has
// no listing, and its histories are left for the worker to look for.
TEST(CasesTest, HistoriesAreThoseTheFolderHolds) {
    const struct {
        const char* why;
        std::vector<std::wstring> files;
        // True passes Run.xml itself as the argument, false the folder that holds it.
        bool fileArgument;
        bool histories;
        bool hist1, hist2;
    } rows[] = {
        {"both", {L"Run.hist1.xml", L"Run.hist2.xml"}, false, true, true, true},
        {"in other letters", {L"RUN.HIST1.XML", L"run.Hist2.Xml"}, false, true, true, true},
        {"only the second", {L"Run.hist2.xml"}, false, true, false, true},
        {"none", {}, false, true, false, false},
        {"not asked for", {L"Run.hist1.xml", L"Run.hist2.xml"}, false, false, false, false},
        {"an input file's, unlooked", {}, true, true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // A new folder for each row, so that the histories of one row are not found by the next.
        const TempFolder root(L"hist");
        root.MakeFile(L"Run.xml");
        for (const auto& f : row.files) root.MakeFile(f);
        const std::vector<Case> cases =
            batch::FindCases({row.fileArgument ? root / L"Run.xml" : root.Path()}, row.histories, L"");
        ASSERT_EQ(1u, cases.size());
        // The path is spelled after the input, Run.hist1.xml, also where the folder holds
        // RUN.HIST1.XML. A missing first history leaves hist1 empty; the second does not move up
        // into its place.
        EXPECT_EQ(row.hist1 ? root / L"Run.hist1.xml" : L"", cases[0].hist1);
        EXPECT_EQ(row.hist2 ? root / L"Run.hist2.xml" : L"", cases[0].hist2);
    }
}

// One whole number, blanks and line breaks around it allowed; anything else
// refuses the run, never read as the nearest number.
TEST(CasesTest, ACodeFileHoldsOneWholeNumber) {
    const struct {
        // The byte order mark stands in a literal of its own in the rows below: joined to the 5,
        // the escape \xBF would take that digit in as a hexadecimal one.
        std::string content;
        // Empty for a row that is refused. The smallest value is written as -2147483647L - 1
        // because 2147483648 does not fit a 32-bit long, and the minus sign is applied after the
        // number is read.
        std::optional<long> code;
        std::wstring error;  // after "The code file "<path>" "
    } rows[] = {
        {"3", 3, L""},
        {" \r\n-12\r\n\t", -12, L""},
        {"+4\n", 4, L""},
        {"\xEF\xBB\xBF"
         "5",
         5, L""},
        {"2147483647", 2147483647L, L""},
        {"-2147483648", -2147483647L - 1, L""},
        {"2147483648", std::nullopt,
         L"holds 2147483648, out of the range of a result code (from -2147483648 to 2147483647)"},
        {"99999999999999999999", std::nullopt,
         L"holds 99999999999999999999, out of the range of a result code (from -2147483648 to 2147483647)"},
        {"", std::nullopt, L"holds no whole number"},
        {" \r\n", std::nullopt, L"holds no whole number"},
        {"1 2", std::nullopt, L"holds no whole number"},
        {"0x10", std::nullopt, L"holds no whole number"},
        {"5.0", std::nullopt, L"holds no whole number"},
        {"- 5", std::nullopt, L"holds no whole number"},
        {"vijf", std::nullopt, L"holds no whole number"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.content));
        const TempFolder root(L"code");
        root.MakeFile(L"a.xml");
        const std::wstring codeFile = root.MakeFile(L"a.expected-code", row.content);
        // The line has no result code column, so the number can come from the code file beside
        // a.xml alone.
        const std::wstring list = root.MakeFile(L"list.tsv", "a.xml\n");
        // Found in a folder, and named on a list line: the same rule.
        for (const std::wstring& argument : {root.Path(), list}) {
            if (!row.error.empty()) {
                // The message names the code file and not the list line, also when the case came
                // from the list.
                EXPECT_EQ(L"The code file \"" + codeFile + L"\" " + row.error, Refusal({argument}));
                continue;
            }
            const std::vector<Case> cases = batch::FindCases({argument}, false, L"");
            ASSERT_EQ(1u, cases.size());
            EXPECT_EQ(codeFile, cases[0].codeFile);
            EXPECT_EQ(row.code, cases[0].fileCode);
        }
    }
}

// Each line of a list is a case of its own: input, history 1, history 2,
// expected output, result code, separated by tabs; paths relative to the
// list's folder.
TEST(CasesTest, AListLineIsACase) {
    const TempFolder root(L"list");
    root.MakeFolder(L"lists");
    root.MakeFolder(L"in");
    root.MakeFolder(L"in\\sub");
    const std::wstring a = root.MakeFile(L"in\\a.xml");
    const std::wstring b = root.MakeFile(L"in\\sub\\b.xml");
    const std::wstring ander = root.MakeFile(L"in\\ander \u00e9.xml");
    const std::string absolute = testsupport::Utf8(ander);
    const std::wstring list = root.MakeFile(L"lists\\cases.tsv",
                                            "\xEF\xBB\xBF# input\thist1\thist2\texpected\tcode\r\n"
                                            "..\\in\\a.xml\r\n"
                                            "\r\n"
                                            "   \t \r\n"
                                            "  # a comment after blanks\r\n"
                                            " ..\\in/sub\\b.xml \t h1.xml\t\t..\\verwacht.xml\t +7 \r\n"
                                            "..\\in\\a.xml\t\th2.xml\t\t-3\r\n" +
                                                absolute + "\t" + absolute + "\n");
    const std::wstring lists = root / L"lists";
    const std::vector<Case> cases = batch::FindCases({list}, true, L"");
    ASSERT_EQ(4u, cases.size()) << "a line per case, the same input twice as well";
    const struct {
        // The name keeps the list's own spelling, ..\in/sub\b.xml, while the input is the full
        // path with backslashes. A filled expected column is taken from the list's folder; an
        // empty one gives the input's own .expected.xml.
        std::wstring name, input, hist1, hist2, expected;
        std::optional<long> code;
        int line;
    } rows[] = {
        {L"..\\in\\a.xml", a, L"", L"", root / L"in\\a.expected.xml", std::nullopt, 2},
        {L"..\\in\\a.xml", a, L"", lists + L"\\h2.xml", root / L"in\\a.expected.xml", -3, 7},
        {ander, ander, ander, L"", root / L"in\\ander \u00e9.expected.xml", std::nullopt, 8},
        {L"..\\in/sub\\b.xml", b, lists + L"\\h1.xml", L"", root / L"verwacht.xml", 7, 6},
    };
    // In path order; a list's two lines of one input keep the list's order.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& row = rows[i];
        const Case& c = cases[i];
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.input, c.input);
        EXPECT_EQ(row.hist1, c.hist1);
        EXPECT_EQ(row.hist2, c.hist2);
        EXPECT_EQ(row.expected, c.expected);
        // The list's code is kept apart from the code file's, which goes into fileCode.
        EXPECT_EQ(row.code, c.listCode);
        EXPECT_EQ(list + L", line " + std::to_wstring(row.line), c.origin);
    }
    EXPECT_EQ(root / L"in\\a_out.xml", cases[0].output) << "beside the input";
    // The same list again without histories: its filled columns are left out too.
    for (const Case& c : batch::FindCases({list}, false, L""))
        EXPECT_TRUE(c.hist1.empty() && c.hist2.empty()) << "histories only when asked";

    // A list given in other letters is a list all the same.
    const std::wstring upper = root.MakeFile(L"lists\\MEER.TSV", "..\\in\\a.xml\n");
    // The name shows that the line was read as a case; taken for an input, the file would have
    // been named MEER.TSV.
    EXPECT_EQ(std::vector<std::wstring>{L"..\\in\\a.xml"}, Names(batch::FindCases({upper}, true, L"")));
}

TEST(CasesTest, AListLineThatIsNoCaseIsToldWithItsLine) {
    const std::wstring range = L"(from -2147483648 to 2147483647)";
    const struct {
        std::string text;
        // A % stands for the test folder, whose path is not known until the row runs.
        std::wstring error;  // after "<list>, line N: "
    } rows[] = {
        {"\ta.xml\n", L"line 1: no input file"},
        {" \t h1.xml\n", L"line 1: no input file"},
        {"# kop\r\n\r\na.xml\r\nnope.xml\r\n", L"line 4: no file \"%\\nope.xml\""},
        {"\xEF\xBB\xBF"
         "a.xml\t\t\t\t5x\n",
         L"line 1: the result code \"5x\" is no number"},
        {"a.xml\t\t\t\t1 2\n", L"line 1: the result code \"1 2\" is no number"},
        {"a.xml\t\t\t\t0x10\n", L"line 1: the result code \"0x10\" is no number"},
        {"a.xml\t\t\t\t2147483648\n", L"line 1: the result code \"2147483648\" is out of range " + range},
        {"a.xml\t\t\t\t-2147483649\n", L"line 1: the result code \"-2147483649\" is out of range " + range},
        {"a.xml\n\n\nb.xml\t\t\t\tzes\r\n", L"line 4: the result code \"zes\" is no number"},
        {"a.xml\t\t\t\t1\nmap\n", L"line 2: no file \"%\\map\""},
    };
    // One bad line refuses the list, even after good ones. An empty first column is an error and
    // the next column does not take its place. The byte order mark must be gone before a.xml is
    // looked up, or the complaint would be about the file and not about 5x.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.text));
        const TempFolder root(L"badlist");
        root.MakeFile(L"a.xml");
        // A folder named on a line is no input file, so map is refused like a name that does not
        // exist.
        root.MakeFolder(L"map");
        const std::wstring list = root.MakeFile(L"cases.tsv", row.text);
        std::wstring error = row.error;
        const size_t at = error.find(L'%');
        // Replaces the one character %, turning %\nope.xml into the full path that the message
        // holds. Rows without a % are left as they are.
        if (at != std::wstring::npos) error.replace(at, 1, root.Path());
        EXPECT_EQ(list + L", " + error, Refusal({list}));
    }
}

// Outputs go beside the inputs; under --out they repeat the inputs' paths
// under their folder or list, or take the file name alone when that path
// leads out of it.
TEST(CasesTest, OutputsGoBesideTheInputsOrUnderOut) {
    const TempFolder root(L"out");
    root.MakeFolder(L"in");
    root.MakeFolder(L"in\\sub");
    root.MakeFolder(L"other");
    const std::wstring a = root.MakeFile(L"in\\a.xml");
    const std::wstring b = root.MakeFile(L"in\\sub\\b.Xml");
    const std::wstring c = root.MakeFile(L"other\\c.xml");
    // The list lies in the folder in, so sub\b.Xml keeps its subfolder under --out. The line
    // ..\other\c.xml leads out of that folder and becomes plain c_out.xml. The full path of a.xml
    // lies under it and gives a_out.xml.
    const std::wstring list =
        root.MakeFile(L"in\\cases.tsv", "sub\\b.Xml\n..\\other\\c.xml\n" + testsupport::Utf8(a) + "\n");
    const std::wstring out = root / L"uit";
    const struct {
        const char* why;
        std::vector<std::wstring> arguments;
        std::vector<std::wstring> outputs;  // beside the inputs, then under --out
        std::vector<std::wstring> mirrored;
    } rows[] = {
        {"a folder",
         {root / L"in"},
         {root / L"in\\a_out.xml", root / L"in\\sub\\b_out.xml"},
         {out + L"\\a_out.xml", out + L"\\sub\\b_out.xml"}},
        {"an input file", {b}, {root / L"in\\sub\\b_out.xml"}, {out + L"\\b_out.xml"}},
        {"list lines",
         {list},
         {root / L"in\\a_out.xml", root / L"in\\sub\\b_out.xml", root / L"other\\c_out.xml"},
         {out + L"\\a_out.xml", out + L"\\sub\\b_out.xml", out + L"\\c_out.xml"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<std::wstring> outputs, mirrored;
        for (const Case& x : batch::FindCases(row.arguments, false, L"")) outputs.push_back(x.output);
        // The output folder is given with a trailing backslash here, and the expected paths have a
        // single one all the same.
        for (const Case& x : batch::FindCases(row.arguments, false, root / L"uit\\")) mirrored.push_back(x.output);
        EXPECT_EQ(row.outputs, outputs);
        EXPECT_EQ(row.mirrored, mirrored);
        // Engine B's outputs of --against mirror engine A's under a folder of their own.
        std::vector<std::wstring> movedB, expectedB;
        for (const Case& x :
             batch::WithOutputsMoved(batch::FindCases(row.arguments, false, out + L"\\A"), out + L"\\A", out + L"\\B"))
            movedB.push_back(x.output);
        // What follows out begins with a backslash: uit\sub\b_out.xml leaves \sub\b_out.xml, which
        // makes uit\B\sub\b_out.xml.
        for (const std::wstring& m : row.mirrored) expectedB.push_back(out + L"\\B" + m.substr(out.size()));
        EXPECT_EQ(expectedB, movedB);
    }

    // Finding writes nothing; the outputs' folders are made before the run.
    const std::vector<Case> cases = batch::FindCases({root / L"in"}, false, out);
    // Holds for the searches in the loop above as well, which used the same folder.
    EXPECT_FALSE(IsFolder(out));
    batch::MakeOutputFolders(cases);
    // Neither uit nor sub was there, so the parent folder has to be made along with it.
    EXPECT_TRUE(IsFolder(out + L"\\sub"));
    batch::MakeOutputFolders(cases);  // the folders are there: nothing to make
    // The inner parentheses keep the macro from splitting its arguments at the commas between the
    // braces.
    EXPECT_EQ((std::vector<std::wstring>{L"in", L"other", L"uit"}), root.Files());

    // A file where a folder is needed: no folder can be made under it, whatever the rights of the
    // user.
    const std::wstring file = root.MakeFile(L"bestand");
    try {
        batch::MakeOutputFolders(batch::FindCases({root / L"in"}, false, file + L"\\uit"));
        // Without this line the test would pass when no exception comes.
        ADD_FAILURE() << "an output folder under a file was made";
    } catch (const platform::Exception& e) {
        // Position 0 means that the message begins with this text; what comes after it is not
        // compared.
        EXPECT_EQ(0u, e.Message().find(L"Cannot create the output folder \"" + file + L"\\uit\""))
            << testing::PrintToString(e.Message());
    }
}

}  // namespace
