// Comparison rules and placeholders on documents parsed by the system's
// MSXML: which node each line judges, and what the differences then say.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "batch/judge/Compare.h"
#include "batch/judge/Placeholders.h"
#include "batch/judge/Rules.h"
#include "platform/base/Exception.h"
#include "platform/com/ComInit.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlTree.h"
#include "tests/support/FileBytes.h"

namespace {

// Parses a row's XML with MSXML and hands back the element tree that Compare works on. COM must be
// up before the first call, so the tests that parse open with a ComInit.
platform::XmlElement Tree(const std::wstring& text) {
    platform::XmlDocument document;
    document.LoadFromText(text);
    return platform::ReadElementTree(document);
}

batch::RuleSet Rules(const std::wstring& text) {
    std::vector<std::shared_ptr<const batch::Rule>> rules;
    size_t id = 0;
    // The reference is not const because each rule is moved out of the parsed vector, which lives
    // until the loop ends.
    for (batch::Rule& r : batch::ParseRules(text, L"rekenbatch.rules")) {
        // The id has to be set before the move: afterwards the rule is shared as const and can no
        // longer be numbered.
        r.id = id++;
        rules.push_back(std::make_shared<const batch::Rule>(std::move(r)));
    }
    return batch::RuleSet(std::move(rules));
}

// Joins path, expected and actual into one string per difference, in the order Compare lists them,
// so that a failing row prints readably. The notes are left out;
// DifferencesSayHowFarOffAndWhatJudged checks those.
std::vector<std::wstring> Flat(const std::vector<batch::Difference>& ds) {
    std::vector<std::wstring> out;
    for (const auto& d : ds) out.push_back(d.path + L"|" + d.expected + L"|" + d.actual);
    return out;
}

// One comparison and the differences it must give; an empty list means the documents count as
// equal. The rule and document texts are borrowed pointers, and some rows take them from temporary
// strings by c_str(). Such rows must be written inside the call to Check: the temporaries live
// until that full expression ends, so a table kept in a variable would be left with dangling
// pointers.
struct Row {
    const char* what;
    const wchar_t* rules;
    const wchar_t* expected;
    const wchar_t* actual;
    std::vector<std::wstring> differences;  // "path|expected|actual", in order
};

// Runs each row as its own comparison. The tolerance stands for --tolerance and holds for all rows
// of the call; left out, a number that no rule covers must match as written, which is how a row
// shows that its pattern did not reach a node.
void Check(const std::vector<Row>& rows, std::optional<double> tolerance = {}) {
    for (const Row& row : rows) {
        // Caught per row, so that rules or XML refused in one row fail that row by name and the
        // rows after it still run.
        try {
            // The options keep a pointer to this set, so it has to outlive the call to Compare.
            // Placeholder rows pass an empty text and so get by without rules.
            const batch::RuleSet rules = Rules(row.rules);
            batch::CompareOptions options;
            options.tolerance = tolerance;
            options.rules = &rules;
            // The expected tree goes first: the order decides which side of a difference reads
            // (missing). EXPECT rather than ASSERT lets the remaining rows run.
            EXPECT_EQ(row.differences, Flat(batch::Compare(Tree(row.expected), Tree(row.actual), options).differences))
                << row.what;
        } catch (const platform::Exception& e) {
            // Messages are wide strings while a gtest failure takes narrow text, hence the
            // conversion to UTF-8.
            ADD_FAILURE() << row.what << ": " << testsupport::Utf8(e.Message());
        }
    }
}

TEST(Rules, EachRuleJudgesTheNodesItsPatternMatches) {
    // MSXML is a COM library, so COM has to be initialised before the first document is parsed. As
    // the first local it is also destroyed last.
    platform::ComInit com;
    // The two datum rows at the end guard the pairing of siblings: an ignored element takes no
    // place in it. Were datum counted, b/datum/c against b/c would set datum against c and report
    // names, instead of the one value that changed, /u/c/@v.
    Check({
        {"ignore an attribute", L"/u/@t ignore", L"<u t=\"1\" v=\"1\"/>", L"<u t=\"2\" v=\"1\"/>", {}},
        {"ignore: present or not", L"/u/@t ignore", L"<u t=\"1\"/>", L"<u/>", {}},
        {"ignore an element and all inside it",
         L"/u/kop ignore",
         L"<u><kop a=\"1\"><x>1</x></kop><r/></u>",
         L"<u><kop a=\"2\"><y/></kop><r/></u>",
         {}},
        {"ignore: an extra element", L"//tijd ignore", L"<u><r/></u>", L"<u><r/><tijd>9</tijd></u>", {}},
        {"present: any value", L"/u/@t present", L"<u t=\"1\"/>", L"<u t=\"x\"/>", {}},
        {"present: not missing", L"/u/@t present", L"<u t=\"1\"/>", L"<u/>", {L"/u/@t|1|(missing)"}},
        {"present element: content free", L"/u/kop present", L"<u><kop>1</kop></u>", L"<u><kop><z/></kop></u>", {}},
        {"present element: not missing", L"/u/kop present", L"<u><kop/></u>", L"<u/>", {L"/u/kop|<kop>|(missing)"}},
        {"* is one element",
         L"/u/*/@v tolerance 0.1",
         L"<u><a v=\"1\"/><b><c v=\"1\"/></b></u>",
         L"<u><a v=\"1.05\"/><b><c v=\"1.05\"/></b></u>",
         {L"/u/b/c/@v|1|1.05"}},
        {"// is any depth",
         L"//@v tolerance 0.1",
         L"<u v=\"1\"><b><c v=\"1\"/></b></u>",
         L"<u v=\"1.05\"><b><c v=\"1.05\"/></b></u>",
         {}},
        {"//@ after a step: that element's own and those below it",
         L"/u/b//@v tolerance 0.1",
         L"<u v=\"1\"><b v=\"1\"><c v=\"1\"/></b></u>",
         L"<u v=\"1.05\"><b v=\"1.05\"><c v=\"1.05\"/></b></u>",
         {L"/u/@v|1|1.05"}},
        {"//@* of every element",
         L"//@* ignore",
         L"<u v=\"1\"><b w=\"1\"/></u>",
         L"<u v=\"2\"><b w=\"2\" x=\"3\"/></u>",
         {}},
        {"@* is any attribute",
         L"/u/@* ignore",
         L"<u a=\"1\" b=\"2\"><c a=\"1\"/></u>",
         L"<u a=\"3\" b=\"4\"><c a=\"2\"/></u>",
         {L"/u/c/@a|1|2"}},
        {"an element's rule judges its own text",
         L"//rente tolerance 0.001",
         L"<u><rente>0.05</rente><b>0.05</b></u>",
         L"<u><rente>0.0505</rente><b>0.0505</b></u>",
         {L"/u/b/text()|0.05|0.0505"}},
        {"a prefix as written",
         L"/p:u/@v ignore",
         L"<p:u xmlns:p=\"urn:x\" v=\"1\"/>",
         L"<p:u xmlns:p=\"urn:x\" v=\"2\"/>",
         {}},
        {"a pattern of another prefix does not match",
         L"/q:u/@v ignore",
         L"<p:u xmlns:p=\"urn:x\" v=\"1\"/>",
         L"<p:u xmlns:p=\"urn:x\" v=\"2\"/>",
         {L"/p:u/@v|1|2"}},
        {"the root itself ignored", L"/u ignore", L"<u v=\"1\"/>", L"<w/>", {}},
        {"an ignored element only one side has shifts nothing",
         L"//datum ignore",
         L"<u><datum/><b v=\"1\"/><c/></u>",
         L"<u><b v=\"1\"/><c/><datum>x</datum></u>",
         {}},
        {"an ignored element between others",
         L"//datum ignore",
         L"<u><b/><datum/><c v=\"1\"/></u>",
         L"<u><b/><c v=\"2\"/></u>",
         {L"/u/c/@v|1|2"}},
    });
}

// Thousands of "//" lines, each of its own name, over as many elements: each
// judges its own (its state is not a copy of every other line).
TEST(Rules, ThousandsOfAnyDepthLinesEachJudgeTheirOwnName) {
    // All values go from 1 to 1.05, a step of 0.05 that a tolerance of 0.1 allows and one of 0.01
    // does not. Only x7 has 0.01, so exactly one difference may come out; a line that judged
    // another line's element would add or hide one.
    platform::ComInit com;
    std::wstring rules, expected = L"<u>", actual = L"<u>";
    for (int i = 0; i < 3000; ++i) {
        const std::wstring n = std::to_wstring(i);
        // Each line ends in a newline, so the ignore line appended after the loop stands on its
        // own and comes last.
        rules += L"//x" + n + L"/@v tolerance 0." + (i == 7 ? L"01" : L"1") + L"\n";
        // Each x element sits in a g of its own. The path therefore numbers the g: i starts at 0,
        // so x7 is found in g[8].
        expected += L"<g><x" + n + L" v=\"1\"/></g>";
        actual += L"<g><x" + n + L" v=\"1.05\"/></g>";
    }
    // x5 now has two matching lines, its own tolerance and this later ignore, and the later one
    // has to win.
    rules += L"//g/x5/@v ignore\n";
    const std::wstring five = L"<x5 v=\"1.05\"/>";
    // 9 against 1 is far beyond x5's tolerance of 0.1, so nothing but the ignore line can keep it
    // out of the result. The space after x5 in the search text keeps it from finding x50 or x500.
    actual.replace(actual.find(five), five.size(), L"<x5 v=\"9\"/>");
    Check({{"3000 lines",
            rules.c_str(),
            (expected + L"</u>").c_str(),
            (actual + L"</u>").c_str(),
            {L"/u/g[8]/x7/@v|1|1.05"}}});
}

// A relative tolerance is a share of the expected value: 1e-4 of 1000000 allows 100, so 1000099
// (off by 99) passes and 1000101 (off by 101) fails. With both kinds on a line the larger
// allowance counts: at 100, 0.5 and 0.01 allow 1, so 100.9 passes, while 0.5 and 0.001 allow 0.5,
// so 100.6 fails.
TEST(Rules, TolerancesAbsoluteRelativeAndTheirMaximum) {
    platform::ComInit com;
    // The last row needs care: 1e308 and -1e308 lie 2e308 apart, more than a double holds, and 1.9
    // or 2 times 1e308 overflows as well. Comparing two infinities could not tell the cases apart,
    // yet 1.9 must refuse the pair and 2 must take it. A single value beyond the range, such as
    // 1e999, is compared as text, so it equals only itself as written.
    Check({
        {"absolute within", L"//@v tolerance 0.01", L"<u v=\"1250.00\"/>", L"<u v=\"1250.01\"/>", {}},
        {"absolute beyond",
         L"//@v tolerance 0.01",
         L"<u v=\"1250.00\"/>",
         L"<u v=\"1250.07\"/>",
         {L"/u/@v|1250.00|1250.07"}},
        {"relative within", L"//@v relative 1e-4", L"<u v=\"1000000\"/>", L"<u v=\"1000099\"/>", {}},
        {"relative beyond",
         L"//@v relative 1e-4",
         L"<u v=\"1000000\"/>",
         L"<u v=\"1000101\"/>",
         {L"/u/@v|1000000|1000101"}},
        {"relative of zero is nothing", L"//@v relative 0.5", L"<u v=\"0\"/>", L"<u v=\"0.001\"/>", {L"/u/@v|0|0.001"}},
        {"both: the larger",
         L"//@v tolerance 0.5 relative 0.01",
         L"<u v=\"100\" w=\"1\"/>",
         L"<u v=\"100.9\" w=\"1\"/>",
         {}},
        {"both, either order",
         L"//@v relative 0.001 tolerance 0.5",
         L"<u v=\"100\"/>",
         L"<u v=\"100.6\"/>",
         {L"/u/@v|100|100.6"}},
        {"comma and exponent", L"//@v tolerance 1E-3", L"<u v=\"1,5\"/>", L"<u v=\"1.5005\"/>", {}},
        {"a word stays exact", L"//@v tolerance 10", L"<u v=\"een\"/>", L"<u v=\"twee\"/>", {L"/u/@v|een|twee"}},
        {"beyond a double's range: a text",
         L"//@v relative 1",
         L"<u v=\"1e999\" w=\"-1e400\" x=\"1e999\"/>",
         L"<u v=\"5\" w=\"1e400\" x=\"1e999\"/>",
         {L"/u/@v|1e999|5", L"/u/@w|-1e400|1e400"}},
        {"a difference past a double's range",
         L"//@v relative 1.9\n//@w relative 2",
         L"<u v=\"1e308\" w=\"1e308\"/>",
         L"<u v=\"-1e308\" w=\"-1e308\"/>",
         {L"/u/@v|1e308|-1e308"}},
    });
}

// --tolerance judges just the numbers no rule matches, and a rule's tolerance replaces it rather
// than adding to it. With 0.1 by default, 1.05 against 1 passes without a rule but fails under a
// rule of 0.01. Between two matching rules the later line wins, however general its pattern: //@v
// ignore beats /u/@v when it comes second, and loses when it comes first.
TEST(Rules, TheDefaultToleranceLiesBelowEveryRule) {
    platform::ComInit com;
    Check(
        {
            {"--tolerance where no rule",
             L"/u/@w tolerance 0.5",
             L"<u v=\"1\" w=\"1\"/>",
             L"<u v=\"1.05\" w=\"1.4\"/>",
             {}},
            {"a rule's tolerance replaces it",
             L"/u/@v tolerance 0.01",
             L"<u v=\"1\"/>",
             L"<u v=\"1.05\"/>",
             {L"/u/@v|1|1.05"}},
            {"ignore, then a later tolerance wins",
             L"//@v ignore\n/u/@v tolerance 0.01",
             L"<u v=\"1\"/>",
             L"<u v=\"2\"/>",
             {L"/u/@v|1|2"}},
            {"a tolerance, then a later ignore wins",
             L"/u/@v tolerance 0.01\n//@v ignore",
             L"<u v=\"1\"/>",
             L"<u v=\"2\"/>",
             {}},
        },
        0.1);
}

// Each child may be used for one partner only, so two equal children need two equal counterparts.
// What finds no equal is then paired by name: expected 1, 1 against 1, 2 leaves r[2] and the 2,
// reported as one changed attribute rather than a missing and an extra element. Only when a side
// runs out of that name is an element missing or extra, named by its position on the side that has
// it.
TEST(Rules, UnorderedSiblingsMatchAsAMultiset) {
    platform::ComInit com;
    // Equality here follows the other rules: tolerances and ignored fields apply while partners
    // are sought, so 2.05 finds 2 within 0.1. Without a tolerance 1.0 is no equal of 1, and the
    // two end up paired as leftovers and reported.
    Check({
        {"reordered",
         L"/u unordered",
         L"<u><r a=\"1\"/><r a=\"2\"/><s/></u>",
         L"<u><s/><r a=\"2\"/><r a=\"1\"/></u>",
         {}},
        {"a duplicate is not the same",
         L"/u unordered",
         L"<u><r a=\"1\"/><r a=\"1\"/></u>",
         L"<u><r a=\"1\"/><r a=\"2\"/></u>",
         {L"/u/r[2]/@a|1|2"}},
        {"missing one",
         L"/u unordered",
         L"<u><r a=\"1\"/><r a=\"2\"/></u>",
         L"<u><r a=\"2\"/></u>",
         {L"/u/r[1]|<r>|(missing)"}},
        {"extra one",
         L"/u unordered",
         L"<u><r a=\"2\"/></u>",
         L"<u><r a=\"1\"/><r a=\"2\"/></u>",
         {L"/u/r[1]|(missing)|<r>"}},
        {"within a tolerance",
         L"/u unordered\n//@a tolerance 0.1",
         L"<u><r a=\"1\"/><r a=\"2\"/></u>",
         L"<u><r a=\"2.05\"/><r a=\"0.95\"/></u>",
         {}},
        {"with an ignored field",
         L"/u unordered\n//@t ignore",
         L"<u><r a=\"1\" t=\"x\"/><r a=\"2\" t=\"y\"/></u>",
         L"<u><r a=\"2\" t=\"p\"/><r a=\"1\" t=\"q\"/></u>",
         {}},
        {"numbers without a tolerance are equal only as written",
         L"/u unordered",
         L"<u><r a=\"1\"/><r a=\"2\"/><r a=\"3\"/></u>",
         L"<u><r a=\"3\"/><r a=\"1.0\"/><r a=\"2\"/></u>",
         {L"/u/r[1]/@a|1|1.0"}},
        {"only the children: grandchildren keep their order",
         L"/u unordered",
         L"<u><r><a/><b/></r></u>",
         L"<u><r><b/><a/></r></u>",
         {L"/u/r/a|a|b", L"/u/r/b|b|a"}},
    });
}

// A key pairs siblings by its value, and paths carry that value in place of a position, so a
// report still points to the right element after reordering. A key that occurs more than once is
// paired by occurrence, and from the second on the path adds a number: expected nr 1 with b="a"
// and b="b" against "a" and "c" gives regel[@nr='1'][2]/@b.
TEST(Rules, KeyedSiblingsAreNamedByTheirKey) {
    platform::ComInit com;
    // Several rows fix the order of the list as well: missing elements come in the order of the
    // expected document, and extra ones after them. A key value holding a single quote is written
    // between double quotes, with its own double quotes doubled, so a'b"c becomes "a'b""c".
    // Children without the key pair with each other.
    Check({
        {"reordered by key",
         L"/u/regels unordered key @nr",
         L"<u><regels><regel nr=\"1\" b=\"10\"/><regel nr=\"7\" b=\"70\"/></regels></u>",
         L"<u><regels><regel nr=\"7\" b=\"70\"/><regel nr=\"1\" b=\"10\"/></regels></u>",
         {}},
        {"a changed field named by its key",
         L"/u/regels unordered key @nr",
         L"<u><regels><regel nr=\"1\" b=\"10\"/><regel nr=\"7\" b=\"70\"/></regels></u>",
         L"<u><regels><regel nr=\"7\" b=\"71\"/><regel nr=\"1\" b=\"10\"/></regels></u>",
         {L"/u/regels/regel[@nr='7']/@b|70|71"}},
        {"missing and extra by key",
         L"/u/regels unordered key @nr",
         L"<u><regels><regel nr=\"1\"/><regel nr=\"2\"/></regels></u>",
         L"<u><regels><regel nr=\"3\"/><regel nr=\"1\"/></regels></u>",
         {L"/u/regels/regel[@nr='2']|<regel>|(missing)", L"/u/regels/regel[@nr='3']|(missing)|<regel>"}},
        {"there twice",
         L"/u/regels unordered key @nr",
         L"<u><regels><regel nr=\"1\"/></regels></u>",
         L"<u><regels><regel nr=\"1\"/><regel nr=\"1\"/></regels></u>",
         {L"/u/regels/regel[@nr='1'][2]|(missing)|<regel>"}},
        {"one key twice: paired in order",
         L"/u/regels unordered key @nr",
         L"<u><regels><regel nr=\"1\" b=\"a\"/><regel nr=\"2\"/><regel nr=\"1\" b=\"b\"/></regels></u>",
         L"<u><regels><regel nr=\"1\" b=\"a\"/><regel nr=\"1\" b=\"c\"/><regel nr=\"2\"/></regels></u>",
         {L"/u/regels/regel[@nr='1'][2]/@b|b|c"}},
        {"expected twice, or not there at all",
         L"/u/regels unordered key @nr",
         L"<u><regels><regel nr=\"1\"/><regel nr=\"5\"/><regel nr=\"1\"/><regel nr=\"5\"/></regels></u>",
         L"<u><regels><regel nr=\"1\"/></regels></u>",
         {L"/u/regels/regel[@nr='5']|<regel>|(missing)", L"/u/regels/regel[@nr='1'][2]|<regel>|(missing)",
          L"/u/regels/regel[@nr='5'][2]|<regel>|(missing)"}},
        {"keys of element text and deeper paths",
         L"/u unordered key code adres/@postcode",
         L"<u><r><code>a</code><adres postcode=\"1234\"/><v>1</v></r><r><code>a</code><adres "
         L"postcode=\"9\"/><v>2</v></r></u>",
         L"<u><r><code>a</code><adres postcode=\"9\"/><v>2</v></r><r><code>a</code><adres "
         L"postcode=\"1234\"/><v>3</v></r></u>",
         {L"/u/r[code='a'][adres/@postcode='1234']/v/text()|1|3"}},
        {"a key of both quotes",
         L"/u unordered key @k",
         L"<u><r k=\"a'b&quot;c\" x=\"1\"/><r k=\"a'b&quot;\" x=\"1\"/></u>",
         L"<u><r k=\"a'b&quot;\" x=\"1\"/><r k=\"a'b&quot;c\" x=\"2\"/></u>",
         {L"/u/r[@k=\"a'b\"\"c\"]/@x|1|2"}},
        {"a child without the key",
         L"/u unordered key @nr",
         L"<u><r nr=\"1\"/><r/></u>",
         L"<u><r/><r nr=\"1\"/></u>",
         {}},
    });
}

// A placeholder is checked against the whole value, so R-[0-9]+ refuses xR-123. It frees the
// value, not the presence: a missing attribute is still reported even for ${ignore}, unlike under
// an ignore rule.
TEST(Placeholders, StandForAnyValueOfTheirKind) {
    platform::ComInit com;
    // Expressions that are invalid, too long, too deeply nested or that backtrack too far have to
    // end as a plain mismatch, not as an exception or a hang. Thus 100000 letters a are reported
    // against (a|aa)*, though that expression describes them. Forty letters are within reach:
    // (a|a)* accepts them, and just the attribute with (a*)*b is listed. In the last row both ids
    // fit ${number}, so v has to decide the pairing.
    Check({
        {"${ignore} attribute", L"", L"<u t=\"${ignore}\"/>", L"<u t=\"wat dan ook\"/>", {}},
        {"${ignore} element: any content", L"", L"<u><k>${ignore}</k></u>", L"<u><k><a/>tekst</k></u>", {}},
        {"${number}", L"", L"<u v=\"${number}\"><n>${number}</n></u>", L"<u v=\"-1,5E3\"><n>12</n></u>", {}},
        {"${number} against a word", L"", L"<u v=\"${number}\"/>", L"<u v=\"twaalf\"/>", {L"/u/@v|${number}|twaalf"}},
        {"${date}",
         L"",
         L"<u d=\"${date}\" t=\"${date}\"/>",
         L"<u d=\"2027-01-04\" t=\"2027-01-04T10:15:30.5+01:00\"/>",
         {}},
        {"${date} against no date",
         L"",
         L"<u d=\"${date}\"/>",
         L"<u d=\"2027-13-04\"/>",
         {L"/u/@d|${date}|2027-13-04"}},
        {"${regex:...} whole value", L"", L"<u id=\"${regex:R-[0-9]+}\"/>", L"<u id=\"R-123\"/>", {}},
        {"${regex:...} part is no match",
         L"",
         L"<u id=\"${regex:R-[0-9]+}\"/>",
         L"<u id=\"xR-123\"/>",
         {L"/u/@id|${regex:R-[0-9]+}|xR-123"}},
        {"an invalid expression matches nothing",
         L"",
         L"<u id=\"${regex:(}\"/>",
         L"<u id=\"(\"/>",
         {L"/u/@id|${regex:(}|("}},
        {"a value too long for an expression",
         L"",
         L"<u id=\"${regex:(a|aa)*}\"/>",
         (L"<u id=\"" + std::wstring(100000, L'a') + L"\"/>").c_str(),
         {L"/u/@id|${regex:(a|aa)*}|" + std::wstring(100000, L'a')}},
        {"an expression that backtracks without end",
         L"",
         L"<u id=\"${regex:(a*)*b}\" v=\"${regex:(a|a)*}\"/>",
         (L"<u id=\"" + std::wstring(40, L'a') + L"\" v=\"" + std::wstring(40, L'a') + L"\"/>").c_str(),
         {L"/u/@id|${regex:(a*)*b}|" + std::wstring(40, L'a')}},
        {"an expression too long to compile",
         L"",
         (L"<u id=\"${regex:" + std::wstring(20000, L'a') + L"}\" v=\"${regex:" + std::wstring(5000, L'(') +
          std::wstring(5000, L')') + L"}\"/>")
             .c_str(),
         L"<u id=\"a\" v=\"\"/>",
         {L"/u/@id|${regex:" + std::wstring(20000, L'a') + L"}|a",
          L"/u/@v|${regex:" + std::wstring(5000, L'(') + std::wstring(5000, L')') + L"}|"}},
        {"still missing is missing", L"", L"<u t=\"${ignore}\"/>", L"<u/>", {L"/u/@t|${ignore}|(missing)"}},
        {"a placeholder is checked under present",
         L"/u/@d present",
         L"<u d=\"${date}\"/>",
         L"<u d=\"gisteren\"/>",
         {L"/u/@d|${date}|gisteren"}},
        {"but not under ignore", L"/u/@d ignore", L"<u d=\"${date}\"/>", L"<u d=\"gisteren\"/>", {}},
        {"in unordered siblings",
         L"/u unordered",
         L"<u><r id=\"${number}\" v=\"a\"/><r id=\"${number}\" v=\"b\"/></u>",
         L"<u><r id=\"2\" v=\"b\"/><r id=\"1\" v=\"a\"/></u>",
         {}},
    });
}

// What a difference of numbers says, what the reports' table of paths
// gathers, and which rules matched anything.
TEST(Rules, DifferencesSayHowFarOffAndWhatJudged) {
    // One comparison in which two values fall under a rule with a tolerance of their own, one
    // number under the default alone, and one pair is no number at all, so that each kind of note
    // occurs.
    platform::ComInit com;
    const batch::RuleSet rules =
        Rules(L"# amounts\n/u/totaal tolerance 0.01\n//datum ignore\n/u/regel/@b relative 1e-6\n");
    batch::CompareOptions options;
    options.rules = &rules;
    options.tolerance = 0.001;
    const batch::Comparison c = batch::Compare(
        Tree(L"<u><totaal>1250.00</totaal><regel b=\"1\" c=\"1\"/><regel b=\"2\" c=\"x\"/><n>5</n></u>"),
        Tree(L"<u><totaal>1250.07</totaal><regel b=\"1.1\" c=\"1\"/><regel b=\"2.5\" c=\"y\"/><n>6</n></u>"), options);
    // ASSERT, because the lines below index into the list. The five are totaal, b of the first
    // regel, b and c of the second, and n.
    ASSERT_EQ(5u, c.differences.size());
    // 1250.07 less 1250.00 is 0.07, and 0.07 / 1250 is 5.6e-05. The note rounds; the plain
    // subtraction of doubles would show a tail of digits.
    EXPECT_EQ(L"off by 0.07, relative 5.6e-05; tolerance 0.01 from rekenbatch.rules:2", c.differences[0].note);
    EXPECT_EQ(L"off by 0.1, relative 0.1; relative 1e-06 from rekenbatch.rules:4", c.differences[1].note);
    EXPECT_EQ(L"", c.differences[3].note);  // two words
    // No rule matches n, so the note names the option instead of a file and line. Off by 1 on an
    // expected 5 is 0.2.
    EXPECT_EQ(L"off by 1, relative 0.2; --tolerance 0.001", c.differences[4].note);
    // Five differences but four paths: positions are dropped, so regel[1]/@b and regel[2]/@b are
    // counted together. The paths stand in the order they first occur.
    ASSERT_EQ(4u, c.paths.size());
    EXPECT_EQ(L"/u/totaal/text()", c.paths[0].path);
    EXPECT_EQ(L"/u/regel/@b", c.paths[1].path);
    EXPECT_EQ(2u, c.paths[1].count);
    // The largest of 0.1 (1 against 1.1) and 0.5 (2 against 2.5).
    EXPECT_DOUBLE_EQ(0.5, *c.paths[1].largest);
    // Relative to each expected value these are 0.1 / 1 = 0.1 and 0.5 / 2 = 0.25, of which the
    // larger stays.
    EXPECT_DOUBLE_EQ(0.25, *c.paths[1].largestRelative);
    EXPECT_EQ(L"/u/regel/@c", c.paths[2].path);
    // x against y has no distance, so the path is counted but its size stays empty. Code that
    // reads the size must test for that first.
    EXPECT_FALSE(c.paths[2].largest.has_value());
    // Line 3 (//datum) matched nothing.
    EXPECT_EQ((std::vector<size_t>{0, 2}), c.rulesMatched);

    // Two numbers farther apart than a double reaches: no size for the table (nor a results file).
    const batch::Comparison apart = batch::Compare(Tree(L"<u v=\"1e308\"/>"), Tree(L"<u v=\"-1e308\"/>"), {});
    ASSERT_EQ(1u, apart.differences.size());
    // The distance of 2e308 does not fit a double, so the note says so in words instead of
    // printing an infinity. The empty options give neither a rule nor a default, hence "no
    // tolerance".
    EXPECT_EQ(L"off beyond a double's range; no tolerance", apart.differences[0].note);
    ASSERT_EQ(1u, apart.paths.size());
    EXPECT_FALSE(apart.paths[0].largest.has_value());
}

// --accept keeps a placeholder that a rule frees: the expected file says
// more than the output does.
TEST(Placeholders, ARuleThatFreesANodeKeepsItsPlaceholder) {
    // Attribute v differs too but holds no placeholder, so it must not turn up in the kept list.
    // The number placeholder is kept although abc is no number, since present leaves the content
    // of kop unjudged.
    platform::ComInit com;
    const batch::RuleSet rules = Rules(L"/u/@d ignore\n/u/kop present\n");
    batch::CompareOptions options;
    options.rules = &rules;
    const batch::Comparison c =
        batch::Compare(Tree(L"<u d=\"${date}\" v=\"1\"><kop><t>${number}</t><n id=\"${ignore}\"/></kop></u>"),
                       Tree(L"<u d=\"x\" v=\"2\"><kop><t>abc</t><n id=\"9\"/></kop></u>"), options);
    ASSERT_EQ(3u, c.kept.size());
    EXPECT_EQ(L"d", c.kept[0].attribute);
    EXPECT_EQ(L"${date}", c.kept[0].placeholder);
    // An element is given as child indexes from the root down, counted from 0: child 0 of u is
    // kop, and child 0 of that is t.
    EXPECT_EQ((std::vector<size_t>{0, 0}), c.kept[1].element);
    EXPECT_EQ(L"${number}", c.kept[1].placeholder);
    // The second child of kop, n. Here the placeholder sits in an attribute, so the entry needs
    // the attribute's name as well as the element.
    EXPECT_EQ((std::vector<size_t>{0, 1}), c.kept[2].element);
    EXPECT_EQ(L"id", c.kept[2].attribute);
}

// Takes off whatever stands in brackets, which needs more than a search for the next ]: a key's
// value may hold one. Within double quotes a single quote is an ordinary character and a doubled
// quote stands for one, so the last path's value is it's "]" and its bracket ends after that.
TEST(Rules, PathShapeTakesOutPositionsAndKeys) {
    EXPECT_EQ(L"/a/b/c/@v", batch::PathShape(L"/a/b[3]/c[@k='x]y'][2]/@v"));
    EXPECT_EQ(L"/a/text()", batch::PathShape(L"/a/text()[2]"));
    EXPECT_EQ(L"/a/r", batch::PathShape(L"/a/r[code=\"it's\"]"));
    EXPECT_EQ(L"/a/r/@v", batch::PathShape(L"/a/r[@k=\"it's \"\"]\"\"\"]/@v"));
}

TEST(Rules, MalformedLinesAreRefusedNamingFileAndLine) {
    // The text is a std::wstring rather than a pointer because the last row holds NUL characters.
    // It is built with its length, 18, as a plain literal would be cut off at the first NUL.
    struct Bad {
        std::wstring text;
        const wchar_t* says;
    };
    const std::vector<Bad> rows = {
        {L"# fine\n\n//a frobnicate", L"rekenbatch.rules:3: unknown rule \"frobnicate\""},
        {L"a/b ignore", L"rekenbatch.rules:1: the pattern \"a/b\" does not start with /"},
        {L"/a/b[2] ignore", L"rekenbatch.rules:1: the pattern \"/a/b[2]\" has an invalid step \"b[2]\""},
        {L"/a/@b/c ignore", L"rekenbatch.rules:1: the pattern \"/a/@b/c\" has an attribute step that is not its last"},
        {L"/a//", L"rekenbatch.rules:1: the pattern \"/a//\" has an empty step"},
        {L"/a", L"rekenbatch.rules:1: the pattern \"/a\" has no rule"},
        {L"/a tolerance", L"rekenbatch.rules:1: \"tolerance\" has no number"},
        {L"/a tolerance x", L"rekenbatch.rules:1: \"tolerance\" takes a number of at least 0, not \"x\""},
        {L"/a tolerance -1", L"rekenbatch.rules:1: \"tolerance\" takes a number of at least 0, not \"-1\""},
        {L"/a relative 1 relative 2", L"rekenbatch.rules:1: \"relative\" is given twice"},
        {L"/a ignore now", L"rekenbatch.rules:1: \"ignore\" takes no arguments, not \"now\""},
        {L"/a/@b unordered", L"rekenbatch.rules:1: \"unordered\" is for elements"},
        {L"/a unordered key", L"rekenbatch.rules:1: \"unordered key\" names no key"},
        {L"/a unordered by @x", L"rekenbatch.rules:1: \"unordered\" takes \"key K...\", not \"by\""},
        {L"/a unordered key /x", L"rekenbatch.rules:1: the key \"/x\" is not a relative path"},
        {std::wstring(L"/a ignore\n/\0b\0 \0i\0", 18), L"rekenbatch.rules:2: holds a NUL character"},
    };
    for (const Bad& row : rows) {
        try {
            batch::ParseRules(row.text, L"rekenbatch.rules");
            // Reached when the parser throws nothing, which would otherwise let the row pass
            // without a check.
            ADD_FAILURE() << testsupport::Utf8(row.text) << ": taken";
        } catch (const platform::Exception& e) {
            // A position of 0 means the message begins with the expected text; it may go on after
            // it.
            EXPECT_EQ(0u, e.Message().find(row.says)) << testsupport::Utf8(e.Message());
        }
    }
}

TEST(Placeholders, IsoDates) {
    // The edges that must be taken: 29 February in 2028, divisible by 4, and in 2000, divisible by
    // 400; 24:00 as the end of a day; second 60; an offset of hours alone or without a colon.
    for (const wchar_t* yes :
         {L"2027-01-04", L"2027-01-04T10:15", L"2027-01-04T10:15:30", L"2027-01-04T10:15:30.125",
          L"2027-01-04T10:15:30Z", L"2027-01-04T10:15:30+01:00", L"2027-01-04T10:15:30-0500", L"2028-02-29",
          L"2000-02-29", L"2027-01-04T24:00", L"2027-01-04T23:59:60Z", L"2027-01-04T10:15+14"})
        EXPECT_TRUE(batch::IsIsoDate(yes)) << testsupport::Utf8(yes);
    // Near misses of the dates above: 1900 is divisible by 100 but not by 400 and so has no 29
    // February, hour 24 takes nothing but zeros after it, and an offset's hours and minutes have
    // ranges too. A space in place of the T is refused, as is a time without its colon.
    for (const wchar_t* no : {L"", L"2027-1-04", L"2027-00-04", L"2027-01-32", L"2027-01-04 10:15", L"2027-01-04T1015",
                              L"2027-01-04T10:15:30.", L"2027-01-04T10:15:30+1", L"04-01-2027", L"2027-02-29",
                              L"1900-02-29", L"2027-02-30", L"2027-04-31", L"2027-01-04T24:59", L"2027-01-04T24:00:01",
                              L"2027-01-04T10:60", L"2027-01-04T10:15+99:99", L"2027-01-04T10:15+01:60"})
        EXPECT_FALSE(batch::IsIsoDate(no)) << testsupport::Utf8(no);
}

}  // namespace
