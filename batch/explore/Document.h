#pragma once
// An input document as exploring takes it: its element tree (namespace
// declarations kept) and what comes before the root element, written out
// again in the stored file's encoding, so that a derived input keeps the
// stored one's declaration.
#include <string>
#include <vector>

#include "platform/xml/XmlTree.h"

namespace batch {

struct Document {
    std::string prolog;     // the stored file's bytes before the root element
    std::wstring encoding;  // "utf-8", "utf-16le", "utf-16be" or a declared single-byte one, lower case
    bool bom = false;       // the file starts with a byte-order mark (kept in `prolog`)
    platform::XmlElement root;
};

// Reads a stored input. Needs COM on the calling thread; throws
// platform::Exception for a file that cannot be read or is not XML.
Document ReadDocument(const std::wstring& path);

// A deep copy of a tree, and of a document.
platform::XmlElement Clone(const platform::XmlElement& e);
Document Clone(const Document& d);

// The document's bytes: the prolog as it was, then the tree, escaped as XML
// wants and in the document's encoding.
std::string DocumentBytes(const Document& d);

// The tree's size as written, for choosing the smallest of two inputs.
size_t DocumentSize(const platform::XmlElement& root);

}  // namespace batch
