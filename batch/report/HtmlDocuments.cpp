/*
 * Turns differences and the XML files they come from into HTML. DocumentsBlock gathers the
 * differing paths into a set and hands it to one pane per side; the pane reads the file, and the
 * writer walks its tree, building each node's path as it descends and marking the lines whose path
 * is in the set. Marking therefore works only while the paths built here are spelled exactly as in
 * the differences. A file that is absent, too large or not XML yields a note or its plain text in
 * the pane, and the other side is still shown.
 */
#include "batch/report/HtmlDocuments.h"

#include <windows.h>

#include <algorithm>
#include <set>

#include "batch/report/HtmlPage.h"
#include "batch/report/ReportText.h"
#include "platform/base/TextFile.h"
#include "platform/base/Exception.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlTree.h"

namespace batch::html {

// Two layers of escaping, so that the browser shows the markup and not the character: a "<" in a
// text becomes "&lt;" for XML and then "&amp;lt;" for HTML, and the reader sees "&lt;".
std::wstring XmlForm(const std::wstring& s, bool attribute) {
    std::wstring out;
    out.reserve(s.size());
    for (wchar_t c : s) {
        const wchar_t* markup = XmlMarkup(c, attribute);
        out += markup ? std::wstring(markup) : std::wstring(1, c);
    }
    return HtmlEscape(out);
}

namespace {

// Writes a document's tree pretty-printed, a line per element (an element
// with one text keeps it on its line), and marks every line that holds a
// node whose path (as the comparer writes it) is among `marked`.
class DocumentWriter {
public:
    // The set is held by reference and has to outlive the writer.
    DocumentWriter(const std::set<std::wstring>& marked, size_t maxLines) : marked_(marked), maxLines_(maxLines) {}

    // Appends the element and everything below it, depth first. `path` is the element's own full
    // path, and the paths of its attributes and children are made by adding to it. For <r
    // a="1">5</r> the single line is checked against /r, /r/@a and /r/text().
    void Element(const platform::XmlElement& e, const std::wstring& path, size_t depth) {
        if (cut_) return;
        std::vector<std::wstring> paths;
        Mark(path, paths);
        std::wstring open = L"&lt;" + HtmlEscape(e.name);
        for (const platform::XmlAttribute& a : e.attributes) {
            open += L" " + HtmlEscape(a.name) + L"=&quot;" + XmlForm(a.value, true) + L"&quot;";
            Mark(path + L"/@" + a.name, paths);
        }
        // The position in this list decides each child's step below, so the list has to be
        // selected in the same way as where the paths of the differences are made.
        const std::vector<const platform::XmlContent*> content = Significant(e);
        if (content.empty()) {
            Line(depth, open + L"/&gt;", paths);
            return;
        }
        // Only the start of the line collects paths; the closing tag of an element with several
        // lines is never marked.
        const std::wstring close = L"&lt;/" + HtmlEscape(e.name) + L"&gt;";
        if (content.size() == 1 && !content[0]->element) {
            Mark(path + L"/text()", paths);
            Line(depth, open + L"&gt;" + XmlForm(TrimmedText(content[0]->text), false) + close, paths);
            return;
        }
        Line(depth, open + L"&gt;", paths);
        const SiblingSteps step(content);
        // The loop stops at the cut, and the calls still open return without adding a line, so a
        // cut document ends without its closing tags.
        for (size_t i = 0; i < content.size() && !cut_; ++i) {
            if (content[i]->element) {
                Element(*content[i]->element, path + step[i], depth + 1);
            } else {
                std::vector<std::wstring> textPaths;
                Mark(path + step[i], textPaths);
                Line(depth + 1, XmlForm(TrimmedText(content[i]->text), false), textPaths);
            }
        }
        Line(depth, close, {});
    }

    const std::wstring& Html() const { return html_; }
    bool Cut() const { return cut_; }

private:
    void Mark(const std::wstring& path, std::vector<std::wstring>& paths) const {
        if (marked_.count(path)) paths.push_back(path);
    }

    void Line(size_t depth, const std::wstring& body, const std::vector<std::wstring>& paths) {
        // The cut is noted only when a line beyond the limit is asked for: with a limit of 3, a
        // document of exactly 3 lines is complete, and a fourth line sets the flag.
        if (lines_ >= maxLines_) {
            cut_ = true;
            return;
        }
        ++lines_;
        // Two spaces per level up to level 40, so deeper nesting stays at 80 spaces and cannot
        // make the lines grow without bound.
        const std::wstring indent(std::min<size_t>(depth, 40) * 2, L' ');
        if (paths.empty()) {
            html_ += indent + body + L"\n";
            return;
        }
        // One line can hold several differing nodes, such as two attributes of an element. Their
        // paths are joined with spaces, which works because a path holds none.
        std::wstring joined;
        for (const std::wstring& p : paths) joined += (joined.empty() ? L"" : L" ") + p;
        // `body` goes in as it is, so callers have to pass it already escaped.
        html_ += L"<mark class=\"d\"" + Attribute(L"data-p", joined) + Attribute(L"title", joined) + L">" + indent +
                 body + L"</mark>\n";
    }

    const std::set<std::wstring>& marked_;
    size_t maxLines_;
    size_t lines_ = 0;
    bool cut_ = false;
    std::wstring html_;
};

// One side: a heading with the file's path and the document, pretty-printed
// with its marks, or as text when it is not XML, or why it is not shown.
// The document scrolls on its own, so the keyboard can reach it, named by the heading.
std::wstring DocumentPane(const wchar_t* title, const std::wstring& path, const std::set<std::wstring>& marked,
                          const HtmlOptions& options, const std::wstring& id) {
    std::wstring out = L"<div class=\"doc\"><h4" + Attribute(L"id", id) + L">" + std::wstring(title) + L" <code>" +
                       HtmlEscape(path) + L"</code></h4>\n";
    const std::wstring scroll = L" tabindex=\"0\" role=\"region\"" + Attribute(L"aria-labelledby", id) + L">";
    // The size is checked from the file's attributes before anything is read, so a huge file costs
    // no memory.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return out + L"<p class=\"note\">No such file.</p></div>\n";
    }
    // The cast comes before the shift because the high part has only 32 bits, and shifting it by
    // 32 would be undefined. A high part of 1 and a low part of 0 give 4294967296 bytes.
    const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size > options.maxDocumentBytes) {
        return out + L"<p class=\"note\">Not shown: the file has " + std::to_wstring(size) +
               L" bytes, more than this report shows (" + std::to_wstring(options.maxDocumentBytes) + L").</p></div>\n";
    }
    DocumentWriter writer(marked, options.maxDocumentLines);
    std::wstring note;
    try {
        platform::XmlDocument document;
        // Has to be set before loading, as it governs how the parser treats white space.
        document.PreserveWhiteSpace();
        document.LoadFromFile(path);
        const platform::XmlElement root = platform::ReadElementTree(document);
        writer.Element(root, L"/" + root.name, 0);
        // The output is added only after the whole tree was written, so a failure on the way
        // leaves no half document in front of the plain text.
        out += L"<pre class=\"xml\"" + scroll + writer.Html() + L"</pre>\n";
        if (writer.Cut()) note = L"Cut after " + std::to_wstring(options.maxDocumentLines) + L" lines.";
    } catch (const platform::Exception& e) {
        // Not XML: its text as it stands, cut likewise.
        try {
            const std::wstring text = platform::ReadUtf8File(path);
            size_t end = 0, lines = 0;
            // Each round moves `end` past one line break, or to the end of the text for a last
            // line without one. With "a\nb\nc" and a limit of 2, `end` goes to 2 and then 4, and
            // the note about the cut follows because text remains.
            while (end < text.size() && lines < options.maxDocumentLines) {
                end = text.find(L'\n', end);
                end = end == std::wstring::npos ? text.size() : end + 1;
                ++lines;
            }
            out += L"<p class=\"note\">Not XML (" + HtmlEscape(platform::XmlFailureText(e)) + L"); its text:</p>\n";
            out += L"<pre class=\"text\"" + scroll + HtmlEscape(text.substr(0, end)) + L"</pre>\n";
            if (end < text.size()) note = L"Cut after " + std::to_wstring(options.maxDocumentLines) + L" lines.";
        } catch (const platform::Exception& read) {
            out += L"<p class=\"note\">" + HtmlEscape(read.Message()) + L"</p>\n";
        }
    }
    if (!note.empty()) out += L"<p class=\"note\">" + note + L"</p>\n";
    return out + L"</div>\n";
}

}  // namespace

// The list of differences, with a note when it is cut.
std::wstring DifferenceList(const std::vector<Difference>& differences, size_t total, bool twoEngines) {
    // `expected` and `actual` hold A's and B's values when two engines are compared; only the
    // labels change.
    std::wstring out = L"<ol class=\"paths\">\n";
    for (const Difference& d : differences) {
        out += L"<li><code class=\"p\">" + HtmlEscape(d.path) + L"</code>: " + (twoEngines ? L"A" : L"expected") +
               L" <q>" + HtmlEscape(d.expected) + L"</q>, " + (twoEngines ? L"B" : L"actual") + L" <q>" +
               HtmlEscape(d.actual) + L"</q>" +
               (d.note.empty() ? std::wstring() : L" <span class=\"off\">(" + HtmlEscape(d.note) + L")</span>") +
               L"</li>\n";
    }
    out += L"</ol>\n";
    const std::wstring cut = DifferencesCut(differences.size(), total);
    if (!cut.empty())
        out += L"<p class=\"note\">" + cut + L".</p>\n";
    else if (differences.size() >= 10)
        out += L"<p class=\"note\">Only the first ten differences are listed.</p>\n";
    return out;
}

// The two documents side by side, or (when not `documents`) a note why not.
std::wstring DocumentsBlock(const std::vector<Difference>& differences, bool documents, const std::wstring& id,
                            const wchar_t* leftTitle, const std::wstring& left, const wchar_t* rightTitle,
                            const std::wstring& right, const HtmlOptions& options) {
    if (!documents)
        return L"<p class=\"note\">The documents are shown for the first " + std::to_wstring(options.maxDocuments) +
               L" differing cases only.</p>\n";
    // The same set serves both sides. A path that exists in only one document marks a line there
    // and nothing in the other.
    std::set<std::wstring> marked;
    for (const Difference& d : differences) marked.insert(d.path);
    // The suffixes keep the two headings' ids apart, as each pane is labelled by its own.
    return L"<div class=\"sbs\">\n" + DocumentPane(leftTitle, left, marked, options, id + L"-a") +
           DocumentPane(rightTitle, right, marked, options, id + L"-b") + L"</div>\n";
}

std::wstring DocumentView(const wchar_t* title, const std::wstring& path, const std::wstring& id,
                          const HtmlOptions& options) {
    // An empty set marks nothing. The temporary lives until the call returns, which is long enough
    // for the writer's reference to it.
    return DocumentPane(title, path, {}, options, id);
}

}  // namespace batch::html
