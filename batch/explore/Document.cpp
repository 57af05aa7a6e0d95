/*
 * Reads an XML input into an element tree plus the raw bytes before its root, and writes the two
 * together again. ReadDocument settles the encoding from the byte-order mark, the first two bytes
 * or the declaration, and RootStart uses the character width found there to cut off the prolog.
 * DocumentBytes copies that prolog unchanged and has Write produce the tree, which it then encodes
 * to match. Since the prolog already holds any byte-order mark and declaration, nothing here adds
 * either. Whatever follows the root element is not kept.
 */
#include "batch/explore/Document.h"

#include <windows.h>

#include <map>
#include <string>

#include "platform/base/Exception.h"
#include "platform/base/LetterCase.h"
#include "platform/base/TextFile.h"
#include "platform/base/Utf8.h"
#include "platform/xml/XmlDocument.h"

namespace batch {
namespace {

using platform::XmlAttribute;
using platform::XmlContent;
using platform::XmlElement;

// The declared encoding of a byte-oriented file, lower case; "utf-8" for none.
std::wstring DeclaredEncoding(const std::string& bytes) {
    if (bytes.compare(0, 5, "<?xml") != 0) return L"utf-8";
    const size_t end = bytes.find("?>");
    // Without a closing "?>" the search is held to the first 200 bytes, so the word "encoding"
    // further down the document is not taken for the declaration's.
    const std::string declaration = bytes.substr(0, end == std::string::npos ? 200 : end);
    const size_t at = declaration.find("encoding");
    if (at == std::string::npos) return L"utf-8";
    const size_t quote = declaration.find_first_of("\"'", at);
    if (quote == std::string::npos) return L"utf-8";
    // The value ends at the same kind of quote that opened it: encoding='ISO-8859-1' gives
    // "iso-8859-1".
    const size_t close = declaration.find(declaration[quote], quote + 1);
    if (close == std::string::npos) return L"utf-8";
    std::wstring name;
    for (size_t i = quote + 1; i < close; ++i) name += platform::AsciiLower(static_cast<wchar_t>(declaration[i]));
    return name;
}

// Where the root element starts: the first '<' that opens an element, past
// the declaration, comments, processing instructions and the document type
// (which may hold a '<' of their own: `<!-- was <a/> -->`).
size_t RootStart(const std::string& bytes, size_t unit, bool bigEndian, size_t from) {
    // Reads one character of `unit` bytes. Past the end it gives 0, which matches no character
    // searched for, so the helpers below can look ahead without a check of their own.
    auto at = [&](size_t i) -> unsigned {
        if (i + unit > bytes.size()) return 0;
        if (unit == 1) return static_cast<unsigned char>(bytes[i]);
        const unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    auto starts = [&](size_t i, const char* text) {
        for (; *text; ++text, i += unit)
            if (at(i) != static_cast<unsigned char>(*text)) return false;
        return true;
    };
    // The position just past `close`, from i on.
    auto past = [&](size_t i, const char* close) {
        // Counted in bytes: "-->" is 3 in a byte-oriented file and 6 in UTF-16.
        const size_t n = std::char_traits<char>::length(close) * unit;
        for (; i + n <= bytes.size(); i += unit)
            if (starts(i, close)) return i + n;
        // An unclosed construct runs to the end of the file, which also ends the caller's loop.
        return bytes.size();
    };
    for (size_t i = from; i + 2 * unit <= bytes.size();) {
        if (at(i) != '<') {
            i += unit;
        } else if (starts(i, "<?")) {
            i = past(i, "?>");
        } else if (starts(i, "<!--")) {
            // The search starts after the four opening characters, so that the dashes of "<!--"
            // cannot also serve as those of "-->".
            i = past(i + 4 * unit, "-->");
        } else if (at(i + unit) == '!') {
            // The document type: its internal subset in brackets, quoted values.
            unsigned quote = 0;
            // Only a '>' outside quotes and brackets ends the document type. In `<!DOCTYPE r
            // [<!ENTITY a ">">]>` the first '>' is quoted, the second is at depth 1, and the
            // third, after ']' brought the depth back to 0, is the end.
            int depth = 0;
            for (i += 2 * unit; i < bytes.size(); i += unit) {
                const unsigned c = at(i);
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (depth > 0 && starts(i, "<!--")) {
                    // One unit back, because the loop's own step adds it again. Comments are
                    // skipped whole, as an apostrophe in one would otherwise open a quote.
                    i = past(i + 4 * unit, "-->") - unit;
                } else if (c == '[') {
                    ++depth;
                } else if (c == ']') {
                    --depth;
                } else if (c == '>' && depth <= 0) {
                    i += unit;
                    break;
                }
            }
        } else {
            return i;
        }
    }
    // No root was found: the whole file counts as prolog, and it is left to the XML parser to
    // refuse it.
    return bytes.size();
}

// A single-byte encoding's code page; 0 for one we do not know.
UINT CodePage(const std::wstring& encoding) {
    static const struct {
        const wchar_t* name;
        UINT page;
    } pages[] = {{L"iso-8859-1", 28591},  {L"latin1", 28591},      {L"iso-8859-15", 28605},
                 {L"windows-1252", 1252}, {L"cp1252", 1252},       {L"us-ascii", 20127},
                 {L"ascii", 20127},       {L"windows-1250", 1250}, {L"iso-8859-2", 28592}};
    for (const auto& p : pages)
        if (encoding == p.name) return p.page;
    // The families: windows-1250 to -1258 (cp125x), iso-8859-1 to -16 but -12.
    auto number = [&](const wchar_t* prefix) -> int {
        // Gives the digits after the prefix as a number, or -1 when the prefix does not match or
        // anything but one to four digits follows. The limit of four also keeps `v` from
        // overflowing.
        const size_t n = std::char_traits<wchar_t>::length(prefix);
        if (encoding.compare(0, n, prefix) != 0 || encoding.size() == n || encoding.size() > n + 4) return -1;
        int v = 0;
        for (size_t i = n; i < encoding.size(); ++i) {
            if (encoding[i] < L'0' || encoding[i] > L'9') return -1;
            v = v * 10 + (encoding[i] - L'0');
        }
        return v;
    };
    for (const wchar_t* prefix : {L"windows-", L"cp"}) {
        const int v = number(prefix);
        if (v >= 1250 && v <= 1258) return static_cast<UINT>(v);
    }
    const int iso = number(L"iso-8859-");
    // These code pages are numbered in step with the standard's parts: iso-8859-5 gives 28595.
    if (iso >= 1 && iso <= 16 && iso != 12) return static_cast<UINT>(28590 + iso);
    if (encoding == L"koi8-r") return 20866;
    if (encoding == L"koi8-u") return 21866;
    return 0;
}

bool Unicode(const std::wstring& encoding) {
    return encoding == L"utf-8" || encoding == L"utf8" || encoding == L"utf-16" || encoding == L"utf-16le" ||
           encoding == L"utf-16be";
}

// Text as XML wants it; outside Unicode, characters above ASCII as references.
void Escaped(std::wstring& out, const std::wstring& text, bool attribute, bool ascii) {
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            case L'"': out += attribute ? L"&quot;" : L"\""; break;
            // A parser turns a literal tab or line feed in an attribute's value into a space, so
            // there they are written as references; in element text they survive as they are.
            case L'\t': out += attribute ? L"&#9;" : L"\t"; break;
            case L'\n': out += attribute ? L"&#10;" : L"\n"; break;
            // A reference in text too, because a parser reads a literal CR as a line feed.
            case L'\r': out += L"&#13;"; break;
            default:
                if (ascii && c > 0x7F) {
                    // A pair of surrogates is one character, and one reference: a half has none.
                    unsigned code = c;
                    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                        text[i + 1] <= 0xDFFF)
                        code = 0x10000 + ((c - 0xD800u) << 10) + (text[++i] - 0xDC00u);
                    out += L"&#" + std::to_wstring(code) + L";";
                } else {
                    out += c;
                }
        }
    }
}

// The namespaces in force around an element: the default one under "".
using Scope = std::map<std::wstring, std::wstring>;

std::wstring PrefixOf(const std::wstring& name) {
    const size_t colon = name.find(L':');
    return colon == std::wstring::npos ? std::wstring() : name.substr(0, colon);
}

// A name outside the namespace its prefix is bound to in `scope` gets a
// declaration of its own: Wine's MSXML leaves some declarations out of the
// tree (a default one always), and the names still know their namespace.
void Declare(std::wstring& out, Scope& scope, const std::wstring& prefix, const std::wstring& uri, bool ascii) {
    // Both prefixes are reserved by XML and are bound without a declaration.
    if (prefix == L"xml" || prefix == L"xmlns") return;
    const auto bound = scope.find(prefix);
    // A prefix not in scope needs nothing when the name has no namespace. An unprefixed name
    // without a namespace under a default one does get xmlns="", which takes it out of that
    // default.
    if (bound != scope.end() ? bound->second == uri : uri.empty()) return;
    scope[prefix] = uri;
    out += prefix.empty() ? L" xmlns=\"" : L" xmlns:" + prefix + L"=\"";
    Escaped(out, uri, true, ascii);
    out += L"\"";
}

// `scope` is passed by value, so what an element declares reaches its descendants but not its
// siblings, just as in XML.
void Write(std::wstring& out, const XmlElement& e, bool ascii, Scope scope) {
    out += L"<" + e.name;
    for (const XmlAttribute& a : e.attributes) {
        // Declarations present in the tree enter the scope before any Declare call; otherwise the
        // same xmlns would be written twice on one element, which is not well-formed.
        if (a.name == L"xmlns") scope[std::wstring()] = a.value;
        if (a.name.compare(0, 6, L"xmlns:") == 0) scope[a.name.substr(6)] = a.value;
        out += L" " + a.name + L"=\"";
        Escaped(out, a.value, true, ascii);
        out += L"\"";
    }
    Declare(out, scope, PrefixOf(e.name), e.namespaceUri, ascii);
    for (const XmlAttribute& a : e.attributes) {
        // An attribute without a prefix is in no namespace, whatever the default one is, so it
        // needs no declaration.
        const std::wstring prefix = PrefixOf(a.name);
        if (!prefix.empty()) Declare(out, scope, prefix, a.namespaceUri, ascii);
    }
    // An element without content is written in the short form, so `<a></a>` comes out as `<a/>`.
    if (e.content.empty()) {
        out += L"/>";
        return;
    }
    out += L">";
    for (const XmlContent& c : e.content) {
        if (c.element)
            Write(out, *c.element, ascii, scope);
        else
            Escaped(out, c.text, false, ascii);
    }
    out += L"</" + e.name + L">";
}

}  // namespace

Document ReadDocument(const std::wstring& path) {
    Document d;
    // The file is read twice: here as bytes for the prolog and the encoding, and below by the XML
    // parser for the tree.
    const std::string bytes = platform::ReadFileBytes(path);
    size_t unit = 1, from = 0;
    bool bigEndian = false;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        d.encoding = L"utf-16le";
        unit = 2;
        from = 2;
        d.bom = true;
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
        d.encoding = L"utf-16be";
        unit = 2;
        from = 2;
        bigEndian = true;
        d.bom = true;
    } else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        d.encoding = L"utf-8";
        from = 3;
        d.bom = true;
    } else if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0') {
        d.encoding = L"utf-16le";  // without a byte-order mark: told by its first character
        unit = 2;
    } else if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '<') {
        d.encoding = L"utf-16be";
        unit = 2;
        bigEndian = true;
    } else {
        d.encoding = DeclaredEncoding(bytes);
        if (d.encoding == L"utf-16") d.encoding = L"utf-8";  // declared so, but not written so: MSXML takes it as bytes
    }
    // Counted from the first byte rather than from `from`, so that the byte-order mark stays in
    // the prolog.
    d.prolog = bytes.substr(0, RootStart(bytes, unit, bigEndian, from));
    platform::XmlDocument document;
    // Set before loading, as the parser decides while reading whether text of white space alone is
    // kept.
    document.PreserveWhiteSpace();
    document.LoadFromFile(path);
    d.root = platform::ReadElementTree(document, true);
    return d;
}

// Each child element is built anew, so changing the copy leaves the source alone. Fields are
// copied one by one: one added to XmlElement or XmlContent must be added here too.
XmlElement Clone(const XmlElement& e) {
    XmlElement c;
    c.namespaceUri = e.namespaceUri;
    c.localName = e.localName;
    c.name = e.name;
    c.attributes = e.attributes;
    c.content.reserve(e.content.size());
    for (const XmlContent& x : e.content) {
        XmlContent y;
        if (x.element) y.element = std::make_unique<XmlElement>(Clone(*x.element));
        y.text = x.text;
        c.content.push_back(std::move(y));
    }
    return c;
}

// Copied field by field, as the tree has to go through its own Clone; a new field of Document must
// be added here.
Document Clone(const Document& d) {
    Document c;
    c.prolog = d.prolog;
    c.encoding = d.encoding;
    c.bom = d.bom;
    c.root = Clone(d.root);
    return c;
}

std::string DocumentBytes(const Document& d) {
    const bool unicode = Unicode(d.encoding);
    const UINT page = unicode ? 0 : CodePage(d.encoding);
    std::wstring body;
    // Outside Unicode, characters above ASCII in text and attribute values become references, so
    // only names can still hold any when the bytes are made below.
    Write(body, d.root, !unicode, Scope());
    std::string out = d.prolog;
    if (d.encoding == L"utf-16le" || d.encoding == L"utf-16be") {
        // A Windows wchar_t is one UTF-16 unit, so surrogate pairs go out as their two halves and
        // only the byte order has to be chosen.
        for (wchar_t c : body) {
            const char hi = static_cast<char>((c >> 8) & 0xFF), lo = static_cast<char>(c & 0xFF);
            out += d.encoding == L"utf-16le" ? std::string{lo, hi} : std::string{hi, lo};
        }
        return out;
    }
    if (unicode || page == 0) return out + platform::ToUtf8(body);  // ASCII but for names: alike in most
    // The first call only measures. The length is passed explicitly, so no terminating null is
    // counted or written.
    const int n =
        WideCharToMultiByte(page, 0, body.data(), static_cast<int>(body.size()), nullptr, 0, nullptr, nullptr);
    // A code page the system cannot convert to falls back to UTF-8, as an unknown encoding does
    // above.
    if (n <= 0) return out + platform::ToUtf8(body);
    std::string encoded(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(page, 0, body.data(), static_cast<int>(body.size()), &encoded[0], n, nullptr, nullptr);
    return out + encoded;
}

// Counts UTF-16 units rather than bytes, without the prolog and with characters above ASCII as
// themselves, so sizes compare alike whatever the document's encoding.
size_t DocumentSize(const XmlElement& root) {
    std::wstring body;
    Write(body, root, false, Scope());
    return body.size();
}

}  // namespace batch
