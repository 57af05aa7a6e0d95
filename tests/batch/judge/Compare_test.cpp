// The comparer on documents parsed by the system's MSXML, as the runner
// parses expected and actual outputs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/judge/Compare.h"
#include "platform/com/ComInit.h"
#include "platform/base/Exception.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlTree.h"
#include "tests/support/FileBytes.h"

namespace {

// Parses the text with MSXML and returns its root as a tree that outlives the document, which is
// gone when the function returns. The caller has to keep a platform::ComInit alive meanwhile, so
// each test that parses creates one first.
platform::XmlElement Tree(const std::wstring& text) {
    platform::XmlDocument document;
    document.LoadFromText(text);
    return platform::ReadElementTree(document);
}

// One case of the table: two XML texts, and what comparing the first with the second has to
// report.
struct Row {
    const char* what;
    const wchar_t* expected;
    const wchar_t* actual;
    // Empty means that numbers are compared as texts, so 1.50 and 1.5 differ.
    std::optional<double> tolerance;
    // "path|expected|actual" per difference, in order
    std::vector<std::wstring> differences;
};

// Turns each difference into one string, so that a row can state path, both values and order in a
// single comparison of vectors.
std::vector<std::wstring> Flat(const std::vector<batch::Difference>& ds) {
    std::vector<std::wstring> out;
    for (const auto& d : ds) out.push_back(d.path + L"|" + d.expected + L"|" + d.actual);
    return out;
}

// Children are paired by their place once comments, processing instructions and blank text are
// left out. So b against c in the same place is one difference, not a missing and an extra one,
// and text against an element is one too; what remains on the longer side is reported as missing
// or extra. Texts on both sides of a comment are joined: t2, a comment and u are compared as t2u.
TEST(CompareTrees, Table) {
    platform::ComInit com;
    // A path gets a position, counted from 1, only where there are several like siblings: the same
    // local name and namespace, or texts. With b, p:b and b in different namespaces, the last is
    // /a/b[2] and the middle one /a/p:b. A missing item is counted among the expected siblings, an
    // extra one among the actual ones. With a tolerance of 0.01, 12,50 and 12.504 are equal, being
    // 0.004 apart, while 12.50 and 12.52 are reported.
    const std::vector<Row> rows = {
        {"same", L"<a x=\"1\"><b>t</b></a>", L"<a x=\"1\"><b>t</b></a>", {}, {}},
        {"attribute order", L"<a x=\"1\" y=\"2\"/>", L"<a y=\"2\" x=\"1\"/>", {}, {}},
        {"declaration, comments, PIs and blank text",
         L"<?xml version=\"1.0\"?><a><!-- c --><b>t</b>\r\n  <?pi x?></a>",
         L"<a>\n<b>t</b></a>",
         {},
         {}},
        {"text trimmed", L"<a><b>  t \n</b></a>", L"<a><b>t</b></a>", {}, {}},
        {"inner white space counts", L"<a><b>t u</b></a>", L"<a><b>t  u</b></a>", {}, {L"/a/b/text()|t u|t  u"}},
        {"cdata is text", L"<a><b><![CDATA[x<y]]></b></a>", L"<a><b>x&lt;y</b></a>", {}, {}},
        {"prefix does not matter, namespace does",
         L"<p:a xmlns:p=\"urn:x\"><p:b/></p:a>",
         L"<a xmlns=\"urn:x\"><b/></a>",
         {},
         {}},
        {"other namespace", L"<a xmlns=\"urn:x\"/>", L"<a xmlns=\"urn:y\"/>", {}, {L"/a|a {urn:x}|a {urn:y}"}},
        {"attribute namespace",
         L"<a xmlns:p=\"urn:x\" p:v=\"1\"/>",
         L"<a v=\"1\"/>",
         {},
         {L"/a/@p:v|1|(missing)", L"/a/@v|(missing)|1"}},
        {"numbers without tolerance are texts", L"<a>1.50</a>", L"<a>1.5</a>", {}, {L"/a/text()|1.50|1.5"}},
        {"tolerance, either mark", L"<a v=\"12,50\">1.50</a>", L"<a v=\"12.504\">1,5</a>", 0.01, {}},
        {"outside tolerance", L"<a v=\"12.50\"/>", L"<a v=\"12.52\"/>", 0.01, {L"/a/@v|12.50|12.52"}},
        {"texts that are no numbers stay exact",
         L"<a>1.5 kg</a>",
         L"<a>1.50 kg</a>",
         1.0,
         {L"/a/text()|1.5 kg|1.50 kg"}},
        {"nested difference with position",
         L"<uitvoer><regel bedrag=\"1\"/><regel bedrag=\"2\"/><regel bedrag=\"3\"/></uitvoer>",
         L"<uitvoer><regel bedrag=\"1\"/><regel bedrag=\"2\"/><regel bedrag=\"4\"/></uitvoer>",
         {},
         {L"/uitvoer/regel[3]/@bedrag|3|4"}},
        {"missing and extra elements", L"<a><b/><c/></a>", L"<a><b/></a>", {}, {L"/a/c|<c>|(missing)"}},
        {"unexpected element", L"<a><b/></a>", L"<a><b/><d>x</d></a>", {}, {L"/a/d|(missing)|<d>"}},
        {"other element name", L"<a><b/></a>", L"<a><c/></a>", {}, {L"/a/b|b|c"}},
        {"text against element", L"<a>t</a>", L"<a><t/></a>", {}, {L"/a/text()|text \"t\"|<t>"}},
        {"other root", L"<a/>", L"<b/>", {}, {L"/a|a|b"}},
        {"many same-named siblings",
         L"<a><b/><b/><b/><b/><b v=\"5\"/><b/><b/><b/><b/><b/><b/><b v=\"12\"/></a>",
         L"<a><b/><b/><b/><b/><b v=\"x\"/><b/><b/><b/><b/><b/><b/><b v=\"y\"/></a>",
         {},
         {L"/a/b[5]/@v|5|x", L"/a/b[12]/@v|12|y"}},
        {"elements and texts mixed, each counted among its own",
         L"<a><b/>t1<c/><b/>t2<!-- x -->u<b x=\"1\"/>t3</a>",
         L"<a><b/>t1<c/><b/>T2<b x=\"2\"/>t3<d/></a>",
         {},
         {L"/a/text()[2]|t2u|T2", L"/a/b[3]/@x|1|2", L"/a/d|(missing)|<d>"}},
        {"one text among elements has no position", L"<a><b/>t<b/></a>", L"<a><b/>u<b/></a>", {}, {L"/a/text()|t|u"}},
        {"same local name, other namespace: counted apart",
         L"<a xmlns:p=\"urn:p\"><b/><p:b v=\"1\"/><b v=\"1\"/></a>",
         L"<a xmlns:p=\"urn:p\"><b/><p:b v=\"2\"/><b v=\"2\"/></a>",
         {},
         {L"/a/p:b/@v|1|2", L"/a/b[2]/@v|1|2"}},
        {"same namespace under other prefixes: counted together, named as written",
         L"<a xmlns:p=\"urn:x\" xmlns:q=\"urn:x\"><p:b/><q:b v=\"1\"/></a>",
         L"<a xmlns:p=\"urn:x\" xmlns:q=\"urn:x\"><p:b/><q:b v=\"2\"/></a>",
         {},
         {L"/a/q:b[2]/@v|1|2"}},
        {"extra siblings take their positions among the actual ones",
         L"<a><b/>t</a>",
         L"<a><b/>t<b/><c/>u</a>",
         {},
         {L"/a/b[2]|(missing)|<b>", L"/a/c|(missing)|<c>", L"/a/text()[2]|(missing)|text \"u\""}},
        {"missing siblings take their positions among the expected ones",
         L"<a><b/><b/><b/></a>",
         L"<a><b/></a>",
         {},
         {L"/a/b[2]|<b>|(missing)", L"/a/b[3]|<b>|(missing)"}},
    };
    for (const Row& row : rows) {
        // Made anew for each row, so that no tolerance carries over to the next.
        batch::CompareOptions options;
        options.tolerance = row.tolerance;
        // An exception is charged to its own row, and the rows after it still run.
        try {
            EXPECT_EQ(row.differences, Flat(batch::CompareTrees(Tree(row.expected), Tree(row.actual), options)))
                << row.what;
        } catch (const platform::Exception& e) {
            ADD_FAILURE() << row.what << ": " << testsupport::Utf8(e.Message());
        }
    }
}

// All fifteen r elements differ, as x equals none of 0 to 14. The list has to keep the first ten
// in document order, r[1] to r[10], and not just some ten of them.
TEST(CompareTrees, ReportsTheFirstTenDifferencesOnly) {
    platform::ComInit com;
    std::wstring expected = L"<a>", actual = L"<a>";
    for (int i = 0; i < 15; ++i) {
        expected += L"<r v=\"" + std::to_wstring(i) + L"\"/>";
        actual += L"<r v=\"x\"/>";
    }
    const auto ds = batch::CompareTrees(Tree(expected + L"</a>"), Tree(actual + L"</a>"), {});
    ASSERT_EQ(10u, ds.size());
    EXPECT_EQ(L"/a/r[1]/@v", ds.front().path);
    EXPECT_EQ(L"/a/r[10]/@v", ds.back().path);
}

// Past the listed ten the comparison counts on: attributes, texts, missing and
// extra content, and differences under elements found after the limit.
TEST(Compare, CountsEveryDifferenceBeyondTheListedOnes) {
    platform::ComInit com;
    // listed is the length of the list, which stops at ten; total counts the differences whether
    // listed or not.
    struct CountRow {
        const char* what;
        std::wstring expected, actual;
        size_t listed, total;
    };
    std::wstring manyE = L"<a>", manyA = L"<a>";
    // The attribute differs in all 25 elements, the text only where i is 0, 5, 10, 15 or 20, which
    // makes 25 + 5 = 30. The tenth difference falls in the eighth element, so the rest is counted
    // with the list already full.
    for (int i = 0; i < 25; ++i) {
        manyE += L"<r v=\"" + std::to_wstring(i) + L"\">t</r>";
        manyA += L"<r v=\"x\">" + std::wstring(i % 5 == 0 ? L"u" : L"t") + L"</r>";
    }
    // The third row adds two to the 30. The first z against y is one, and the attribute of y is
    // not counted apart, as elements with different names are not compared further; the second z
    // has no partner and is the other.
    const std::vector<CountRow> rows = {
        {"equal", L"<a><b v=\"1\"/></a>", L"<a><b v=\"1\"/></a>", 0, 0},
        {"25 attributes and 5 texts", manyE + L"</a>", manyA + L"</a>", 10, 30},
        {"extra and missing beyond the limit", manyE + L"<z/><z/></a>", manyA + L"<y a=\"1\"/></a>", 10, 32},
        {"other root", L"<a/>", L"<b/>", 1, 1},
    };
    for (const CountRow& row : rows) {
        const batch::Comparison c = batch::Compare(Tree(row.expected), Tree(row.actual), {});
        EXPECT_EQ(row.listed, c.differences.size()) << row.what;
        EXPECT_EQ(row.total, c.total) << row.what;
    }
    // Exactly ten differences, the edge of the limit: the list is full, and the total must not go
    // beyond it.
    std::wstring tenE = L"<a>", tenA = L"<a>";
    for (int i = 0; i < 10; ++i) {
        tenE += L"<r>" + std::to_wstring(i) + L"</r>";
        tenA += L"<r>-</r>";
    }
    const batch::Comparison ten = batch::Compare(Tree(tenE + L"</a>"), Tree(tenA + L"</a>"), {});
    EXPECT_EQ(10u, ten.differences.size());
    EXPECT_EQ(10u, ten.total);
}

// Whether every difference, the unlisted ones too, is between two decimal
// numbers: a port's typical last digits, and nothing else.
TEST(Compare, KnowsWhetherEveryDifferenceIsOneOfNumbers) {
    platform::ComInit com;
    // numericOnly is expected where there is at least one difference and each one is between two
    // texts that read as decimal numbers.
    struct NumericRow {
        const char* what;
        std::wstring expected, actual;
        std::optional<double> tolerance;
        size_t total;
        bool numericOnly;
    };
    // Fifteen numbers that differ, and after them what the row adds.
    auto many = [](const std::wstring& expectedTail, const std::wstring& actualTail) {
        // The pairs run from 0.1 against 0.2 to 14.1 against 14.2 and fill the list before the
        // tail is reached. What a tail adds therefore shows only in total and numericOnly.
        std::wstring e = L"<a>", a = L"<a>";
        for (int i = 0; i < 15; ++i) {
            e += L"<r v=\"" + std::to_wstring(i) + L".1\"/>";
            a += L"<r v=\"" + std::to_wstring(i) + L".2\"/>";
        }
        return std::pair<std::wstring, std::wstring>{e + expectedTail + L"</a>", a + actualTail + L"</a>"};
    };
    const auto allNumbers = many(L"", L"");
    // The sixteenth difference is 1 against a word, so numericOnly has to become false although
    // the ten listed ones are all between numbers.
    const auto wordLast = many(L"<w>1</w>", L"<w>een</w>");
    const auto extraLast = many(L"", L"<r/>");
    // No difference at all gives false, also when the tolerance has passed every number. What the
    // tolerance passes is not counted: of 1.000 against 1.004 and 2.0 against 2.5 only the second
    // remains, so the total is 1. Without a tolerance 12,50 against 12.5 does count, though the
    // values are equal, and is still a difference of numbers. Under another root name the contents
    // are not compared, so 1 in a against 2 in b is one difference and not a numeric one.
    const std::vector<NumericRow> rows = {
        {"equal", L"<a v=\"1\">2</a>", L"<a v=\"1\">2</a>", {}, 0, false},
        {"numbers only, attribute and text",
         L"<a v=\"1.5\"><b>-2</b></a>",
         L"<a v=\"1.6\"><b>-2.0001</b></a>",
         {},
         2,
         true},
        {"a number and a missing element", L"<a v=\"1\"><b/></a>", L"<a v=\"2\"/>", {}, 2, false},
        {"a number and an extra element", L"<a v=\"1\"/>", L"<a v=\"2\"><b>3</b></a>", {}, 2, false},
        {"a number and a missing attribute", L"<a v=\"1\" w=\"3\"/>", L"<a v=\"2\"/>", {}, 2, false},
        {"a number and an extra attribute", L"<a v=\"1\"/>", L"<a v=\"2\" w=\"3\"/>", {}, 2, false},
        {"a number against a word", L"<a>1</a>", L"<a>een</a>", {}, 1, false},
        {"a number against an empty attribute", L"<a v=\"1\"/>", L"<a v=\"\"/>", {}, 1, false},
        {"a number against an element", L"<a>1</a>", L"<a><b/></a>", {}, 1, false},
        {"other element name", L"<a><b>1</b></a>", L"<a><c>1</c></a>", {}, 1, false},
        {"other root", L"<a>1</a>", L"<b>2</b>", {}, 1, false},
        {"numbers beyond the ten listed", allNumbers.first, allNumbers.second, {}, 15, true},
        {"a word after the tenth", wordLast.first, wordLast.second, {}, 16, false},
        {"an extra element after the tenth", extraLast.first, extraLast.second, {}, 16, false},
        {"comma and point", L"<a v=\"12,50\">1,5</a>", L"<a v=\"12.5\">1.6</a>", {}, 2, true},
        {"the tolerance passes one, the other is beyond it", L"<a v=\"1.000\" w=\"2.0\"/>",
         L"<a v=\"1.004\" w=\"2.5\"/>", 0.01, 1, true},
        {"the tolerance passes the numbers, a word stays", L"<a v=\"1.000\">x</a>", L"<a v=\"1.004\">y</a>", 0.01, 1,
         false},
        {"the tolerance passes every number", L"<a v=\"1.000\">2</a>", L"<a v=\"1.004\">2,001</a>", 0.01, 0, false},
    };
    for (const NumericRow& row : rows) {
        batch::CompareOptions options;
        options.tolerance = row.tolerance;
        const batch::Comparison c = batch::Compare(Tree(row.expected), Tree(row.actual), options);
        EXPECT_EQ(row.total, c.total) << row.what;
        EXPECT_EQ(row.numericOnly, c.numericOnly) << row.what;
    }
}

// Blanks around the number are allowed, blanks inside it are not. Point and comma both serve as
// the decimal mark, but only one may occur, so neither can separate thousands: 1,2.3 is refused.
TEST(ParseDecimal, EitherMarkAnExponentAndNothingElse) {
    EXPECT_EQ(std::optional<double>(-12.5), batch::ParseDecimal(L" -12,50 "));
    EXPECT_EQ(std::optional<double>(0.5), batch::ParseDecimal(L".5"));
    EXPECT_EQ(std::optional<double>(3), batch::ParseDecimal(L"3"));
    // 1.5e-3 has no exact double, so this equality also asks for the same nearest double as the
    // literal gives.
    EXPECT_EQ(std::optional<double>(1.5e-3), batch::ParseDecimal(L"1.5E-3"));
    // An exponent may follow a number with a comma too: -2.5 times ten is -25.
    EXPECT_EQ(std::optional<double>(-25), batch::ParseDecimal(L"-2,5e+1"));
    // The whole text has to be a number: 1e5x is refused, not read as 1e5. An exponent needs a
    // number before the e and a whole power after it, and the empty text gives no value rather
    // than 0.
    for (const wchar_t* no : {L"", L"-", L"1.2.3", L"1,2.3", L"1e", L"1e+", L"e5", L"1e5x", L"1e5.2", L"abc", L"1 2"})
        EXPECT_FALSE(batch::ParseDecimal(no).has_value()) << std::string(no, no + wcslen(no));
}

}  // namespace
