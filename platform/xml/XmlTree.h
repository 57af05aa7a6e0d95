#pragma once
// A read-only copy of a parsed document's element tree, for comparing two
// documents: elements with their namespace, attributes without the namespace
// declarations, and texts. Comments and processing instructions are left out;
// adjacent text and CDATA sections form one text.
#include <memory>
#include <string>
#include <vector>

#include "platform/xml/XmlDocument.h"

namespace platform {

struct XmlAttribute {
    std::wstring namespaceUri;
    std::wstring localName;
    std::wstring name;  // as written, with its prefix
    std::wstring value;
};

struct XmlElement;

// An element, or (element empty) a text.
struct XmlContent {
    std::unique_ptr<XmlElement> element;
    std::wstring text;
};

struct XmlElement {
    std::wstring namespaceUri;
    std::wstring localName;
    std::wstring name;  // as written, with its prefix
    std::vector<XmlAttribute> attributes;
    std::vector<XmlContent> content;  // in document order
};

// The tree under the document's root element; with `declarations`, the
// namespace declarations stay among the attributes (to write the tree out
// again). Throws EXmlError for a document without one.
XmlElement ReadElementTree(const XmlDocument& document, bool declarations = false);

}  // namespace platform
