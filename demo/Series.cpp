/*
 * Turns an XML text into a Series with a running count, total, minimum and maximum. ReadSeries has
 * ParseXml build the document, checks the root element, then walks its child nodes once, passing
 * the text of each value element through ParseNumber and on to Add. Unusable content ends the
 * reading with an exception, so the caller gets no partly filled series.
 */
#include "demo/Series.h"

#include <windows.h>
#include <msxml2.h>

#include <algorithm>
#include <cmath>

#include "demo/DemoError.h"
#include "demo/Numbers.h"
#include "demo/XmlInput.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

namespace demo {
namespace {

const wchar_t kInvalidXml[] = L"Kan het XML-document niet lezen.";

std::wstring NodeName(IXMLDOMNode* node) {
    platform::Bstr name;
    Check(node->get_nodeName(name.Put()), kInvalidXml);
    return name.Text();
}

std::wstring NameAttribute(IXMLDOMElement* root) {
    platform::Bstr attribute(std::wstring(L"naam"));
    platform::Variant value;
    Check(root->getAttribute(attribute.Get(), value.Put()), kInvalidXml);
    // An absent attribute is not a failure: MSXML then hands back a VT_NULL variant, so the type
    // decides here.
    if (value.Type() != VT_BSTR || V_BSTR(value.Get()) == nullptr) return std::wstring();
    return std::wstring(V_BSTR(value.Get()), SysStringLen(V_BSTR(value.Get())));
}

void Add(Series& series, double value, const std::wstring& what) {
    // The first value sets both bounds; compared with the initial 0 instead, the values 5 and 10
    // would give a minimum of 0.
    series.minimum = series.count == 0 ? value : std::min(series.minimum, value);
    series.maximum = series.count == 0 ? value : std::max(series.maximum, value);
    series.total += value;
    ++series.count;
    // Two finite values can still add up to infinity, for instance two numbers of 308 nines.
    if (!std::isfinite(series.total)) throw DemoError(E_INVALIDARG, what + L": het totaal is te groot.");
}

}  // namespace

Series ReadSeries(const std::wstring& text, wchar_t separator, const std::wstring& what) {
    platform::ComPtr<IXMLDOMDocument> document = ParseXml(text, what);
    platform::ComPtr<IXMLDOMElement> root;
    // A document without a root answers S_FALSE, which FAILED lets through, so the pointer is
    // tested as well.
    if (FAILED(document->get_documentElement(root.Put())) || !root)
        throw DemoError(E_INVALIDARG, what + L" heeft geen hoofdelement.");
    const std::wstring rootName = NodeName(root.Get());
    if (rootName != L"reeks")
        throw DemoError(E_INVALIDARG, what + L": het hoofdelement moet <reeks> zijn, niet <" + rootName + L">.");

    Series series;
    series.name = NameAttribute(root.Get());
    platform::ComPtr<IXMLDOMNodeList> children;
    Check(root->get_childNodes(children.Put()), kInvalidXml);
    long length = 0;
    Check(children->get_length(&length), kInvalidXml);
    for (long i = 0; i < length; ++i) {
        platform::ComPtr<IXMLDOMNode> child;
        Check(children->get_item(i, child.Put()), kInvalidXml);
        DOMNodeType type = NODE_INVALID;
        Check(child->get_nodeType(&type), kInvalidXml);
        if (type != NODE_ELEMENT) continue;  // blanks, comments
        const std::wstring name = NodeName(child.Get());
        if (name != L"waarde")
            throw DemoError(E_INVALIDARG,
                            what + L": onbekend element <" + name + L"> in <reeks>; alleen <waarde> is toegestaan.");
        platform::Bstr content;
        Check(child->get_text(content.Put()), kInvalidXml);
        const std::optional<double> value = ParseNumber(content.Text(), separator);
        if (!value) {
            // count covers the values accepted so far, so count + 1 is the position of the bad
            // one: after one good value the message says nummer 2.
            throw DemoError(E_INVALIDARG, what + L": <waarde> nummer " + std::to_wstring(series.count + 1) +
                                              L" is geen getal: '" + content.Text() + L"' (decimaalteken '" +
                                              std::wstring(1, separator) + L"').");
        }
        Add(series, *value, what);
    }
    return series;
}

}  // namespace demo
