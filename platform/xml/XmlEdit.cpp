#include "platform/xml/XmlEdit.h"

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

namespace platform {
namespace {

// The element child at `place` among the elements of `node`; null when there are fewer.
ComPtr<IXMLDOMNode> ElementChild(IXMLDOMNode* node, size_t place) {
    ComPtr<IXMLDOMNode> child;
    OleCheck(node->get_firstChild(child.Put()));
    size_t n = 0;
    for (ComPtr<IXMLDOMNode> next; child; child = std::move(next)) {
        OleCheck(child->get_nextSibling(next.Put()));
        DOMNodeType type = NODE_INVALID;
        OleCheck(child->get_nodeType(&type));
        if (type == NODE_ELEMENT && n++ == place) return child;
    }
    return ComPtr<IXMLDOMNode>();
}

}  // namespace

void SetValueAt(XmlDocument& document, const std::vector<size_t>& places, const std::wstring& attribute,
                const std::wstring& value) {
    ComPtr<IXMLDOMElement> root = document.DocumentElement();
    if (!root) throw EXmlError(L"The document has no root element");
    // An element is a node: no need to ask for the interface.
    ComPtr<IXMLDOMNode> node = ComPtr<IXMLDOMNode>::Attach(root.Detach());
    for (size_t place : places) {
        node = ElementChild(node.Get(), place);
        if (!node) throw EXmlError(L"The document has no element at the place asked for");
    }
    if (attribute.empty()) {
        OleCheck(node->put_text(Bstr(value).Get()));
        return;
    }
    // The attribute the element has, by its name as written: setAttribute of a
    // prefixed name adds a second attribute of that name beside it (Wine's
    // MSXML), which makes the document no XML.
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    OleCheck(node->get_attributes(attributes.Put()));
    ComPtr<IXMLDOMNode> existing;
    if (attributes && attributes->getNamedItem(Bstr(attribute).Get(), existing.Put()) == S_OK && existing) {
        Variant text;
        VARIANT* given = text.Put();
        V_BSTR(given) = Bstr(value).Detach();
        V_VT(given) = VT_BSTR;
        OleCheck(existing->put_nodeValue(*text.Get()));
        return;
    }
    ComPtr<IXMLDOMElement> element;
    OleCheck(node->QueryInterface(IID_IXMLDOMElement, element.PutVoid()));
    Variant v;
    VARIANT* slot = v.Put();
    V_BSTR(slot) = Bstr(value).Detach();
    V_VT(slot) = VT_BSTR;
    OleCheck(element->setAttribute(Bstr(attribute).Get(), *v.Get()));
}

}  // namespace platform
