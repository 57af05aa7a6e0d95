// The HTML report of a run (--html) and of two engines against each other,
// from hand-made cases and results: its structure, the marks on the
// differing lines, the limits, and that nothing from a file or an engine
// comes out as markup or script.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <wincrypt.h>

#include <regex>
#include <string>
#include <vector>

#include "batch/report/HtmlReport.h"
#include "platform/base/TextFile.h"
#include "platform/base/Handles.h"
#include "platform/com/ComInit.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

using batch::Case;
using batch::CaseResult;
using batch::Outcome;
using batch::PairOutcome;
using batch::PairResult;
using testsupport::TempFolder;

// Holds something for each context the page puts text in: a script end tag for the data, an
// element with an event handler for the body, both quotes for attributes, an entity that shows
// whether the ampersand is escaped again, and U+2028, a line separator that JsonString has to
// escape.
const std::wstring kHostile = L"</script><img src=x onerror=\"window.pwned=1\">&amp;\u2028'";

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// Counts occurrences that do not overlap, as the search goes on after the part found. The part
// must not be empty: the search would then stay where it is and never end.
size_t CountOf(const std::wstring& text, const std::wstring& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::string Utf8(const std::wstring& text) { return testsupport::Utf8(text); }

// What lies between the page's own script tags must hold no end tag of its own.
void ExpectScriptsClosedOnlyByThemselves(const std::wstring& page) {
    // Searched without the closing bracket, so that a script tag with attributes counts too. A raw
    // end tag from a name, message or version would raise the second count above two.
    EXPECT_EQ(2u, CountOf(page, L"<script")) << "the data and the page's script";
    EXPECT_EQ(2u, CountOf(page, L"</script>"));
    EXPECT_FALSE(Contains(page, L"<img")) << "no element from the data";
    // The word onerror itself stays in the page as harmless text. What tells markup from text is
    // the raw quote right after the equals sign: HtmlEscape makes it an entity and JsonString puts
    // a backslash before it.
    EXPECT_FALSE(Contains(page, L"onerror=\"")) << "no attribute from the data";
}

// The release calls for the two kinds of handle, so that PolicyHash gives them back on every way
// out. The second argument here is a flags word that Windows defines no flags for.
struct AlgorithmTraits : platform::NullIsEmpty<BCRYPT_ALG_HANDLE> {
    static void Close(BCRYPT_ALG_HANDLE h) noexcept { BCryptCloseAlgorithmProvider(h, 0); }
};
struct HashTraits : platform::NullIsEmpty<BCRYPT_HASH_HANDLE> {
    static void Close(BCRYPT_HASH_HANDLE h) noexcept { BCryptDestroyHash(h); }
};

// What a Content-Security-Policy names an inline element's text by: the
// SHA-256 of its UTF-8 bytes, in base64. Windows' own hash, not the build's.
std::wstring PolicyHash(const std::wstring& text) {
    // Success is status 0 for these calls. The raw handle goes into its owner right after it is
    // opened.
    BCRYPT_ALG_HANDLE opened = nullptr;
    EXPECT_EQ(0, BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    const platform::UniqueHandle<AlgorithmTraits> algorithm(opened);
    BCRYPT_HASH_HANDLE created = nullptr;
    // With no buffer given, Windows allocates the hash object itself. The empty secret makes it a
    // plain hash, not a keyed one.
    EXPECT_EQ(0, BCryptCreateHash(algorithm.Get(), &created, nullptr, 0, nullptr, 0, 0));
    // Declared after the algorithm and so released before it.
    const platform::UniqueHandle<HashTraits> hash(created);
    // A copy that can be written to, since BCryptHashData takes a pointer to non-const bytes
    // though it only reads them.
    std::string bytes = Utf8(text);
    // BCryptFinishHash wants a buffer of exactly the hash's length, which is 32 bytes for SHA-256.
    unsigned char digest[32] = {};
    EXPECT_EQ(0, BCryptHashData(hash.Get(), reinterpret_cast<unsigned char*>(&bytes[0]),
                                static_cast<ULONG>(bytes.size()), 0));
    EXPECT_EQ(0, BCryptFinishHash(hash.Get(), digest, sizeof digest, 0));
    wchar_t base64[64] = {};
    // In: the room in characters; out: the characters written without the terminator. The 32 bytes
    // make 44 characters of base64, so 64 is enough. Without the NOCRLF flag a line end would
    // follow the text and the hash would match no policy.
    DWORD length = 64;
    EXPECT_TRUE(
        CryptBinaryToStringW(digest, sizeof digest, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, base64, &length));
    return L"sha256-" + std::wstring(base64, length);
}

// The text between the first `open` and the `</tag>` after it.
std::wstring ElementText(const std::wstring& page, const std::wstring& open, const std::wstring& close) {
    const size_t start = page.find(open);
    // The marker returned for a missing element is short and matches nothing expected, so the
    // caller's checks fail and show which element it was.
    if (start == std::wstring::npos) return L"(missing " + open + L")";
    const size_t from = start + open.size();
    // Where the end is not found, the count reaches past the text and substr returns the rest of
    // the page.
    return page.substr(from, page.find(close, from) - from);
}

// The policy allows the page's own styles (the one for a browser without
// script too) and script by their hashes and nothing inline besides: a style
// attribute or another script would be refused.
void ExpectPolicyAllowsOnlyThePagesOwnStyleAndScript(const std::wstring& page) {
    // The policy quotes its own keywords and hashes with apostrophes, so the first double quote
    // ends the attribute.
    const std::wstring policy = ElementText(page, L"Content-Security-Policy\" content=\"", L"\"");
    EXPECT_FALSE(Contains(policy, L"unsafe")) << policy;
    // This takes the first plain style tag of the page. The main style therefore has to stand
    // before the one inside noscript, which would match here too.
    const std::wstring style = ElementText(page, L"<style>", L"</style>");
    const std::wstring noScriptStyle = ElementText(page, L"<noscript><style>", L"</style>");
    // The closing bracket is part of the search, so the script element with the data is passed
    // over if its tag has attributes.
    const std::wstring script = ElementText(page, L"<script>", L"</script>");
    // The minimum sizes catch an element that is missing or nearly empty: the longest marker
    // ElementText returns here has 27 characters, under even the smallest limit.
    EXPECT_GT(style.size(), 1000u);
    EXPECT_GT(noScriptStyle.size(), 50u);
    EXPECT_GT(script.size(), 1000u);
    // Compared as a whole, so that an added source fails as well as a wrong hash. The hashes cover
    // the exact text between the tags, line breaks included: one changed character and a browser
    // refuses the element.
    EXPECT_EQ(L"default-src 'none'; style-src '" + PolicyHash(style) + L"' '" + PolicyHash(noScriptStyle) +
                  L"'; script-src '" + PolicyHash(script) + L"'; img-src data:",
              policy);
    EXPECT_LT(page.find(L"<noscript><style>"), page.find(L"</head>")) << "in the head, where a style may stand";
    EXPECT_FALSE(Contains(page, L" style=")) << "a style attribute";
}

// The fixed facts of a run, whose shown forms the tests look for: 12345 milliseconds must read as
// 12.345 s. The version is left to the caller, so that a test can pass hostile text through it.
batch::RunFacts Facts(const std::wstring& version) {
    batch::RunFacts f;
    f.identity = L"Dov";
    f.progId = L"DovReken.DovData";
    f.version = version;
    f.decimalSeparator = L',';
    f.bitness = 64;
    f.machine = L"BOUW-07";
    f.startTime = L"2026-12-17 08:05:09";
    f.runMilliseconds = 12345;
    return f;
}

// A result of a case that ran. Setting finished is what sets it apart from a default CaseResult,
// which the report shows as not run. The called flag follows the outcome: it is off where IsError
// holds, while the time is kept.
CaseResult Result(Outcome o, std::uint64_t ms, const std::wstring& message = L"") {
    CaseResult r;
    r.finished = true;
    r.outcome = o;
    r.called = !batch::IsError(o);
    r.elapsedMilliseconds = ms;
    r.message = message;
    return r;
}

// Fills in paths but makes no files. A test that wants documents shown must write them under these
// names: a case x has x.expected.xml and x_out.xml.
Case CaseIn(const TempFolder& folder, const std::wstring& name) {
    Case c;
    c.name = name;
    c.input = folder / (name + L".xml");
    c.expected = folder / (name + L".expected.xml");
    c.output = folder / (name + L"_out.xml");
    return c;
}

// Where a test keeps a page for the browser test (tests/host/html-report.sh) when it asks.
void KeepForTheBrowser(const std::wstring& page, const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    // The result is 0 when the variable is not set or empty, and the size needed when the value
    // does not fit. In both cases the buffer holds no usable path and no page is kept.
    const DWORD n = GetEnvironmentVariableW(L"REKENBATCH_KEEP_HTML", folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    platform::SaveUtf8File(std::wstring(folder) + L"\\" + name, page);
}

TEST(HtmlEscape, EscapesMarkupAndDropsWhatHtmlDoesNotAllow) {
    EXPECT_EQ(L"&lt;/script&gt;&lt;b a=&quot;1&quot; c=&#39;2&#39;&gt;&amp;amp;",
              batch::HtmlEscape(L"</script><b a=\"1\" c='2'>&amp;"));
    // The tab stays, the CR before the LF goes, and the two control characters are dropped without
    // a replacement.
    EXPECT_EQ(L"a\tb\nc", batch::HtmlEscape(L"a\tb\r\nc\x01\x7f"));
    EXPECT_EQ(L"x\U0001F600y", batch::HtmlEscape(L"x\U0001F600y")) << "a pair stays";
    EXPECT_EQ(L"xy", batch::HtmlEscape(std::wstring(L"x") + wchar_t(0xD800) + L"y")) << "a lone half goes";
    EXPECT_EQ(L"\u20ac\u4e2d", batch::HtmlEscape(L"\u20ac\u4e2d"));
}

TEST(JsonString, IsSafeInsideAScriptElement) {
    EXPECT_EQ(L"\"\\u003c/script\\u003e\\u0026\\\"\\\\\\n\\u2028\\u2029\\u0001\"",
              batch::JsonString(L"</script>&\"\\\n\u2028\u2029\x01"));
    EXPECT_EQ(L"\"\\ufffd\"", batch::JsonString(std::wstring(1, wchar_t(0xDC00))));
    // Letters beyond ASCII need no escape and stay as they are, which keeps the data short.
    EXPECT_EQ(L"\"gr\u00fc\u00dfe\"", batch::JsonString(L"gr\u00fc\u00dfe"));
}

class HtmlReportTest : public ::testing::Test {
protected:
    // Lives from before a test's body until after it, so it outlasts the folders and results that
    // the body makes.
    platform::ComInit com;
};

TEST_F(HtmlReportTest, SingleEngineShowsEveryCaseAndMarksTheDifferingLines) {
    TempFolder folder(L"htmlsingle");
    std::vector<Case> cases;
    std::vector<CaseResult> results;

    // Cases and results belong together by position, so each case needs a push to both. The
    // position also numbers the details: the second case, b_anders, is d1 in the checks below.
    cases.push_back(CaseIn(folder, L"a_pass"));
    results.push_back(Result(Outcome::Passed, 12));

    // Differs in an attribute and a text; the text holds the hostile string.
    cases.push_back(CaseIn(folder, L"b_anders"));
    // One line with an XML declaration here, indented lines without one in the output below: the
    // page must lay out both alike. The text's &lt; is shown as an entity and so escaped twice, to
    // &amp;lt;, while its &quot; is shown as a plain quote and escaped once.
    folder.MakeFile(L"b_anders.expected.xml",
                    "<?xml version=\"1.0\"?><uit><regel b=\"1\"/><regel b=\"3\"/>"
                    "<t>&lt;/script&gt;&lt;img src=x onerror=&quot;window.pwned=1&quot;&gt;</t></uit>");
    folder.MakeFile(L"b_anders_out.xml",
                    "<uit>\n  <regel b=\"1\"/>\n  <regel b=\"2\"/>\n  <t>&lt;/script&gt;anders</t>\n</uit>");
    CaseResult differs = Result(Outcome::Differs, 1500);
    // Set by hand, not found by a comparison. The report finds the lines to mark by these paths,
    // so they must fit the two files: regel[2] is the second regel, counted from 1.
    differs.differences = {{L"/uit/regel[2]/@b", L"3", L"2"},
                           {L"/uit/t/text()", L"</script><img src=x onerror=\"window.pwned=1\">", L"</script>anders"}};
    results.push_back(differs);

    // A hostile name and engine message.
    cases.push_back(CaseIn(folder, L"c_" + kHostile));
    // Two lines, since the row shows the first one with an ellipsis and the details show the whole
    // message. No files are made for this case: its name holds characters that Windows does not
    // allow in a file name.
    results.push_back(Result(Outcome::EngineError, 3, kHostile + L"\nline two"));

    cases.push_back(CaseIn(folder, L"d_notrun"));
    results.push_back(CaseResult{});

    const batch::RunFacts facts = Facts(kHostile);
    const std::wstring page = batch::HtmlReport(cases, results, facts);
    KeepForTheBrowser(page, L"single-handmade.html");

    // Position 0: nothing may stand before the doctype.
    EXPECT_EQ(0u, page.find(L"<!DOCTYPE html>"));
    EXPECT_TRUE(Contains(page, L"<meta charset=\"utf-8\">"));
    ExpectPolicyAllowsOnlyThePagesOwnStyleAndScript(page);
    ExpectScriptsClosedOnlyByThemselves(page);
    EXPECT_EQ(4u, CountOf(page, L"<tr class=\"case ")) << "a row per case";
    // The engine error and the case that did not run count as failed, besides the one that
    // differs.
    EXPECT_TRUE(Contains(page, L"<p class=\"verdict bad\" id=\"verdict\">1 passed, 3 failed</p>"));
    EXPECT_TRUE(Contains(
        page,
        L"<tr data-o=\"differs\"><td class=\"tag\">FAIL</td><th scope=\"row\">differs</th><td class=\"n\">1</td>"));
    EXPECT_TRUE(Contains(
        page,
        L"<tr data-o=\"not-run\"><td class=\"tag\">NOTRUN</td><th scope=\"row\">not run</th><td class=\"n\">1</td>"));
    EXPECT_TRUE(Contains(page, L"<input type=\"checkbox\" value=\"engine-error\" checked>"));
    EXPECT_FALSE(Contains(page, L"value=\"crashed\"")) << "a box only for outcomes that occur";
    EXPECT_TRUE(Contains(page, L"<input type=\"search\" id=\"name\""));
    // The facts.
    EXPECT_TRUE(Contains(page, L"<th>Machine</th><td>BOUW-07</td>"));
    EXPECT_TRUE(Contains(page, L"<th>Started</th><td>2026-12-17 08:05:09</td>"));
    EXPECT_TRUE(Contains(page, L"<th>Bitness</th><td>64-bit</td>"));
    EXPECT_TRUE(Contains(page, L"<th>Run time</th><td>12.345 s</td>"));
    EXPECT_TRUE(Contains(page, L"<th>Decimal separator</th><td>\u201C,\u201D</td>"));
    // The hostile texts as text, in HTML and in the script's data.
    const std::wstring escaped =
        L"&lt;/script&gt;&lt;img src=x onerror=&quot;window.pwned=1&quot;&gt;&amp;amp;\u2028&#39;";
    EXPECT_TRUE(Contains(page, L"<td class=\"name\">c_" + escaped + L"</td>"));
    EXPECT_TRUE(Contains(page, L"<td class=\"first\">" + escaped + L" \u2026<noscript>")) << "the message's first line";
    // The whole message stands once in the row's noscript details and once in the template the
    // script uses.
    EXPECT_EQ(2u, CountOf(page, L"<div class=\"msg\">" + escaped + L"\nline two</div>")) << "with and without script";
    EXPECT_TRUE(Contains(page, L"<code>DovReken.DovData</code> " + escaped + L"</td>"));
    EXPECT_TRUE(Contains(page,
                         L"\"version\":\"\\u003c/script\\u003e\\u003cimg src=x onerror=\\\"window.pwned=1\\\"\\u003e"
                         L"\\u0026amp;\\u2028'\""));
    // The differing case: its first difference in the row, the paths and both documents in its details.
    EXPECT_TRUE(Contains(
        page,
        L"<td class=\"first\">/uit/regel[2]/@b: expected &quot;3&quot;, actual &quot;2&quot; (and 1 more)<noscript>"));
    EXPECT_TRUE(Contains(page, L"<button type=\"button\" class=\"more\" data-d=\"d1\""));
    const size_t start = page.find(L"<template id=\"d1\">");
    ASSERT_NE(std::wstring::npos, start);
    // From the opening tag up to the next template end tag, so that the checks below cannot be met
    // by another case's details.
    const std::wstring detail = page.substr(start, page.find(L"</template>", start) - start);
    EXPECT_TRUE(
        Contains(detail, L"<li><code class=\"p\">/uit/regel[2]/@b</code>: expected <q>3</q>, actual <q>2</q></li>"));
    EXPECT_TRUE(
        Contains(detail, L"<h4 id=\"d1-a\">Expected <code>" + batch::HtmlEscape(cases[1].expected) + L"</code></h4>"));
    EXPECT_TRUE(
        Contains(detail, L"<h4 id=\"d1-b\">Actual <code>" + batch::HtmlEscape(cases[1].output) + L"</code></h4>"));
    // Pretty-printed, the differing lines marked in both, the others not.
    EXPECT_TRUE(Contains(detail,
                         L"<pre class=\"xml\" tabindex=\"0\" role=\"region\" aria-labelledby=\"d1-a\">"
                         L"&lt;uit&gt;\n  &lt;regel b=&quot;1&quot;/&gt;\n"
                         L"<mark class=\"d\" data-p=\"/uit/regel[2]/@b\" title=\"/uit/regel[2]/@b\">"
                         L"  &lt;regel b=&quot;3&quot;/&gt;</mark>\n"
                         L"<mark class=\"d\" data-p=\"/uit/t/text()\" title=\"/uit/t/text()\">"
                         L"  &lt;t&gt;&amp;lt;/script&amp;gt;&amp;lt;img src=x onerror=&quot;window.pwned=1"
                         L"&quot;&amp;gt;&lt;/t&gt;</mark>\n&lt;/uit&gt;\n</pre>"))
        << "expected, with the text's entities as they read";
    EXPECT_TRUE(Contains(detail, L"  &lt;regel b=&quot;2&quot;/&gt;</mark>\n"));
    EXPECT_EQ(4u, CountOf(detail, L"<mark class=\"d\"")) << "two lines in each document";
    // No details for a passed case; the case that did not run says so.
    EXPECT_FALSE(Contains(page, L"data-d=\"d0\""));
    EXPECT_TRUE(Contains(page,
                         L"<td class=\"tag\">NOTRUN</td><td class=\"name\">d_notrun</td><td class=\"t\">\u2013</td>"
                         L"<td class=\"first\">not run: the run was interrupted<noscript>"));
}

// Where no script runs, each row holds its details but the documents, closed;
// escaped like the rest, so nothing from a case ends them early.
TEST_F(HtmlReportTest, RowsCarryTheirDetailsForABrowserWithoutScript) {
    TempFolder folder(L"htmlnoscript");
    std::vector<Case> cases;
    std::vector<CaseResult> results;
    cases.push_back(CaseIn(folder, L"a_anders"));
    folder.MakeFile(L"a_anders.expected.xml", "<uit v=\"1\"/>");
    folder.MakeFile(L"a_anders_out.xml", "<uit v=\"2\"/>");
    CaseResult differs = Result(Outcome::Differs, 5);
    // An end tag that would close the row's noscript element early if it came out raw.
    differs.differences = {{L"/uit/@v", L"1", L"</noscript><b>2"}};
    results.push_back(differs);
    cases.push_back(CaseIn(folder, L"b_tekst"));
    CaseResult notXml = Result(Outcome::OutputNotXml, 5, L"not XML </noscript>");
    // The path alone is enough: no such file is made, and the page names it without showing its
    // contents.
    notXml.rawOutput = folder / L"b_tekst_out.txt";
    results.push_back(notXml);
    cases.push_back(CaseIn(folder, L"c_pass"));
    results.push_back(Result(Outcome::Passed, 5));
    const std::wstring page = batch::HtmlReport(cases, results, Facts(L"1.0"));

    std::vector<std::wstring> rows;
    const std::wstring open = L"<noscript><details><summary>details</summary>";
    // A row runs up to the next noscript end tag. One that came raw from a difference or a message
    // would cut the row short, and the check for the closing details tag would fail.
    for (size_t at = page.find(open); at != std::wstring::npos; at = page.find(open, at + 1))
        rows.push_back(page.substr(at, page.find(L"</noscript>", at) - at));
    ASSERT_EQ(2u, rows.size()) << "none for the case that passed";
    EXPECT_TRUE(Contains(rows[0],
                         L"<li><code class=\"p\">/uit/@v</code>: expected <q>1</q>, actual "
                         L"<q>&lt;/noscript&gt;&lt;b&gt;2</q></li>"));
    EXPECT_TRUE(Contains(rows[1], L"<div class=\"msg\">not XML &lt;/noscript&gt;</div>"));
    EXPECT_TRUE(Contains(rows[1], L"<p>The engine's text is kept in <code>" +
                                      batch::HtmlEscape(folder / L"b_tekst_out.txt") + L"</code></p>"));
    for (const std::wstring& row : rows) {
        EXPECT_TRUE(Contains(row, L"</details>"));
        EXPECT_FALSE(Contains(row, L"<pre")) << "no documents";
        EXPECT_FALSE(Contains(row, L"documents are shown")) << "nor a note on them";
    }
    // The template has what the noscript rows leave out: the headings of the documents.
    EXPECT_TRUE(Contains(page, L"<h4 id=\"d0-a\">Expected")) << "the documents are the script's";
    EXPECT_EQ(4u, CountOf(page, L"<noscript>")) << "the style, the note, two rows";
    // As many end tags as start tags, so none came from the data.
    EXPECT_EQ(4u, CountOf(page, L"</noscript>"));
    EXPECT_EQ(1u, CountOf(page, L"<p class=\"note\" id=\"no-script\">Without JavaScript"));
    // The landmarks: the heading, then the main part up to the scripts.
    EXPECT_LT(page.find(L"<header>\n<h1>"), page.find(L"</header>\n<main>\n"));
    EXPECT_LT(page.find(L"</main>\n<script"), page.find(L"</body>"));
}

TEST_F(HtmlReportTest, DocumentsAreBoundedAndShownAsTextWhenNotXml) {
    TempFolder folder(L"htmlbounds");
    std::vector<Case> cases;
    std::vector<CaseResult> results;
    std::string big = "<uit>";
    for (int i = 0; i < 50; ++i) big += "<r v=\"" + std::to_string(i) + "\"/>";
    big += "</uit>";
    for (int i = 0; i < 3; ++i) {
        const std::wstring name = L"c" + std::to_wstring(i);
        cases.push_back(CaseIn(folder, name));
        folder.MakeFile(name + L".expected.xml", big);
        // The second case's output cannot be parsed and must be shown as plain text beside its
        // expected document.
        folder.MakeFile(name + L"_out.xml", i == 1 ? std::string("geen <xml") : big);
        CaseResult r = Result(Outcome::Differs, 1);
        r.differences = {{L"/uit/r[40]/@v", L"39", L"x"}};
        results.push_back(r);
    }
    batch::HtmlOptions options;
    // Counts differing cases, not documents: 2 lets c0 and c1 show both their sides and leaves c2
    // with its paths and a note.
    options.maxDocuments = 2;
    options.maxDocumentLines = 10;
    const std::wstring page = batch::HtmlReport(cases, results, Facts(L"1.0"), options);
    // All three cases keep their details; the limit takes away the documents and not the
    // differences.
    EXPECT_EQ(3u, CountOf(page, L"<template id=\"d"));
    EXPECT_EQ(3u, CountOf(page, L"<pre class=\"xml\"")) << "c0 both, c1 expected; c2 none";
    // One note for each of the three XML documents shown. The text that is not XML is a single
    // line and is not cut.
    EXPECT_EQ(3u, CountOf(page, L"<p class=\"note\">Cut after 10 lines.</p>"));
    EXPECT_EQ(1u, CountOf(page,
                          L"<pre class=\"text\" tabindex=\"0\" role=\"region\" aria-labelledby=\"d1-b\">"
                          L"geen &lt;xml</pre>"));
    EXPECT_TRUE(Contains(page, L"<p class=\"note\">Not XML ("));
    EXPECT_EQ(1u, CountOf(page, L"The documents are shown for the first 2 differing cases only."));
    EXPECT_TRUE(Contains(page, L"in the details of the first 2 differing cases only"));
    EXPECT_EQ(0u, CountOf(page, L"<mark")) << "the marked line lies past the cut";
}

TEST_F(HtmlReportTest, TenThousandCasesMakeLightRows) {
    std::vector<Case> cases(10000);
    // No files and no paths, just names, since this is about the rows. Every tenth case differs,
    // which gives the 1000 templates counted below.
    std::vector<CaseResult> results;
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].name = L"map\\geval" + std::to_wstring(i) + L".xml";
        CaseResult r = Result(i % 10 == 0 ? Outcome::Differs : Outcome::Passed, i % 97);
        if (r.outcome == Outcome::Differs) r.differences = {{L"/a/@b", L"1", L"2"}};
        results.push_back(r);
    }
    const std::wstring page = batch::HtmlReport(cases, results, Facts(L"1.0"));
    EXPECT_EQ(10000u, CountOf(page, L"<tr class=\"case "));
    EXPECT_EQ(1000u, CountOf(page, L"<template id=\"d"));
    // The attribute at the end of the row's tag hides it: 10000 rows less the 1000 listed leaves
    // 9000.
    EXPECT_EQ(9000u, CountOf(page, L"\" hidden><td class=\"tag\">")) << "the first 1000 rows are listed";
    EXPECT_TRUE(Contains(page, L"<button type=\"button\" id=\"more\">list 1000 more</button>"));
    // About 400 characters a case, with the templates, the data, the style and the script counted
    // in. A little more text in every row soon passes this.
    EXPECT_LT(page.size(), 4000000u);
    KeepForTheBrowser(page, L"single-10000.html");
}

TEST_F(HtmlReportTest, AgainstShowsBothEnginesEveryPairOutcomeAndTheChart) {
    TempFolder folder(L"htmlagainst");
    TempFolder folderB(L"htmlagainstb");
    // The cases of A and B and the pairs go by position. Both engines have the same names in
    // folders of their own, so the paths on the page tell the sides apart.
    std::vector<Case> cases, casesB;
    std::vector<PairResult> pairs;
    // Adds a case to the three lists at once, which keeps them in step. The pointer returned is
    // good until the next add, as the vector may then move its elements; the callers finish with
    // it before that.
    auto add = [&](const std::wstring& name, PairOutcome o, CaseResult a, CaseResult b) {
        cases.push_back(CaseIn(folder, name));
        casesB.push_back(CaseIn(folderB, name));
        PairResult p;
        p.outcome = o;
        p.a = a;
        p.b = b;
        pairs.push_back(p);
        return &pairs.back();
    };
    // The first two cases have expected files: A matched the one, not the other.
    add(L"a_same", PairOutcome::Same, Result(Outcome::Passed, 100), Result(Outcome::Passed, 250))->hasExpected = true;
    {
        PairResult* p =
            add(L"b_" + kHostile, PairOutcome::Differ, Result(Outcome::Differs, 40), Result(Outcome::Passed, 20));
        p->hasExpected = true;
        // Both sides are said to have an output, so that there are two documents to show for this
        // pair.
        p->a.output = p->b.output = true;
        p->differences = {{L"/uit/@v", L"1", L"2"}};
        // The files get a plain name and the cases' paths are pointed at them afterwards, because
        // the hostile case name cannot be a file name.
        folder.MakeFile(L"b_x_out.xml", "<uit v=\"1\"/>");
        folderB.MakeFile(L"b_x_out.xml", "<uit v=\"2\"/>");
        cases.back().output = folder / L"b_x_out.xml";
        casesB.back().output = folderB / L"b_x_out.xml";
    }
    {
        PairResult* p =
            add(L"c_code", PairOutcome::CodeDiffers, Result(Outcome::Passed, 5), Result(Outcome::WrongCode, 5));
        // A's code keeps its default, which the page shows as 0 beside B's 7.
        p->b.resultCode = 7;
    }
    add(L"d_onlya", PairOutcome::OnlyAFailed, Result(Outcome::Crashed, 3000, L"engine crashed"),
        Result(Outcome::Passed, 2000));
    // A's answer merely had nothing to be judged against. That is no failure of the engine, so the
    // pair counts as B's failure alone.
    add(L"e_onlyb", PairOutcome::OnlyBFailed, Result(Outcome::NoExpected, 7, L"no expected output"),
        Result(Outcome::EngineError, 8, kHostile));
    add(L"f_both", PairOutcome::BothFailed, Result(Outcome::TimedOut, 2000, L"time-out after 2 s"),
        Result(Outcome::TimedOut, 2000, L"time-out after 2 s"));
    add(L"g_notrun", PairOutcome::NotRun, CaseResult{}, CaseResult{});

    batch::RunFacts a = Facts(L"DovReken 1.0"), b = Facts(kHostile);
    a.dll = L"C:\\oud\\DovReken.dll";
    a.dllVersion = L"1.0.0.0";
    b.dll = L"C:\\nieuw\\DovReken.dll";
    b.dllVersion = L"2.0.0.0";
    const std::wstring page = batch::HtmlAgainstReport(cases, pairs, a, b, casesB);
    KeepForTheBrowser(page, L"against-handmade.html");

    ExpectPolicyAllowsOnlyThePagesOwnStyleAndScript(page);
    ExpectScriptsClosedOnlyByThemselves(page);
    EXPECT_EQ(7u, CountOf(page, L"<tr class=\"case "));
    EXPECT_TRUE(Contains(page, L"id=\"verdict\">1 same, 6 not</p>"));
    // Each row coloured as JUnit counts it: one engine failing is a failure, both failing an error.
    const struct {
        const wchar_t *tag, *key, *kind;
    } rows[] = {{L"SAME", L"same", L"k-ok"},       {L"DIFFER", L"differ", L"k-fail"}, {L"CODE", L"code", L"k-fail"},
                {L"ONLY-A", L"only-a", L"k-fail"}, {L"ONLY-B", L"only-b", L"k-fail"}, {L"BOTH", L"both", L"k-err"},
                {L"NOTRUN", L"not-run", L"k-err"}};
    for (const auto& row : rows)
        EXPECT_TRUE(Contains(page, std::wstring(L"<tr class=\"case ") + row.kind + L"\" data-o=\"" + row.key +
                                       L"\"><td class=\"tag\">" + row.tag + L"</td><td class=\"name\">"))
            << Utf8(row.tag);
    // Both engines with their DLLs.
    EXPECT_TRUE(Contains(page, L"<th>A: Engine</th><td><code>DovReken.DovData</code> DovReken 1.0</td>"));
    EXPECT_TRUE(Contains(page, L"<th>A: DLL</th><td><code>C:\\oud\\DovReken.dll</code>, file version 1.0.0.0"));
    EXPECT_TRUE(Contains(page, L"<th>B: DLL</th><td><code>C:\\nieuw\\DovReken.dll</code>, file version 2.0.0.0"));
    EXPECT_TRUE(Contains(page, L"<th>B: Engine</th><td><code>DovReken.DovData</code> &lt;/script&gt;"));
    // Times, the ratio B/A and whether A matched its expected file.
    EXPECT_TRUE(Contains(page,
                         L"<td class=\"name\">a_same</td><td class=\"t\">0.100 s</td><td class=\"t\">0.250 s</td>"
                         L"<td class=\"r\">2.50</td><td class=\"x\">yes</td>"));
    EXPECT_TRUE(
        Contains(page,
                 L"<td class=\"t\">0.040 s</td><td class=\"t\">0.020 s</td><td class=\"r\">0.50</td>"
                 L"<td class=\"x\">no</td><td class=\"first\">/uit/@v: A &quot;1&quot;, B &quot;2&quot;<noscript>"));
    EXPECT_TRUE(Contains(page, L"<td class=\"x\">\u2013</td><td class=\"first\">B: &lt;/script&gt;"))
        << "A had no expected file";
    EXPECT_TRUE(Contains(page, L"<td class=\"first\">result code A 0, B 7<noscript>"));
    EXPECT_TRUE(Contains(page,
                         L"<td class=\"name\">g_notrun</td><td class=\"t\">\u2013</td><td class=\"t\">\u2013</td>"
                         L"<td class=\"r\">\u2013</td><td class=\"x\">\u2013</td>"));
    // The sums take in the six pairs that ran, failed ones too: A 100 + 40 + 5 + 3000 + 7 + 2000 =
    // 5152 ms, B 250 + 20 + 5 + 2000 + 8 + 2000 = 4283 ms, and 4283 / 5152 is 0.83.
    EXPECT_TRUE(Contains(page, L"<th>Engine time, both ran</th><td>A 5.152 s, B 4.283 s (B/A 0.83)</td>"));
    // The chart: a point per case that both ran, the diagonal.
    EXPECT_TRUE(Contains(page, L"<svg class=\"chart\" id=\"chart\""));
    EXPECT_TRUE(Contains(page, L"<line class=\"diag\" id=\"diagonal\""));
    // Six of the seven cases: a crash or a time-out has times and gets its point, the case that
    // did not run has none.
    EXPECT_EQ(6u, CountOf(page, L"<circle class=\"p-"));
    EXPECT_TRUE(Contains(page, L"<circle class=\"p-differ\""));
    EXPECT_TRUE(Contains(page, L"<title>b_&lt;/script&gt;"));
    // The differing pair: A's output and B's side by side, the line marked in both.
    const size_t start = page.find(L"<template id=\"d1\">");
    ASSERT_NE(std::wstring::npos, start);
    const std::wstring detail = page.substr(start, page.find(L"</template>", start) - start);
    EXPECT_TRUE(Contains(detail, L"<h4 id=\"d1-a\">A: <code>" + cases[1].output + L"</code></h4>"));
    EXPECT_TRUE(Contains(detail, L"<h4 id=\"d1-b\">B: <code>" + casesB[1].output + L"</code></h4>"));
    // The whole document is one element on one line, so the mark encloses all of it.
    EXPECT_TRUE(Contains(
        detail, L"<mark class=\"d\" data-p=\"/uit/@v\" title=\"/uit/@v\">&lt;uit v=&quot;1&quot;/&gt;</mark>"));
    EXPECT_TRUE(Contains(
        detail, L"<mark class=\"d\" data-p=\"/uit/@v\" title=\"/uit/@v\">&lt;uit v=&quot;2&quot;/&gt;</mark>"));
    EXPECT_FALSE(Contains(page, L"data-d=\"d0\"")) << "nothing more to say of a same pair";
    EXPECT_TRUE(Contains(page, L"\"kind\":\"against\""));
    // The same counts for the script, one of every outcome; the verdict's 6 not the same is the
    // sum of the last six.
    EXPECT_TRUE(Contains(
        page, L"\"counts\":{\"same\":1,\"differ\":1,\"code\":1,\"only-a\":1,\"only-b\":1,\"both\":1,\"not-run\":1}"));
}

}  // namespace
