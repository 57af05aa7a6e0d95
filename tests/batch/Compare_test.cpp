// The comparer on documents parsed by the system's MSXML, as the runner
// parses expected and actual outputs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/Compare.h"
#include "platform/com/ComInit.h"
#include "platform/base/Exception.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlTree.h"
#include "tests/support/FileBytes.h"

namespace {

// Parses pairs of XML texts into element trees, has batch::CompareTrees compare them and checks
// the differences it lists; batch::ParseDecimal, which reads numbers with either decimal mark, is
// checked apart. A table row carries the two texts, an optional tolerance and the expected
// differences, which are flattened to strings so that a failure prints readably. The tests that
// parse XML hold a platform::ComInit for their whole body, because the parser is a COM component.
platform::XmlElement Tree(const std::wstring& text) {
    platform::XmlDocument document;
    document.LoadFromText(text);
    return platform::ReadElementTree(document);
}

// Without a tolerance numbers are compared as texts, so 1.50 against 1.5 is a difference. An empty
// list of differences means that the two trees must compare as equal.
struct Row {
    const char* what;
    const wchar_t* expected;
    const wchar_t* actual;
    std::optional<double> tolerance;
    // "path|expected|actual" per difference, in order
    std::vector<std::wstring> differences;
};

// Joins each difference into one string, so that a single vector comparison checks the number, the
// order and the content of the differences.
std::vector<std::wstring> Flat(const std::vector<batch::Difference>& ds) {
    std::vector<std::wstring> out;
    for (const auto& d : ds) out.push_back(d.path + L"|" + d.expected + L"|" + d.actual);
    return out;
}

TEST(CompareTrees, Table) {
    platform::ComInit com;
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
    };
    for (const Row& row : rows) {
        batch::CompareOptions options;
        options.tolerance = row.tolerance;
        // A text that cannot be parsed is reported under its row's name, and the rows after it
        // still run.
        try {
            EXPECT_EQ(row.differences, Flat(batch::CompareTrees(Tree(row.expected), Tree(row.actual), options)))
                << row.what;
        } catch (const platform::Exception& e) {
            ADD_FAILURE() << row.what << ": " << testsupport::Utf8(e.Message());
        }
    }
}

TEST(CompareTrees, ReportsTheFirstTenDifferencesOnly) {
    platform::ComInit com;
    std::wstring expected = L"<a>", actual = L"<a>";
    // Fifteen elements differ in v. The list must stop at r[10], which holds the value 9, because
    // positions count from 1 and i from 0.
    for (int i = 0; i < 15; ++i) {
        expected += L"<r v=\"" + std::to_wstring(i) + L"\"/>";
        actual += L"<r v=\"x\"/>";
    }
    const auto ds = batch::CompareTrees(Tree(expected + L"</a>"), Tree(actual + L"</a>"), {});
    ASSERT_EQ(10u, ds.size());
    EXPECT_EQ(L"/a/r[1]/@v", ds.front().path);
    EXPECT_EQ(L"/a/r[10]/@v", ds.back().path);
}

TEST(ParseDecimal, EitherMarkAndNothingElse) {
    // Blanks around the number and a leading minus are accepted, and a comma counts as the decimal
    // mark.
    EXPECT_EQ(std::optional<double>(-12.5), batch::ParseDecimal(L" -12,50 "));
    EXPECT_EQ(std::optional<double>(0.5), batch::ParseDecimal(L".5"));
    EXPECT_EQ(std::optional<double>(3), batch::ParseDecimal(L"3"));
    // A sign without digits, a second mark, an exponent or an inner blank makes the whole text no
    // number; it is not read up to the first character that does not fit.
    for (const wchar_t* no : {L"", L"-", L"1.2.3", L"1,2.3", L"1e5", L"abc", L"1 2"})
        EXPECT_FALSE(batch::ParseDecimal(no).has_value()) << std::string(no, no + wcslen(no));
}

}  // namespace
