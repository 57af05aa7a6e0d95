#include "platform/xml/XmlTree.h"

#include "platform/com/Bstr.h"
#include "platform/base/Exception.h"
#include "platform/com/Variant.h"

namespace platform {
namespace {

std::wstring NodeName(IXMLDOMNode* node) {
    Bstr s;
    OleCheck(node->get_nodeName(s.Put()));
    return s.Text();
}

// get_* of a string property that may give S_FALSE with no string.
template <class Getter>
std::wstring Optional(Getter get) {
    Bstr s;
    OleCheck(get(s.Put()));
    return s.Text();
}

// A text's or an attribute's value as it stands: the text property would
// trim and normalise it.
std::wstring DataOf(IXMLDOMNode* node) {
    Variant value;
    OleCheck(node->get_nodeValue(value.Get()));
    if (V_VT(value.Get()) != VT_BSTR || V_BSTR(value.Get()) == nullptr) return std::wstring();
    return std::wstring(V_BSTR(value.Get()), SysStringLen(V_BSTR(value.Get())));
}

// The name without its prefix. (Wine's MSXML fails baseName on some nodes.)
std::wstring LocalPart(const std::wstring& name) {
    const size_t colon = name.find(L':');
    return colon == std::wstring::npos ? name : name.substr(colon + 1);
}

bool IsNamespaceDeclaration(const std::wstring& name) { return name == L"xmlns" || name.compare(0, 6, L"xmlns:") == 0; }

void ReadAttributes(IXMLDOMNode* node, XmlElement& element, bool declarations) {
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    OleCheck(node->get_attributes(attributes.Put()));
    long count = 0;
    if (attributes) OleCheck(attributes->get_length(&count));
    for (long i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> attribute;
        // Wine's MSXML cannot hand out a default namespace declaration
        // (E_OUTOFMEMORY); declarations are left out anyway.
        const HRESULT item = attributes->get_item(i, attribute.Put());
        if (item == E_OUTOFMEMORY) continue;
        OleCheck(item);
        XmlAttribute a;
        a.name = NodeName(attribute.Get());
        if (!declarations && IsNamespaceDeclaration(a.name)) continue;
        IXMLDOMNode* at = attribute.Get();
        a.namespaceUri = Optional([at](BSTR* s) { return at->get_namespaceURI(s); });
        a.localName = LocalPart(a.name);
        a.value = DataOf(at);
        element.attributes.push_back(std::move(a));
    }
}

void ReadElement(IXMLDOMNode* node, XmlElement& element, bool declarations);

// The children of `node` into `element`'s content. Texts that only comments
// and processing instructions separate are one text, and so is a text that
// an entity supplies with those around it.
void ReadContent(IXMLDOMNode* node, XmlElement& element, bool& lastWasText, bool& unreadEntity, bool declarations) {
    // Walked from sibling to sibling: Wine's MSXML finds a list's item by
    // walking from the first child, which makes indexing quadratic.
    ComPtr<IXMLDOMNode> child;
    OleCheck(node->get_firstChild(child.Put()));
    for (ComPtr<IXMLDOMNode> next; child; child = std::move(next)) {
        OleCheck(child->get_nextSibling(next.Put()));
        DOMNodeType type = NODE_INVALID;
        OleCheck(child->get_nodeType(&type));
        switch (type) {
            case NODE_ELEMENT: {
                XmlContent c;
                c.element = std::make_unique<XmlElement>();
                ReadElement(child.Get(), *c.element, declarations);
                element.content.push_back(std::move(c));
                lastWasText = false;
                break;
            }
            case NODE_TEXT:
            case NODE_CDATA_SECTION: {
                const std::wstring text = DataOf(child.Get());
                if (lastWasText) {
                    element.content.back().text += text;
                } else {
                    XmlContent c;
                    c.text = text;
                    element.content.push_back(std::move(c));
                }
                lastWasText = true;
                break;
            }
            case NODE_ENTITY_REFERENCE: {
                // Wine's MSXML lists an entity's replacement but hands out none of it.
                ComPtr<IXMLDOMNode> first;
                OleCheck(child->get_firstChild(first.Put()));
                if (first)
                    ReadContent(child.Get(), element, lastWasText, unreadEntity, declarations);
                else
                    unreadEntity = true;
                break;
            }
            default:  // comments and processing instructions
                break;
        }
    }
}

void ReadElement(IXMLDOMNode* node, XmlElement& element, bool declarations) {
    element.name = NodeName(node);
    element.namespaceUri = Optional([node](BSTR* s) { return node->get_namespaceURI(s); });
    element.localName = LocalPart(element.name);
    ReadAttributes(node, element, declarations);
    bool lastWasText = false, unreadEntity = false;
    ReadContent(node, element, lastWasText, unreadEntity, declarations);
    // Text only: the element's own text has the entities' text in place.
    bool onlyText = true;
    for (const XmlContent& c : element.content) onlyText = onlyText && !c.element;
    if (unreadEntity && onlyText) {
        Bstr all;
        OleCheck(node->get_text(all.Put()));
        element.content.clear();
        element.content.emplace_back();
        element.content.back().text = all.Text();
    }
}

}  // namespace

XmlElement ReadElementTree(const XmlDocument& document, bool declarations) {
    ComPtr<IXMLDOMElement> root = document.DocumentElement();
    if (!root) throw EXmlError(L"The document has no root element");
    XmlElement tree;
    ReadElement(root.Get(), tree, declarations);  // an element is a node
    return tree;
}

}  // namespace platform
