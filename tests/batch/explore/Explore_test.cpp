// The parts of exploring that need no engine: derived inputs stay
// well-formed and keep their kinds, written in the stored file's encoding;
// the shrinker finds the small input a finding needs within its budget.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "batch/explore/Document.h"
#include "batch/explore/Random.h"
#include "batch/explore/Shapes.h"
#include "batch/explore/Shrink.h"
#include "batch/explore/Signature.h"
#include "batch/judge/Compare.h"
#include "platform/base/Exception.h"
#include "platform/base/TextFile.h"
#include "platform/com/ComInit.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlTree.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::XmlElement;
using testsupport::TempFolder;

// The document as written, read back by MSXML: fails the test when it is not well-formed.
XmlElement ReadBack(const std::wstring& path) {
    platform::XmlDocument d;
    d.PreserveWhiteSpace();
    d.LoadFromFile(path);
    return platform::ReadElementTree(d);
}

size_t Count(const XmlElement& e, const std::wstring& name) {
    size_t n = e.name == name ? 1 : 0;
    for (const auto& c : e.content)
        if (c.element) n += Count(*c.element, name);
    return n;
}

TEST(Explore, DerivedInputsStayWellFormedAndKeepTheirKinds) {
    platform::ComInit com;
    TempFolder folder(L"exploremutate");
    folder.MakeFile(L"a.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<f:a xmlns:f=\"urn:f\" rekentest=\"factuur\">"
                    "<f:regel bedrag=\"12,50\" aantal=\"2\">caf\xC3\xA9 &amp; &lt;x&gt;</f:regel>"
                    "<f:regel bedrag=\"7,25\"/><f:n>3</f:n></f:a>");
    folder.MakeFile(L"b.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<f:a xmlns:f=\"urn:f\" rekentest=\"factuur\">"
                    "<f:regel bedrag=\"1,00\" aantal=\"5\">thee</f:regel><f:n>8</f:n></f:a>");
    const batch::Document a = batch::ReadDocument(folder / L"a.xml");
    batch::Shapes shapes;
    shapes.Learn(a.root);
    shapes.Learn(batch::ReadDocument(folder / L"b.xml").root);
    batch::Random random(42);
    size_t changed = 0;
    for (int i = 0; i < 300; ++i) {
        batch::Document d = batch::Clone(a);
        const std::vector<std::wstring> did = batch::Mutate(d.root, shapes, random);
        changed += did.empty() ? 0 : 1;
        const std::wstring path = folder / (L"d" + std::to_wstring(i) + L".xml");
        platform::SaveFileBytes(path, batch::DocumentBytes(d));
        const std::string bytes = testsupport::ReadBytes(path);
        ASSERT_EQ(0u, bytes.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<f:a ")) << bytes;
        ASSERT_NE(std::string::npos, bytes.find(" xmlns:f=\"urn:f\"")) << "the namespace declared as it was" << bytes;
        XmlElement back;
        ASSERT_NO_THROW(back = ReadBack(path)) << bytes;
        // Amounts keep their comma and two decimals; counts stay whole numbers.
        std::function<void(const XmlElement&)> check = [&](const XmlElement& e) {
            for (const auto& at : e.attributes) {
                if (at.name == L"bedrag") {
                    const size_t comma = at.value.find(L',');
                    EXPECT_TRUE(comma != std::wstring::npos && at.value.size() - comma == 3) << bytes;
                }
                if (at.name == L"aantal") {
                    EXPECT_EQ(std::wstring::npos, at.value.find_first_of(L".,")) << bytes;
                }
            }
            for (const auto& c : e.content)
                if (c.element) check(*c.element);
        };
        check(back);
        EXPECT_GE(Count(back, L"f:a"), 1u);
    }
    EXPECT_GT(changed, 250u) << "most derived inputs differ from their stored one";
}

// Two trees alike in names, namespaces, attributes and texts.
bool SameTree(const XmlElement& a, const XmlElement& b) {
    if (a.name != b.name || a.namespaceUri != b.namespaceUri || a.attributes.size() != b.attributes.size() ||
        a.content.size() != b.content.size())
        return false;
    for (size_t i = 0; i < a.attributes.size(); ++i)
        if (a.attributes[i].name != b.attributes[i].name || a.attributes[i].value != b.attributes[i].value)
            return false;
    for (size_t i = 0; i < a.content.size(); ++i) {
        if (!a.content[i].element != !b.content[i].element) return false;
        if (a.content[i].element ? !SameTree(*a.content[i].element, *b.content[i].element)
                                 : a.content[i].text != b.content[i].text)
            return false;
    }
    return true;
}

std::string Wide(const std::wstring& text, bool bigEndian) {
    std::string bytes;
    for (wchar_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

TEST(Explore, DocumentsKeepTheirEncoding) {
    platform::ComInit com;
    TempFolder folder(L"exploreencoding");
    const struct {
        const wchar_t* name;
        std::string bytes;
        const char* written;  // a part of what is written again, where it matters
    } rows[] = {
        {L"latin.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"caf\xE9\">\xE9t\xE9</a>", "&#233;"},
        {L"wide.xml", Wide(L"\xFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><a t=\"\x20AC\">\x4E2D</a>", false), ""},
        // A comment and a processing instruction before the root, each with a '<' of its own.
        {L"prolog.xml", "<?xml version=\"1.0\"?>\n<!-- was: <regel bedrag=\"1\"/> -->\n<?stijl a<b?>\n<a t=\"1\">x</a>",
         "?>\n<a "},
        // Cyrillic in windows-1251, in a name too: a name has no reference, so its own encoding is written.
        {L"cyrillic.xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><\xE0 t=\"\xE1\">\xE2</\xE0>",
         "<\xE0 t=\"&#1073;\">"},
        // A character beyond 16 bits in Latin-1: one reference, as a half of it has none.
        {L"astral.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"&#128512;\">&#128512;</a>", "&#128512;"},
        // UTF-16 without a byte-order mark, either way round.
        {L"wide-le.xml",
         Wide(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><!-- <b> --><a t=\"\x20AC\">\x4E2D</a>", false), ""},
        {L"wide-be.xml", Wide(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a t=\"\x20AC\">\x4E2D</a>", true), ""},
        // A default namespace, left and entered again: Wine's MSXML hands out none of its declarations.
        {L"default-ns.xml",
         "<a xmlns=\"urn:x\" xmlns:p=\"urn:p\"><p:b p:c=\"1\"><d/></p:b><e xmlns=\"\"><f/></e><![CDATA[<g>]]></a>", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testsupport::Utf8(row.name));
        folder.MakeFile(row.name, row.bytes);
        batch::Document d;
        try {
            d = batch::ReadDocument(folder / row.name);
        } catch (const platform::Exception& e) {
            FAIL() << testsupport::Utf8(e.Message());
        }
        const std::wstring copy = folder / (std::wstring(L"copy-") + row.name);
        platform::SaveFileBytes(copy, batch::DocumentBytes(d));
        const std::string bytes = testsupport::ReadBytes(copy);
        XmlElement back;
        ASSERT_NO_THROW(back = ReadBack(copy)) << bytes;
        EXPECT_TRUE(SameTree(ReadBack(folder / row.name), back)) << bytes;
        EXPECT_EQ(row.bytes.substr(0, d.prolog.size()), bytes.substr(0, d.prolog.size())) << "the prolog as it was";
        EXPECT_NE(std::string::npos, bytes.find(row.written)) << bytes;
        if (row.bytes[0] == '<' || row.bytes[1] == '<') {
            EXPECT_EQ(d.prolog.empty() ? row.bytes.substr(0, 2) : d.prolog.substr(0, 2), bytes.substr(0, 2))
                << "in the stored encoding";
        }
    }
}

// A finding that needs three lines, one of them with an amount above 1000.
TEST(Explore, ShrinkingFindsTheSmallInputAFindingNeeds) {
    platform::ComInit com;
    std::wstring big = L"<a rekentest=\"factuur\" klant=\"Jansen\">";
    for (int i = 0; i < 40; ++i)
        big += L"<regel nr=\"" + std::to_wstring(i) + L"\" bedrag=\"" + (i == 17 ? L"1234.56" : L"10.00") +
               L"\" aantal=\"2\"><oms>regel " + std::to_wstring(i) + L"</oms></regel>";
    big += L"<kop><datum>2027-01-04</datum></kop></a>";
    platform::XmlDocument d;
    d.LoadFromText(big);
    const XmlElement start = platform::ReadElementTree(d);
    auto shows = [](const XmlElement& e) {
        bool rekentest = false, large = false;
        for (const auto& a : e.attributes) rekentest = rekentest || a.name == L"rekentest";
        size_t lines = 0;
        for (const auto& c : e.content)
            if (c.element && c.element->name == L"regel") {
                ++lines;
                for (const auto& a : c.element->attributes)
                    if (a.name == L"bedrag") large = large || batch::ParseDecimal(a.value).value_or(0) > 1000;
            }
        return rekentest && large && lines >= 3;
    };
    size_t asked = 0;
    const batch::StillShows stillShows = [&](const std::vector<const XmlElement*>& candidates) {
        std::vector<bool> out;
        for (const XmlElement* c : candidates) out.push_back(shows(*c));
        asked += candidates.size();
        return out;
    };
    const batch::Shrunk shrunk = batch::Shrink(start, stillShows, 300);
    EXPECT_FALSE(shrunk.exhausted);
    EXPECT_EQ(asked, shrunk.calls);
    EXPECT_LE(shrunk.calls, 300u);
    EXPECT_EQ(1u, shrunk.smallest.attributes.size());
    EXPECT_EQ(3u, Count(shrunk.smallest, L"regel"));
    EXPECT_EQ(0u, Count(shrunk.smallest, L"kop"));
    EXPECT_EQ(0u, Count(shrunk.smallest, L"oms"));
    EXPECT_TRUE(shows(shrunk.smallest));
    // The amount that matters is a round number now.
    std::wstring amount;
    for (const auto& c : shrunk.smallest.content)
        if (c.element)
            for (const auto& a : c.element->attributes) amount += a.value;
    EXPECT_EQ(L"2000", amount);

    // A budget too small: the smallest so far, and says so.
    const batch::Shrunk cut = batch::Shrink(start, stillShows, 5);
    EXPECT_TRUE(cut.exhausted);
    EXPECT_LE(cut.calls, 5u);
    EXPECT_TRUE(shows(cut.smallest));
}

// A large input whose finding needs every line: each step tries more
// candidates, which are made a few at a time rather than as many copies of
// the input at once as the step has, and no more than the budget can try.
TEST(Explore, ShrinkingALargeInputHoldsFewCandidatesAtOnce) {
    XmlElement start;
    start.name = start.localName = L"a";
    for (int i = 0; i < 4000; ++i) {
        start.content.emplace_back();
        start.content.back().element = std::make_unique<XmlElement>();
        XmlElement& line = *start.content.back().element;
        line.name = line.localName = L"regel";
        line.attributes.push_back({L"", L"nr", L"nr", std::to_wstring(i) + std::wstring(30, L'x')});
    }
    size_t most = 0, asked = 0;
    const batch::StillShows stillShows = [&](const std::vector<const XmlElement*>& candidates) {
        size_t held = 0;
        for (const XmlElement* c : candidates) held += batch::DocumentSize(*c);
        most = std::max(most, held);
        asked += candidates.size();
        return std::vector<bool>(candidates.size(), false);
    };
    const batch::Shrunk shrunk = batch::Shrink(start, stillShows, 400);
    EXPECT_EQ(asked, shrunk.calls);
    EXPECT_EQ(400u, shrunk.calls);
    EXPECT_TRUE(shrunk.exhausted);
    EXPECT_LE(most, size_t(16) << 20) << "characters of candidates at once";
    EXPECT_EQ(4000u, Count(shrunk.smallest, L"regel"));
}

// The findings of one run each get a folder of their own, also those whose
// signatures come to one name.
TEST(Explore, EachFindingKeptInAFolderOfItsOwn) {
    const std::wstring deep = L"differ: /uitvoer/berekening/resultaten/jaren/jaar/maanden/maand/";
    const struct {
        std::wstring signature;
        const wchar_t* folder;
    } rows[] = {
        {L"differ: /factuur/@totaal", L"differ-factuur-totaal"},
        {L"differ: /factuur/totaal", L"differ-factuur-totaal-2"},
        {L"B fails: CRASH", L"b-fails-crash"},
        {deep + L"@bedrag", L"differ-uitvoer-berekening-resultaten-jaren-jaar-maanden-maan"},
        {deep + L"@rente", L"differ-uitvoer-berekening-resultaten-jaren-jaar-maanden-maan-2"},
        {L"//", L"finding"},
        {L"?", L"finding-2"},
    };
    std::set<std::wstring> taken;
    for (const auto& row : rows)
        EXPECT_EQ(row.folder, batch::FindingFolderName(row.signature, taken)) << testsupport::Utf8(row.signature);
}

TEST(Explore, SimplerNumbersComeSimplestFirstInTheStoredMark) {
    const std::vector<std::wstring> simpler = batch::SimplerNumbers(L"1234,56");
    ASSERT_GE(simpler.size(), 4u);
    EXPECT_EQ(L"0", simpler[0]);
    EXPECT_EQ(L"1", simpler[1]);
    EXPECT_NE(simpler.end(), std::find(simpler.begin(), simpler.end(), L"1000"));
    EXPECT_NE(simpler.end(), std::find(simpler.begin(), simpler.end(), L"1235"));
    EXPECT_EQ(simpler.end(), std::find(simpler.begin(), simpler.end(), L"1234,56")) << "not itself";
    const std::vector<std::wstring> negative = batch::SimplerNumbers(L"-7");
    EXPECT_NE(negative.end(), std::find(negative.begin(), negative.end(), L"-1"));
    // Nothing longer or farther from 0 than the value itself.
    EXPECT_EQ((std::vector<std::wstring>{L"0", L"1"}), batch::SimplerNumbers(L"-1"));
    EXPECT_EQ((std::vector<std::wstring>{L"0", L"1", L"10", L"100", L"1000", L"10000", L"100000"}),
              batch::SimplerNumbers(L"100000.00"));
    EXPECT_TRUE(batch::SimplerNumbers(L"een").empty());
}

TEST(Explore, NumbersWrittenInTheirKind) {
    EXPECT_EQ(L"1000", batch::InKindOf(L"12", 1000.4));
    EXPECT_EQ(L"1000,00", batch::InKindOf(L"12,50", 1000));
    EXPECT_EQ(L"-0.125", batch::InKindOf(L"0.500", -0.125));
    EXPECT_EQ(L"0", batch::InKindOf(L"3", -0.2));
}

}  // namespace
