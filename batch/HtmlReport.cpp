/*
 * Builds two self-contained HTML pages as strings: one for a run of a single engine, one that sets
 * two engines side by side. Both count the outcomes first, then write the verdict, the facts and
 * the filter bar, and then go through the cases in order. For each case the details are built
 * before its row, since the row has a button only when there are details. The details are gathered
 * as templates behind the table, and the script at the end of the page copies one into the table
 * on demand. Rows, filter boxes and the JSON data are tied together by the keys of the outcome
 * tables. A budget carried from case to case limits how many of them show their documents.
 */
#include "batch/HtmlReport.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <optional>
#include <set>

#include "batch/ReportText.h"
#include "batch/TextFile.h"
#include "platform/base/Exception.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlTree.h"

namespace batch {

// Makes text fit for both element content and quoted attribute values, since both kinds of quote
// are escaped. Characters that do not belong in the page are dropped without a trace, so the
// result can be shorter than the input and is meant for display, not for getting the text back.
std::wstring HtmlEscape(const std::wstring& s) {
    std::wstring out;
    out.reserve(s.size() + s.size() / 8);
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        // A character outside the basic plane takes two wchar_t on Windows. Both halves are copied
        // together and the index moves past the second, so that the test for lone halves below
        // does not drop them: D83D DE00 goes through whole, D83D followed by a letter loses the
        // D83D.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            out += c;
            out += s[++i];
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // a lone half of a pair
        // Noncharacters, which XML does not allow either.
        if (c == 0xFFFE || c == 0xFFFF) continue;
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            case L'"': out += L"&quot;"; break;
            case L'\'': out += L"&#39;"; break;
            case L'\t':
            case L'\n': out += c; break;
            // Only the line feed is kept, so CR LF becomes one line break and a lone CR
            // disappears.
            case L'\r': break;
            default:
                // Control characters of both ranges go, 0x00 to 0x1F and 0x7F to 0x9F; tab and
                // line feed were already taken by their own cases.
                if (c < 0x20 || (c >= 0x7F && c < 0xA0)) break;
                out += c;
        }
    }
    return out;
}

std::wstring JsonString(const std::wstring& s) {
    std::wstring out = L"\"";
    out.reserve(s.size() + 2);
    // The text needs six characters and the terminator, so eight are enough as long as v fits in
    // 16 bits, which holds for the wchar_t and the constant passed here.
    auto hex = [&out](unsigned v) {
        wchar_t text[8];
        std::swprintf(text, 8, L"\\u%04x", v);
        out += text;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            out += c;
            out += s[++i];
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone half becomes the replacement character here, where HtmlEscape leaves it out,
            // so the reader of the data can see that something stood there.
            hex(0xFFFD);
            continue;
        }
        switch (c) {
            case L'"': out += L"\\\""; break;
            case L'\\': out += L"\\\\"; break;
            case L'\n': out += L"\\n"; break;
            case L'\r': out += L"\\r"; break;
            case L'\t': out += L"\\t"; break;
            case L'<':
            case L'>':
            case L'&':
            // The line and paragraph separators are legal in JSON but were line ends inside string
            // literals in older JavaScript, so they are escaped as well.
            case 0x2028:
            case 0x2029: hex(c); break;
            default:
                if (c < 0x20)
                    hex(c);
                else
                    out += c;
        }
    }
    return out + L"\"";
}

namespace {

// ---- words ------------------------------------------------------------------

// Each outcome: the key the filter uses, the tag of the console line, the words.
struct OutcomeWords {
    Outcome outcome;
    // Serves as the checkbox's value, the row's data-o and the name in the JSON counts, and is
    // written into the markup unescaped. Keep it unique and free of characters that HTML treats
    // specially.
    const wchar_t* key;
    // Several outcomes share the tag FAIL, so the tag does not identify an outcome; the key does.
    const wchar_t* tag;
    const wchar_t* words;
};

// The order matters: HtmlReport reads the number of passed cases from the first item made from
// this table, so Passed has to stay in front. The other rows set the order of the filter boxes and
// of the table of counts.
constexpr OutcomeWords kOutcomes[] = {
    {Outcome::Passed, L"passed", L"PASS", L"passed"},
    {Outcome::Differs, L"differs", L"FAIL", L"differs"},
    {Outcome::WrongCode, L"wrong-code", L"FAIL", L"wrong result code"},
    {Outcome::NoExpected, L"no-expected", L"FAIL", L"no expected output"},
    {Outcome::NoOutput, L"no-output", L"FAIL", L"no output"},
    {Outcome::BadExpected, L"bad-expected", L"FAIL", L"unreadable expected output"},
    {Outcome::OutputNotXml, L"not-xml", L"NOTXML", L"output not XML"},
    {Outcome::InputUnreadable, L"bad-input", L"BADINPUT", L"unreadable input"},
    {Outcome::EngineError, L"engine-error", L"ERROR", L"engine error"},
    {Outcome::OutputNotSaved, L"not-saved", L"NOTSAVED", L"output not saved"},
    {Outcome::Crashed, L"crashed", L"CRASH", L"crashed"},
    {Outcome::TimedOut, L"timeout", L"TIMEOUT", L"time-out"},
    {Outcome::NotRun, L"not-run", L"NOTRUN", L"not run"},
};

// An outcome without a row in the table gets the words of the first row, so a new enumerator needs
// its own row here.
const OutcomeWords& WordsFor(Outcome o) {
    for (const OutcomeWords& w : kOutcomes)
        if (w.outcome == o) return w;
    return kOutcomes[0];
}

struct PairWords {
    PairOutcome outcome;
    // Is also part of a class name: the chart gives a point the class "p-" with this key, and the
    // style sheet colours it by that name. A new or renamed key needs its rule in the style as
    // well.
    const wchar_t* key;
    const wchar_t* words;
};

// Same has to stay first, because HtmlAgainstReport takes the number of equal pairs from the first
// item. The remaining order is that of the boxes and the counts.
constexpr PairWords kPairs[] = {
    {PairOutcome::Same, L"same", L"same output"},
    {PairOutcome::Differ, L"differ", L"outputs differ"},
    {PairOutcome::CodeDiffers, L"code", L"result codes differ"},
    {PairOutcome::OnlyAFailed, L"only-a", L"only A failed"},
    {PairOutcome::OnlyBFailed, L"only-b", L"only B failed"},
    {PairOutcome::BothFailed, L"both", L"both failed"},
    {PairOutcome::NotRun, L"not-run", L"not run"},
};

// Works like the lookup for a single engine's outcome: a value without a row falls back to the
// first one.
const PairWords& WordsFor(PairOutcome o) {
    for (const PairWords& w : kPairs)
        if (w.outcome == o) return w;
    return kPairs[0];
}

// An unfinished result is a case that did not run.
CaseResult Settled(const CaseResult& r) {
    // The outcome of an unfinished result is replaced whatever it holds, in a copy, so the
    // caller's results stay as they are. A message that is already there is kept, since it may say
    // more than the general one.
    if (r.finished) return r;
    CaseResult out = r;
    out.outcome = Outcome::NotRun;
    if (out.message.empty()) out.message = L"not run: the run was interrupted";
    return out;
}

// Milliseconds as seconds with three decimals, so nothing is rounded away: 1234 gives "1.234 s"
// and 7 gives "0.007 s".
std::wstring Seconds(std::uint64_t ms) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%.3f s", static_cast<double>(ms) / 1000.0);
    return text;
}

// With two engines the sides are A and B, not expected and actual.
std::wstring DifferenceText(const Difference& d, const wchar_t* left = L"expected", const wchar_t* right = L"actual") {
    // Plain text, not HTML: SingleRow and PairRow escape the whole cell once. Escaping here too
    // would show the entities to the reader.
    return d.path + L": " + left + L" \"" + d.expected + L"\", " + right + L" \"" + d.actual + L"\"";
}

// Starts with a space so that calls can be strung together behind a tag name. The value is escaped
// here; the name is written as it stands.
std::wstring Attribute(const wchar_t* name, const std::wstring& value) {
    return std::wstring(L" ") + name + L"=\"" + HtmlEscape(value) + L"\"";
}

// ---- documents --------------------------------------------------------------

// A text or an attribute value as XML writes it (then escaped for HTML).
std::wstring XmlForm(const std::wstring& s, bool attribute) {
    // Text is escaped twice on purpose. The first pass gives the XML spelling, the second makes
    // the browser show that spelling: a "<" in the document becomes "&lt;", then "&amp;lt;", and
    // the reader sees "&lt;" as it would stand in the file.
    std::wstring out;
    out.reserve(s.size());
    for (wchar_t c : s) {
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            // A quote needs the XML escape only inside an attribute value; in a text it is shown
            // as a plain quote.
            case L'"': out += attribute ? L"&quot;" : L"\""; break;
            default: out += c;
        }
    }
    // The second pass also drops the control characters and carriage returns that HtmlEscape
    // leaves out, so these do not show in the pane.
    return HtmlEscape(out);
}

// Writes a document's tree pretty-printed, a line per element (an element
// with one text keeps it on its line), and marks every line that holds a
// node whose path (as the comparer writes it) is among `marked`.
class DocumentWriter {
public:
    DocumentWriter(const std::set<std::wstring>& marked, size_t maxLines) : marked_(marked), maxLines_(maxLines) {}

    // Writes one element in one of three shapes: without significant content as a single
    // self-closing line, with one text as a single line, and otherwise as an opening line, its
    // content one level deeper and a closing line. The path is that of this element and has to be
    // spelled as in the differences, because marking is a plain string lookup.
    void Element(const platform::XmlElement& e, const std::wstring& path, size_t depth) {
        // Once the line limit has refused a line, the rest of the tree is skipped instead of being
        // walked for nothing.
        if (cut_) return;
        // Collects the marked paths that fall on the opening line. An element and its attributes
        // share that line, so there can be several.
        std::vector<std::wstring> paths;
        Mark(path, paths);
        std::wstring open = L"&lt;" + HtmlEscape(e.name);
        for (const platform::XmlAttribute& a : e.attributes) {
            open += L" " + HtmlEscape(a.name) + L"=&quot;" + XmlForm(a.value, true) + L"&quot;";
            Mark(path + L"/@" + a.name, paths);
        }
        // Works on the significant content only, so that the white space between elements, which
        // the reader has preserved, does not give lines of its own.
        const std::vector<const platform::XmlContent*> content = Significant(e);
        if (content.empty()) {
            Line(depth, open + L"/&gt;", paths);
            return;
        }
        const std::wstring close = L"&lt;/" + HtmlEscape(e.name) + L"&gt;";
        if (content.size() == 1 && !content[0]->element) {
            // The text shares the line with its element, so a difference in either marks the same
            // line. As the only content it gets the fixed step "/text()" rather than one from
            // SiblingSteps.
            Mark(path + L"/text()", paths);
            Line(depth, open + L"&gt;" + XmlForm(TrimmedText(content[0]->text), false) + close, paths);
            return;
        }
        Line(depth, open + L"&gt;", paths);
        // Supplies the path step of each child among its siblings. The step is appended to the
        // path without a separator, so it has to bring its own slash, where the attribute paths
        // above add "/@" themselves.
        const SiblingSteps step(content);
        for (size_t i = 0; i < content.size() && !cut_; ++i) {
            if (content[i]->element) {
                Element(*content[i]->element, path + step[i], depth + 1);
            } else {
                std::vector<std::wstring> textPaths;
                Mark(path + step[i], textPaths);
                Line(depth + 1, XmlForm(TrimmedText(content[i]->text), false), textPaths);
            }
        }
        // When the content was cut, the line count is already at its limit and Line refuses this
        // closing tag too, so a cut document simply stops.
        Line(depth, close, {});
    }

    const std::wstring& Html() const { return html_; }
    bool Cut() const { return cut_; }

private:
    // Only paths that are among the differences are kept, which lets Line take an empty list to
    // mean an unmarked line.
    void Mark(const std::wstring& path, std::vector<std::wstring>& paths) const {
        if (marked_.count(path)) paths.push_back(path);
    }

    // The one place where lines are counted and added. The cut is set by the first line that is
    // refused, not by the last one that fits: with a limit of 3, a document of exactly 3 lines is
    // complete, and one of 4 is cut after the third.
    void Line(size_t depth, const std::wstring& body, const std::vector<std::wstring>& paths) {
        if (lines_ >= maxLines_) {
            cut_ = true;
            return;
        }
        ++lines_;
        // Two spaces a level, but no more than 80, so that a very deep document does not fill the
        // page with indentation.
        const std::wstring indent(std::min<size_t>(depth, 40) * 2, L' ');
        if (paths.empty()) {
            html_ += indent + body + L"\n";
            return;
        }
        std::wstring joined;
        // Several paths on one line are joined by spaces into one attribute value, which also
        // serves as the tooltip.
        for (const std::wstring& p : paths) joined += (joined.empty() ? L"" : L" ") + p;
        html_ += L"<mark class=\"d\"" + Attribute(L"data-p", joined) + Attribute(L"title", joined) + L">" + indent +
                 body + L"</mark>\n";
    }

    // Held by reference, so the caller's set has to outlive the writer. DocumentPane does this by
    // keeping the writer local.
    const std::set<std::wstring>& marked_;
    size_t maxLines_;
    size_t lines_ = 0;
    bool cut_ = false;
    std::wstring html_;
};

// One side: a heading with the file's path and the document, pretty-printed
// with its marks, or as text when it is not XML, or why it is not shown.
std::wstring DocumentPane(const wchar_t* title, const std::wstring& path, const std::set<std::wstring>& marked,
                          const HtmlOptions& options) {
    std::wstring out =
        L"<div class=\"doc\"><h4>" + std::wstring(title) + L" <code>" + HtmlEscape(path) + L"</code></h4>\n";
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // An empty path is taken as a missing file before the system is asked, for example for a case
    // without an output path.
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return out + L"<p class=\"note\">No such file.</p></div>\n";
    }
    // Windows gives the size in two halves of 32 bits. The high half is widened before the shift,
    // since shifting a 32-bit value by 32 is undefined.
    const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Tested before the file is opened, so a file over the limit is neither read nor parsed; its
    // pane gives the two sizes instead.
    if (size > options.maxDocumentBytes) {
        return out + L"<p class=\"note\">Not shown: the file has " + std::to_wstring(size) +
               L" bytes, more than this report shows (" + std::to_wstring(options.maxDocumentBytes) + L").</p></div>\n";
    }
    // Made outside the try block but used only within it. The pane gets its output after the whole
    // tree is written, so a failure while loading leaves nothing half written before the fallback
    // adds its text.
    DocumentWriter writer(marked, options.maxDocumentLines);
    std::wstring note;
    try {
        platform::XmlDocument document;
        // Has to come before the load, as it governs how the parser treats white space. The texts
        // are then trimmed by this code, at their ends only, in the way the comparison takes them.
        document.PreserveWhiteSpace();
        document.LoadFromFile(path);
        const platform::XmlElement root = platform::ReadElementTree(document);
        // The root's path is a slash and its name, without an index; the paths of all deeper nodes
        // are built on it.
        writer.Element(root, L"/" + root.name, 0);
        out += L"<pre class=\"xml\">" + writer.Html() + L"</pre>\n";
        if (writer.Cut()) note = L"Cut after " + std::to_wstring(options.maxDocumentLines) + L" lines.";
    } catch (const platform::Exception& e) {
        // Not XML: its text as it stands, cut likewise.
        try {
            const std::wstring text = ReadUtf8File(path);
            // Moves `end` behind one line feed per turn. With "a\nb\nc" and a limit of 2 it goes
            // from 0 to 2 to 4, so "a\nb\n" is shown, and since 4 is less than the length of 5 the
            // note about the cut follows. A last line without a line feed ends at the length of
            // the text.
            size_t end = 0, lines = 0;
            while (end < text.size() && lines < options.maxDocumentLines) {
                end = text.find(L'\n', end);
                end = end == std::wstring::npos ? text.size() : end + 1;
                ++lines;
            }
            out += L"<p class=\"note\">Not XML (" + HtmlEscape(e.Message()) + L"); its text:</p>\n";
            out += L"<pre class=\"text\">" + HtmlEscape(text.substr(0, end)) + L"</pre>\n";
            if (end < text.size()) note = L"Cut after " + std::to_wstring(options.maxDocumentLines) + L" lines.";
        } catch (const platform::Exception& read) {
            out += L"<p class=\"note\">" + HtmlEscape(read.Message()) + L"</p>\n";
        }
    }
    if (!note.empty()) out += L"<p class=\"note\">" + note + L"</p>\n";
    return out + L"</div>\n";
}

// The list of differences, then the two documents side by side (when `documents`).
std::wstring DifferencesBlock(const std::vector<Difference>& differences, size_t total, bool documents,
                              const wchar_t* leftTitle, const std::wstring& left, const wchar_t* rightTitle,
                              const std::wstring& right, const HtmlOptions& options, bool twoEngines = false) {
    std::wstring out;
    // The paths listed below also drive the marks in both panes. A difference beyond those kept in
    // the list therefore has no mark in the documents.
    std::set<std::wstring> marked;
    out += L"<ol class=\"paths\">\n";
    for (const Difference& d : differences) {
        marked.insert(d.path);
        out += L"<li><code class=\"p\">" + HtmlEscape(d.path) + L"</code>: " + (twoEngines ? L"A" : L"expected") +
               L" <q>" + HtmlEscape(d.expected) + L"</q>, " + (twoEngines ? L"B" : L"actual") + L" <q>" +
               HtmlEscape(d.actual) + L"</q></li>\n";
    }
    out += L"</ol>\n";
    // An empty string means there is nothing to say about a cut by the total; only then is the
    // length of the list itself looked at.
    const std::wstring cut = DifferencesCut(differences.size(), total);
    if (!cut.empty())
        out += L"<p class=\"note\">" + cut + L".</p>\n";
    else if (differences.size() >= 10)
        out += L"<p class=\"note\">Only the first ten differences are listed.</p>\n";
    // The list of differences is always given; only the panes are left out when the budget is
    // spent or the caller did not ask for them.
    if (!documents) {
        out += L"<p class=\"note\">The documents are shown for the first " + std::to_wstring(options.maxDocuments) +
               L" differing cases only.</p>\n";
        return out;
    }
    out += L"<div class=\"sbs\">\n" + DocumentPane(leftTitle, left, marked, options) +
           DocumentPane(rightTitle, right, marked, options) + L"</div>\n";
    return out;
}

// ---- the page ---------------------------------------------------------------

// The table lists at most this many rows at once; a button lists more.
constexpr size_t kListLimit = 1000;

// Goes into the page as it stands. The class names here are shared with the markup written further
// on: k-ok, k-fail and k-err colour a row's tag, "p-" with a pair's key colours a point of the
// chart, and mark.d is a line that DocumentWriter marked. Renaming one means changing both sides.
const wchar_t* const kStyle =
    LR"(
:root { --pass: #1a7f37; --fail: #cf222e; --err: #9a6700; --mute: #57606a; }
* { box-sizing: border-box; }
body { font: 14px/1.4 system-ui, -apple-system, "Segoe UI", Arial, sans-serif; margin: 1.2em 2em; color: #1f2328; }
h1 { font-size: 1.5em; margin: 0 0 .2em; }
.verdict { font-size: 1.2em; font-weight: 600; margin: 0 0 .8em; }
.verdict.ok { color: var(--pass); } .verdict.bad { color: var(--fail); }
table { border-collapse: collapse; }
.facts th { text-align: left; padding: 1px 1em 1px 0; color: var(--mute); font-weight: normal; vertical-align: top; }
.facts td { padding: 1px 0; }
.summary { display: flex; gap: 2.5em; flex-wrap: wrap; align-items: flex-start; margin-bottom: 1em; }
.counts td { padding: 1px .8em 1px 0; } .counts td.n { text-align: right; font-variant-numeric: tabular-nums; }
.counts tr.zero { color: #8c959f; }
#filter { position: sticky; top: 0; background: #f6f8fa; border: 1px solid #d0d7de; padding: .4em .6em; margin: .6em 0;
  display: flex; flex-wrap: wrap; gap: .3em 1em; align-items: center; z-index: 1; }
#filter label { white-space: nowrap; }
#filter input[type=search] { width: 18em; }
#shown { color: var(--mute); margin-left: auto; }
#cases { width: 100%; table-layout: fixed; }
#cases td.name { word-break: break-all; }
#cases th { text-align: left; border-bottom: 2px solid #d0d7de; padding: 3px 8px; background: #fff; }
#cases td { border-bottom: 1px solid #eaeef2; padding: 3px 8px; vertical-align: top; }
#cases td.t, #cases td.r { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
#cases td.first { font-family: ui-monospace, Consolas, monospace; font-size: 12px; word-break: break-all; }
.tag { font-weight: 600; font-family: ui-monospace, Consolas, monospace; }
.k-ok .tag { color: var(--pass); } .k-fail .tag { color: var(--fail); } .k-err .tag { color: var(--err); }
tr.det > td { background: #f6f8fa; }
.msg { white-space: pre-wrap; font-family: ui-monospace, Consolas, monospace; font-size: 12px; margin: .3em 0; }
.paths { font-family: ui-monospace, Consolas, monospace; font-size: 12px; margin: .3em 0; }
.sbs { display: grid; grid-template-columns: 1fr 1fr; gap: 1em; }
.doc { min-width: 0; } .doc h4 { margin: .4em 0; font-size: 12px; font-weight: 600; word-break: break-all; }
pre.xml, pre.text { background: #fff; border: 1px solid #d0d7de; padding: .4em; margin: 0; overflow: auto; max-height: 32em;
  font-size: 12px; line-height: 1.35; }
mark.d { background: #ffebe9; color: inherit; display: inline-block; min-width: calc(100% + .4em); margin-left: -.4em;
  padding-left: .4em; box-shadow: inset 3px 0 #cf222e; }
.note { color: var(--mute); font-style: italic; margin: .3em 0; }
button.more { font-size: 12px; }
svg.chart { background: #fff; border: 1px solid #d0d7de; }
svg.chart .axis { stroke: #57606a; } svg.chart .grid { stroke: #eaeef2; } svg.chart .diag { stroke: #8c959f; stroke-dasharray: 4 3; }
svg.chart text { font-size: 10px; fill: #57606a; }
svg.chart circle { fill-opacity: .7; } .p-same { fill: #1a7f37; } .p-differ, .p-code { fill: #cf222e; }
.p-only-a, .p-only-b, .p-both, .p-not-run { fill: #9a6700; }
)";

// The filter by outcome and by name, and the details of a case on demand.
const wchar_t* const kScript =
    LR"(
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("report-data").textContent);
  var table = document.getElementById("cases");
  var rows = Array.prototype.slice.call(table.tBodies[0].rows).filter(function (r) { return r.classList.contains("case"); });
  var names = rows.map(function (r) { return r.querySelector(".name").textContent.toLowerCase(); });
  var boxes = Array.prototype.slice.call(document.querySelectorAll("#filter input[type=checkbox]"));
  var search = document.getElementById("name");
  var shown = document.getElementById("shown");
  var more = document.getElementById("more");
  // At most `limit` rows are listed at once, so that a run of many cases stays light.
  var limit = data.listLimit;
  function apply() {
    var on = {};
    boxes.forEach(function (b) { on[b.value] = b.checked; });
    var q = search.value.trim().toLowerCase();
    var n = 0, listed = 0;
    rows.forEach(function (r, i) {
      var match = on[r.getAttribute("data-o")] === true && (q === "" || names[i].indexOf(q) >= 0);
      if (match) n++;
      var visible = match && listed < limit;
      if (visible) listed++;
      if (r.hidden === visible) r.hidden = !visible;
      var next = r.nextElementSibling;
      if (next && next.classList.contains("det") && next.hidden === visible) next.hidden = !visible;
    });
    shown.textContent = n + " of " + rows.length + " cases shown" + (listed < n ? ", the first " + listed + " listed" : "");
    shown.setAttribute("data-shown", String(n));
    shown.setAttribute("data-listed", String(listed));
    more.hidden = listed >= n;
  }
  function filter() {
    limit = data.listLimit;
    apply();
  }
  function toggle(button) {
    var row = button.closest("tr");
    var next = row.nextElementSibling;
    if (next && next.classList.contains("det")) {
      next.remove();
      button.setAttribute("aria-expanded", "false");
      button.textContent = "details";
      return;
    }
    var template = document.getElementById(button.getAttribute("data-d"));
    var detail = document.createElement("tr");
    detail.className = "det";
    var cell = document.createElement("td");
    cell.colSpan = row.cells.length;
    cell.appendChild(template.content.cloneNode(true));
    detail.appendChild(cell);
    row.after(detail);
    button.setAttribute("aria-expanded", "true");
    button.textContent = "hide";
  }
  boxes.forEach(function (b) { b.addEventListener("change", filter); });
  search.addEventListener("input", filter);
  document.getElementById("all").addEventListener("click", function () { boxes.forEach(function (b) { b.checked = true; }); filter(); });
  document.getElementById("failed").addEventListener("click", function () {
    boxes.forEach(function (b) { b.checked = data.good.indexOf(b.value) < 0; });
    filter();
  });
  more.addEventListener("click", function () { limit += data.listLimit; apply(); });
  table.addEventListener("click", function (e) {
    var button = e.target.closest("button.more");
    if (button) toggle(button);
  });
  window.rekenReport = { apply: apply, toggle: toggle, data: data };
  apply();
  document.documentElement.setAttribute("data-ready", "1");
})();
)";

// Opens the page up to the start of the body. Takes the title as plain text and escapes it, so
// callers must not do so first. The policy blocks whatever the page would load from elsewhere, so
// style and script have to be inline, as do the column widths in the case tables; images may only
// come from data: addresses.
std::wstring PageStart(const std::wstring& title) {
    return L"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           L"<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
           L"script-src 'unsafe-inline'; img-src data:\">\n"
           L"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           HtmlEscape(title) + L"</title>\n<style>" + kStyle + L"</style>\n</head>\n<body>\n";
}

// The data block has to stand before the script, which parses it as soon as it runs. Both come
// last in the body because the script looks up the table, the boxes and the buttons at once,
// without waiting for the page to load. The JSON is inserted as it is, so its strings have to come
// from JsonString.
std::wstring PageEnd(const std::wstring& json) {
    return L"<script type=\"application/json\" id=\"report-data\">" + json + L"</script>\n<script>" + kScript +
           L"</script>\n</body>\n</html>\n";
}

// A fact that is not known, given as an empty value, gets no row at all. The value is escaped
// here, the name is not.
std::wstring FactRow(const wchar_t* name, const std::wstring& value) {
    if (value.empty()) return L"";
    return L"<tr><th>" + std::wstring(name) + L"</th><td>" + HtmlEscape(value) + L"</td></tr>\n";
}

// The prefix tells the engines apart on the page of two, where this is called once for each with
// "A: " and "B: "; on the page of one engine it is empty.
std::wstring EngineFacts(const RunFacts& f, const wchar_t* prefix) {
    const std::wstring p = prefix;
    std::wstring out;
    out += L"<tr><th>" + p + L"Engine</th><td><code>" + HtmlEscape(f.progId) + L"</code> " + HtmlEscape(f.version) +
           L"</td></tr>\n";
    // The row says that the DLL was not registered, so RunFacts should carry a DLL path only for
    // an engine that was loaded from its file directly.
    if (!f.dll.empty()) {
        out += L"<tr><th>" + p + L"DLL</th><td><code>" + HtmlEscape(f.dll) + L"</code>" +
               (f.dllVersion.empty() ? L"" : L", file version " + HtmlEscape(f.dllVersion)) +
               L", not registered</td></tr>\n";
    }
    if (!f.windowFailure.empty())
        out += L"<tr><th>" + p + L"Note</th><td>" + HtmlEscape(f.windowFailure) + L"</td></tr>\n";
    return out;
}

std::wstring RunFactRows(const RunFacts& f) {
    std::wstring out;
    out += FactRow(L"Machine", f.machine);
    // A bitness of 0 gives an empty value, for which FactRow writes nothing.
    out += FactRow(L"Bitness", f.bitness ? std::to_wstring(f.bitness) + L"-bit" : std::wstring());
    out += FactRow(L"Decimal separator", L"\u201C" + std::wstring(1, f.decimalSeparator) + L"\u201D");
    out += FactRow(L"Started", f.startTime);
    out += FactRow(L"Run time", Seconds(f.runMilliseconds));
    return out;
}

// Holds the same facts as the rows, in a form that scripts can read. Numbers are written bare,
// texts go through JsonString, and unlike the rows an empty value stays in as an empty string.
std::wstring JsonFacts(const RunFacts& f) {
    return L"{\"identity\":" + JsonString(f.identity) + L",\"progId\":" + JsonString(f.progId) + L",\"version\":" +
           JsonString(f.version) + L",\"dll\":" + JsonString(f.dll) + L",\"dllVersion\":" + JsonString(f.dllVersion) +
           L",\"machine\":" + JsonString(f.machine) + L",\"bitness\":" + std::to_wstring(f.bitness) +
           L",\"decimalSeparator\":" + JsonString(std::wstring(1, f.decimalSeparator)) + L",\"startTime\":" +
           JsonString(f.startTime) + L",\"runMilliseconds\":" + std::to_wstring(f.runMilliseconds) + L"}";
}

// The filter bar: a box per outcome that occurs (with its count), the name box.
struct FilterItem {
    std::wstring key, tag, words;
    size_t count;
};

// Outcomes that did not occur get no box. The script shows a row only if the box with the value of
// its data-o is checked, so the keys here have to be those that the row functions write. The ids
// are the ones the script looks up.
std::wstring FilterBar(const std::vector<FilterItem>& items, size_t total) {
    std::wstring out = L"<div id=\"filter\">\n";
    for (const FilterItem& i : items) {
        if (i.count == 0) continue;
        out += L"<label><input type=\"checkbox\" value=\"" + i.key + L"\" checked> <span class=\"tag\">" + i.tag +
               L"</span> " + i.words + L" (" + std::to_wstring(i.count) + L")</label>\n";
    }
    out +=
        L"<button type=\"button\" id=\"all\">all</button><button type=\"button\" id=\"failed\">not passed</button>\n";
    out += L"<label>Name <input type=\"search\" id=\"name\" placeholder=\"part of the case name\"></label>\n";
    // The count and the state of the button are what a reader sees without the script; the script
    // sets both anew when it starts. With 1000 cases the button is hidden, with 1001 it is there.
    out += L"<span id=\"shown\">" + std::to_wstring(total) + L" cases</span>\n<button type=\"button\" id=\"more\"" +
           (total > kListLimit ? L"" : L" hidden") + L">list " + std::to_wstring(kListLimit) +
           L" more</button>\n</div>\n";
    return out;
}

// Lists all outcomes, also those with a count of zero, which the style greys out; the filter bar
// leaves these away.
std::wstring CountsTable(const std::vector<FilterItem>& items) {
    std::wstring out = L"<table class=\"counts\" id=\"counts\">\n";
    for (const FilterItem& i : items)
        out += L"<tr data-o=\"" + i.key + L"\"" + (i.count == 0 ? L" class=\"zero\"" : L"") + L"><td class=\"tag\">" +
               i.tag + L"</td><td>" + i.words + L"</td><td class=\"n\">" + std::to_wstring(i.count) + L"</td></tr>\n";
    return out + L"</table>\n";
}

std::wstring JsonCounts(const std::vector<FilterItem>& items) {
    std::wstring out = L"{";
    for (const FilterItem& i : items)
        out += (out.size() > 1 ? L"," : L"") + JsonString(i.key) + L":" + std::to_wstring(i.count);
    return out + L"}";
}

// The number ties the button to the template with the same number: the script takes data-d as the
// id to look up. The visible words and aria-expanded are switched by the script when the row is
// opened.
std::wstring DetailButton(size_t i) {
    return L"<button type=\"button\" class=\"more\" data-d=\"d" + std::to_wstring(i) +
           L"\" aria-expanded=\"false\">details</button>";
}

// The browser parses a template's content but does not render it, so the details of many cases
// cost little until the script copies one into the table.
std::wstring Template(size_t i, const std::wstring& body) {
    return L"<template id=\"d" + std::to_wstring(i) + L"\">" + body + L"</template>\n";
}

std::wstring MessageBlock(const std::wstring& label, const std::wstring& message) {
    // No message, no block, so that SingleDetail and PairDetail can end up empty and the row then
    // gets no button.
    if (message.empty()) return L"";
    return L"<div class=\"msg\">" + label + HtmlEscape(message) + L"</div>\n";
}

// Puts an outcome in one of three colours: passed, an error as IsError defines it, and for the
// rest a failed case.
const wchar_t* KindClass(Outcome o) {
    if (o == Outcome::Passed) return L"k-ok";
    return IsError(o) ? L"k-err" : L"k-fail";
}

// How many differing cases show their documents, and how many were left without.
struct DocumentBudget {
    size_t shown = 0, leftOut = 0;
    // Call it once for each case, in the order of the table, since each call for a differing case
    // counts. With a limit of 2 and three differing cases it answers true, true, false, and
    // leftOut becomes 1. Cases that do not differ use up nothing and are not counted as left out.
    bool Take(bool differing, size_t most) {
        if (!differing) return false;
        if (shown < most) {
            ++shown;
            return true;
        }
        ++leftOut;
        return false;
    }
};

// The end of the case table, a note when documents were left out, and the details' templates.
std::wstring TableEnd(const DocumentBudget& budget, const wchar_t* documents, const wchar_t* cases,
                      const HtmlOptions& options, const std::wstring& templates) {
    std::wstring h = L"</tbody>\n</table>\n";
    // Read after all cases have gone through the budget, so the note appears only when at least
    // one case really went without its documents.
    if (budget.leftOut > 0)
        h += L"<p class=\"note\">The " + std::wstring(documents) + L" side by side are in the details of the first " +
             std::to_wstring(options.maxDocuments) + L" differing " + cases +
             L" only; the others list their differences.</p>\n";
    return h + L"<div id=\"details\">\n" + templates + L"</div>\n";
}

// A message's first line, marked as cut when there is more.
std::wstring FirstLine(const std::wstring& m) {
    // "a\nb" becomes "a" with an ellipsis; a message without a line feed is returned whole.
    const size_t nl = m.find(L'\n');
    return nl == std::wstring::npos ? m : m.substr(0, nl) + L" \u2026";
}

// The first difference with how many more, for the case's row.
std::wstring FirstDifference(const std::vector<Difference>& d, size_t total, const wchar_t* left,
                             const wchar_t* right) {
    if (d.empty()) return L"";
    // The list may hold fewer differences than were found, so the total counts, but never less
    // than the list itself. With 10 in the list and a total of 25 the text ends with "(and 24
    // more)".
    const size_t all = std::max(d.size(), total);
    return DifferenceText(d.front(), left, right) + (all > 1 ? L" (and " + std::to_wstring(all - 1) + L" more)" : L"");
}

// What a case's details hold: empty for a case that passed as it stood.
std::wstring SingleDetail(const Case& c, const CaseResult& r, const HtmlOptions& options, DocumentBudget& budget) {
    // A passed case still has details when its expected output was created or changed in this run,
    // as the reader should see what was accepted.
    if (r.outcome == Outcome::Passed && r.accepted == Accepted::No) return L"";
    std::wstring detail = MessageBlock(L"", r.message);
    if (!r.rawOutput.empty())
        detail += L"<p>The engine's text is kept in <code>" + HtmlEscape(r.rawOutput) + L"</code></p>\n";
    if (r.accepted == Accepted::Created || r.accepted == Accepted::Changed)
        detail += L"<p>Expected output " + std::wstring(r.accepted == Accepted::Created ? L"created" : L"changed") +
                  L": <code>" + HtmlEscape(c.expected) + L"</code></p>\n";
    if (!r.differences.empty()) {
        // Only a case whose outcome is Differs takes from the budget. One that has differences for
        // another reason lists them without the documents.
        const bool show = budget.Take(r.outcome == Outcome::Differs, options.maxDocuments);
        detail += DifferencesBlock(r.differences, r.differenceTotal, show, L"Expected", c.expected, L"Actual", c.output,
                                   options);
    }
    return detail;
}

// The tag and the key can part ways: an accepted case shows CREATED or CHANGED, but its data-o
// keeps the key of its outcome, so it is filtered and counted under that outcome.
std::wstring SingleRow(size_t i, const Case& c, const CaseResult& r, bool details) {
    const OutcomeWords& w = WordsFor(r.outcome);
    std::wstring tag = w.tag;
    if (r.accepted == Accepted::Created) tag = L"CREATED";
    if (r.accepted == Accepted::Changed) tag = L"CHANGED";
    std::wstring first = FirstDifference(r.differences, r.differenceTotal, L"expected", L"actual");
    // Without differences, the first line of the message tells why the case failed. For a passed
    // case the cell stays empty.
    if (r.differences.empty() && r.outcome != Outcome::Passed) first = FirstLine(r.message);
    return L"<tr class=\"case " + std::wstring(KindClass(r.outcome)) + L"\" data-o=\"" + w.key + L"\"" +
           (i >= kListLimit ? L" hidden" : L"") + L"><td class=\"tag\">" + tag + L"</td><td class=\"name\">" +
           HtmlEscape(c.name) + L"</td><td class=\"t\">" +
           (r.outcome == Outcome::NotRun ? std::wstring(L"\u2013") : Seconds(r.elapsedMilliseconds)) +
           L"</td><td class=\"first\">" + HtmlEscape(first) + L"</td><td>" + (details ? DetailButton(i) : L"") +
           L"</td></tr>\n";
}

}  // namespace

// Expects the results in the order of the cases, one for one, since they are matched by index. A
// case without a result gets no row, but it does count as failed in the verdict.
std::wstring HtmlReport(const std::vector<Case>& cases, const std::vector<CaseResult>& results, const RunFacts& facts,
                        const HtmlOptions& options) {
    std::vector<FilterItem> items;
    // One item per outcome in the order of the table, with a count of zero to start from.
    for (const OutcomeWords& w : kOutcomes) items.push_back({w.key, w.tag, w.words, 0});
    std::vector<CaseResult> settled;
    settled.reserve(results.size());
    for (const CaseResult& r : results) {
        // Results are settled before they are counted, and the rows use the same settled copies,
        // so the counts and the rows agree about interrupted cases.
        settled.push_back(Settled(r));
        for (FilterItem& i : items)
            if (i.key == WordsFor(settled.back().outcome).key) ++i.count;
    }
    // The first item is Passed, by the order of kOutcomes. Everything else counts as failed,
    // including cases that did not run.
    const size_t passed = items[0].count;
    const size_t failed = cases.size() - passed;

    // Left unescaped because PageStart escapes it; the heading below does not pass through there
    // and escapes the identity itself.
    std::wstring title = L"RekenBatch " + facts.identity + L": " + std::to_wstring(passed) + L" passed, " +
                         std::to_wstring(failed) + L" failed";
    std::wstring h = PageStart(title);
    h += L"<h1>RekenBatch " + HtmlEscape(facts.identity) + L"</h1>\n";
    h += L"<p class=\"verdict " + std::wstring(failed == 0 ? L"ok" : L"bad") + L"\" id=\"verdict\">" +
         std::to_wstring(passed) + L" passed, " + std::to_wstring(failed) + L" failed</p>\n";
    h += L"<div class=\"summary\">\n<table class=\"facts\" id=\"facts\">\n" + EngineFacts(facts, L"") +
         RunFactRows(facts) + L"</table>\n" + CountsTable(items) + L"</div>\n";
    h += FilterBar(items, cases.size());

    std::wstring templates;
    DocumentBudget budget;
    h += L"<table id=\"cases\">\n<colgroup><col style=\"width:7.5em\"><col style=\"width:30%\"><col "
         L"style=\"width:6.5em\"><col><col style=\"width:5.5em\"></colgroup>\n"
         L"<thead><tr><th>Outcome</th><th>Case</th><th>Engine time</th>"
         L"<th>First difference or message</th><th></th></tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < cases.size() && i < settled.size(); ++i) {
        // Comes before the row, which needs to know whether there are details. It also draws on
        // the budget, so the documents go to the first differing cases in table order.
        const std::wstring detail = SingleDetail(cases[i], settled[i], options, budget);
        h += SingleRow(i, cases[i], settled[i], !detail.empty());
        if (!detail.empty()) templates += Template(i, detail);
    }
    h += TableEnd(budget, L"documents", L"cases", options, templates);
    // The script reads "good" and "listLimit" from here: its button for the cases that did not
    // pass clears the boxes whose key is in "good". The kind tells this page's data from that of
    // two engines.
    const std::wstring json = L"{\"kind\":\"single\",\"cases\":" + std::to_wstring(cases.size()) + L",\"passed\":" +
                              std::to_wstring(passed) + L",\"failed\":" + std::to_wstring(failed) +
                              L",\"good\":[\"passed\"],\"listLimit\":" + std::to_wstring(kListLimit) + L",\"counts\":" +
                              JsonCounts(items) + L",\"engine\":" + JsonFacts(facts) + L"}";
    return h + PageEnd(json);
}

namespace {

// Whether an engine's result carries a time: it was at least started.
bool Timed(const CaseResult& r) {
    // An unreadable input counts as not started, so its time, whatever it holds, is kept out of
    // the chart, the totals and the ratios.
    return r.finished && r.outcome != Outcome::NotRun && r.outcome != Outcome::InputUnreadable;
}

// B's time divided by A's, so above 1 means that B was slower: 100 and 150 give "1.50". A time of
// 0 ms for A gives a dash instead of a division by zero.
std::wstring Ratio(std::uint64_t a, std::uint64_t b) {
    if (a == 0) return L"\u2013";
    wchar_t text[32];
    std::swprintf(text, 32, L"%.2f", static_cast<double>(b) / static_cast<double>(a));
    return text;
}

// When one of the two has no time, a ratio would mean nothing, so the cell gets a dash.
std::wstring Ratio(const CaseResult& a, const CaseResult& b) {
    if (!Timed(a) || !Timed(b)) return L"\u2013";
    return Ratio(a.elapsedMilliseconds, b.elapsedMilliseconds);
}

// For coordinates in the drawing, which need a point as decimal mark. The C library takes the mark
// from the current locale, so this relies on a numeric locale that has the point.
std::wstring Number(double v) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%.1f", v);
    return text;
}

// The decade is the power of ten of the milliseconds: 0 is 1 ms and 3 is 1 s. Beyond the list the
// power itself is written, such as "1e8 ms".
std::wstring TimeLabel(int decade) {
    static const wchar_t* const labels[] = {L"1 ms", L"10 ms", L"100 ms", L"1 s",
                                            L"10 s", L"100 s", L"1000 s", L"10000 s"};
    if (decade >= 0 && decade < 8) return labels[decade];
    return L"1e" + std::to_wstring(decade) + L" ms";
}

// B's time against A's, each case a point, on logarithmic axes from 1 ms,
// with the diagonal where both take as long.
std::wstring Chart(const std::vector<Case>& cases, const std::vector<PairResult>& pairs) {
    std::vector<size_t> timed;
    // Starts at 1, so that the logarithm below is taken of at least 1 even when no case was timed.
    std::uint64_t most = 1;
    for (size_t i = 0; i < pairs.size() && i < cases.size(); ++i) {
        if (!Timed(pairs[i].a) || !Timed(pairs[i].b)) continue;
        timed.push_back(i);
        most = std::max({most, pairs[i].a.elapsedMilliseconds, pairs[i].b.elapsedMilliseconds});
    }
    // The axes run to the next full power of ten: 1500 ms gives 4 decades, to 10 s. The small
    // amount taken off keeps a rounding error in the logarithm from adding a decade at an exact
    // power, so 1000 ms gives 3. At least one decade is kept, because the positions are divided by
    // this number.
    const int decades = std::max(1, static_cast<int>(std::ceil(std::log10(static_cast<double>(most)) - 1e-9)));
    const double size = 360, left = 56, top = 12;
    // Distance from the origin along either axis. With 3 decades, 10 ms lies at 120 of 360 and
    // 1000 ms at 360. Times of 0 ms are drawn as 1 ms, since a logarithmic axis has no zero.
    auto pos = [&](std::uint64_t ms) {
        const double v = std::log10(std::max<double>(1.0, static_cast<double>(ms)));
        return size * v / decades;
    };
    std::wstring s = L"<svg class=\"chart\" id=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                     Number(size + left + 20) + L"\" height=\"" + Number(size + top + 44) + L"\" role=\"img\">\n";
    s += L"<title>Engine time per case: B against A</title>\n";
    // Draws a line and a label per decade on both axes. SVG counts y downwards, so the vertical
    // positions are subtracted from the bottom edge, here and for the points.
    for (int d = 0; d <= decades; ++d) {
        const double p = size * d / decades;
        s += L"<line class=\"grid\" x1=\"" + Number(left + p) + L"\" y1=\"" + Number(top) + L"\" x2=\"" +
             Number(left + p) + L"\" y2=\"" + Number(top + size) + L"\"/>";
        s += L"<line class=\"grid\" x1=\"" + Number(left) + L"\" y1=\"" + Number(top + size - p) + L"\" x2=\"" +
             Number(left + size) + L"\" y2=\"" + Number(top + size - p) + L"\"/>\n";
        s += L"<text x=\"" + Number(left + p) + L"\" y=\"" + Number(top + size + 14) + L"\" text-anchor=\"middle\">" +
             TimeLabel(d) + L"</text>";
        s += L"<text x=\"" + Number(left - 4) + L"\" y=\"" + Number(top + size - p + 3) + L"\" text-anchor=\"end\">" +
             TimeLabel(d) + L"</text>\n";
    }
    s += L"<line class=\"axis\" x1=\"" + Number(left) + L"\" y1=\"" + Number(top + size) + L"\" x2=\"" +
         Number(left + size) + L"\" y2=\"" + Number(top + size) + L"\"/>";
    s += L"<line class=\"axis\" x1=\"" + Number(left) + L"\" y1=\"" + Number(top) + L"\" x2=\"" + Number(left) +
         L"\" y2=\"" + Number(top + size) + L"\"/>\n";
    s += L"<line class=\"diag\" id=\"diagonal\" x1=\"" + Number(left) + L"\" y1=\"" + Number(top + size) + L"\" x2=\"" +
         Number(left + size) + L"\" y2=\"" + Number(top) + L"\"/>\n";
    s += L"<text x=\"" + Number(left + size / 2) + L"\" y=\"" + Number(top + size + 30) +
         L"\" text-anchor=\"middle\">engine A</text>";
    s += L"<text x=\"12\" y=\"" + Number(top + size / 2) + L"\" text-anchor=\"middle\" transform=\"rotate(-90 12 " +
         Number(top + size / 2) + L")\">engine B</text>\n";
    // The points come last and so lie on top of the grid and the diagonal. With 3 decades, a case
    // of 10 ms for A and 100 ms for B lands at x 176 and y 132, above the diagonal, which is the
    // side where B is slower. The title inside the circle shows as a tooltip.
    for (size_t i : timed) {
        const PairResult& p = pairs[i];
        s += L"<circle class=\"p-" + std::wstring(WordsFor(p.outcome).key) + L"\" cx=\"" +
             Number(left + pos(p.a.elapsedMilliseconds)) + L"\" cy=\"" +
             Number(top + size - pos(p.b.elapsedMilliseconds)) + L"\" r=\"3\"><title>" + HtmlEscape(cases[i].name) +
             L": A " + Seconds(p.a.elapsedMilliseconds) + L", B " + Seconds(p.b.elapsedMilliseconds) +
             L"</title></circle>\n";
    }
    s += L"</svg>\n";
    return s;
}

std::wstring PairFirst(const PairResult& p) {
    // A message of the pair itself goes before whatever the outcome would say.
    if (!p.message.empty()) return FirstLine(p.message);
    switch (p.outcome) {
        case PairOutcome::Differ: return FirstDifference(p.differences, p.differenceTotal, L"A", L"B");
        case PairOutcome::CodeDiffers:
            return L"result code A " + std::to_wstring(p.a.resultCode) + L", B " + std::to_wstring(p.b.resultCode);
        case PairOutcome::OnlyAFailed: return L"A: " + FirstLine(p.a.message);
        case PairOutcome::OnlyBFailed: return L"B: " + FirstLine(p.b.message);
        case PairOutcome::BothFailed: return L"A: " + FirstLine(p.a.message) + L"; B: " + FirstLine(p.b.message);
        default: return L"";
    }
}

// What a pair's details hold: empty for the same answers. `outputB`: B's output file.
std::wstring PairDetail(const Case& c, const std::wstring& outputB, const PairResult& p, const HtmlOptions& options,
                        DocumentBudget& budget) {
    // No details, no button: pairs with the same output have only their row.
    if (p.outcome == PairOutcome::Same) return L"";
    std::wstring detail = MessageBlock(L"", p.message);
    if (p.outcome == PairOutcome::CodeDiffers)
        detail += L"<p>Result code: A " + std::to_wstring(p.a.resultCode) + L", B " + std::to_wstring(p.b.resultCode) +
                  L"</p>\n";
    // Each engine that failed is named in the details, with "failed" standing in when it left no
    // message, as MessageBlock would otherwise drop the block.
    if (EngineFailed(p.a)) detail += MessageBlock(L"A: ", p.a.message.empty() ? L"failed" : p.a.message);
    if (EngineFailed(p.b)) detail += MessageBlock(L"B: ", p.b.message.empty() ? L"failed" : p.b.message);
    if (!p.differences.empty()) {
        // Only outputs of this run: a file that an earlier run left is not this run's answer.
        const bool show = budget.Take(p.outcome == PairOutcome::Differ && !outputB.empty() && p.a.output && p.b.output,
                                      options.maxDocuments);
        detail +=
            DifferencesBlock(p.differences, p.differenceTotal, show, L"A:", c.output, L"B:", outputB, options, true);
    }
    return detail;
}

// Writes the cells in the order of the headings in HtmlAgainstReport; a column added to one has to
// be added to the other, and to the column widths there.
std::wstring PairRow(size_t i, const Case& c, const PairResult& p, bool details) {
    const bool error = p.outcome == PairOutcome::OnlyAFailed || p.outcome == PairOutcome::OnlyBFailed ||
                       p.outcome == PairOutcome::BothFailed || p.outcome == PairOutcome::NotRun;
    // Two finished answers that do not agree are shown as failures, while pairs in which an engine
    // failed or did not run are shown as errors.
    const wchar_t* kind = p.outcome == PairOutcome::Same ? L"k-ok" : error ? L"k-err" : L"k-fail";
    // Has three states: yes, no, and a dash when A did not finish or when there is no answer to
    // whether its output matched.
    const std::optional<bool> matched = p.a.finished ? AMatchedExpected(p) : std::nullopt;
    const wchar_t* expected = !matched ? L"\u2013" : *matched ? L"yes" : L"no";
    return L"<tr class=\"case " + std::wstring(kind) + L"\" data-o=\"" + WordsFor(p.outcome).key + L"\"" +
           (i >= kListLimit ? L" hidden" : L"") + L"><td class=\"tag\">" + PairTag(p.outcome) +
           L"</td><td class=\"name\">" + HtmlEscape(c.name) + L"</td><td class=\"t\">" +
           (Timed(p.a) ? Seconds(p.a.elapsedMilliseconds) : L"\u2013") + L"</td><td class=\"t\">" +
           (Timed(p.b) ? Seconds(p.b.elapsedMilliseconds) : L"\u2013") + L"</td><td class=\"r\">" + Ratio(p.a, p.b) +
           L"</td><td class=\"x\">" + expected + L"</td><td class=\"first\">" + HtmlEscape(PairFirst(p)) +
           L"</td><td>" + (details ? DetailButton(i) : L"") + L"</td></tr>\n";
}

}  // namespace

// Pairs are matched to the cases by index, and so are B's cases, from which only the output path
// is used. Cases without a pair get no row but count among those that are not the same.
std::wstring HtmlAgainstReport(const std::vector<Case>& cases, const std::vector<PairResult>& pairs, const RunFacts& a,
                               const RunFacts& b, const std::vector<Case>& casesB, const HtmlOptions& options) {
    std::vector<FilterItem> items;
    for (const PairWords& w : kPairs) items.push_back({w.key, PairTag(w.outcome), w.words, 0});
    std::uint64_t totalA = 0, totalB = 0;
    for (const PairResult& p : pairs) {
        for (FilterItem& i : items)
            if (i.key == WordsFor(p.outcome).key) ++i.count;
        // Only pairs where both engines have a time are added up, so that the two totals cover the
        // same cases and their ratio is a fair one. A case that only one engine ran would
        // otherwise weigh on one side.
        if (Timed(p.a) && Timed(p.b)) {
            totalA += p.a.elapsedMilliseconds;
            totalB += p.b.elapsedMilliseconds;
        }
    }
    const size_t same = items[0].count;
    const std::wstring verdict = std::to_wstring(same) + L" same, " + std::to_wstring(cases.size() - same) + L" not";
    std::wstring h = PageStart(L"RekenBatch " + a.identity + L" A against B: " + verdict);
    h += L"<h1>RekenBatch " + HtmlEscape(a.identity) + L": engine A against engine B</h1>\n";
    h += L"<p class=\"verdict " + std::wstring(same == cases.size() ? L"ok" : L"bad") + L"\" id=\"verdict\">" +
         verdict + L"</p>\n";
    // The facts of each engine are given apart, but machine, bitness, separator, start and run
    // time are taken from A's run alone.
    h += L"<div class=\"summary\">\n<table class=\"facts\" id=\"facts\">\n" + EngineFacts(a, L"A: ") +
         EngineFacts(b, L"B: ") + RunFactRows(a);
    h += L"<tr><th>Engine time, both ran</th><td>A " + Seconds(totalA) + L", B " + Seconds(totalB) +
         (totalA > 0 ? L" (B/A " + Ratio(totalA, totalB) + L")" : std::wstring()) + L"</td></tr>\n</table>\n" +
         CountsTable(items) + Chart(cases, pairs) + L"</div>\n";
    h += FilterBar(items, cases.size());

    std::wstring templates;
    DocumentBudget budget;
    h += L"<table id=\"cases\">\n<colgroup><col style=\"width:6.5em\"><col style=\"width:22%\"><col "
         L"style=\"width:6em\"><col style=\"width:6em\"><col style=\"width:4.5em\"><col style=\"width:5.5em\"><col>"
         L"<col style=\"width:5.5em\"></colgroup>\n<thead><tr><th>Pair</th><th>Case</th><th>A time</th><th>B "
         L"time</th><th>B/A</th>"
         L"<th>A vs expected</th><th>First difference or message</th><th></th></tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < cases.size() && i < pairs.size(); ++i) {
        // Without a matching case for B the path is empty, and PairDetail then lists the
        // differences without the documents.
        const std::wstring outputB = i < casesB.size() ? casesB[i].output : std::wstring();
        const std::wstring detail = PairDetail(cases[i], outputB, pairs[i], options, budget);
        h += PairRow(i, cases[i], pairs[i], !detail.empty());
        if (!detail.empty()) templates += Template(i, detail);
    }
    h += TableEnd(budget, L"outputs", L"pairs", options, templates);
    // Has the same fields that the script needs as the page of one engine, with "same" as the good
    // outcome, so one script serves both pages. The facts stand under engineA and engineB instead
    // of engine.
    const std::wstring json = L"{\"kind\":\"against\",\"cases\":" + std::to_wstring(cases.size()) + L",\"same\":" +
                              std::to_wstring(same) + L",\"good\":[\"same\"],\"listLimit\":" +
                              std::to_wstring(kListLimit) + L",\"counts\":" + JsonCounts(items) + L",\"engineA\":" +
                              JsonFacts(a) + L",\"engineB\":" + JsonFacts(b) + L"}";
    return h + PageEnd(json);
}

}  // namespace batch
