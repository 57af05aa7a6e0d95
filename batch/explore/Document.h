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

// The written size of the documents held at once, derived inputs or a
// shrink's candidates: a tree takes several times its text in memory, and a
// large stored input may not be held a thousand times.
constexpr size_t kDocumentsInFlight = 8u << 20;

// How many documents of `size` to hold at once: at least one, at most `most`.
inline size_t DocumentsAtOnce(size_t size, size_t most) {
    const size_t fit = kDocumentsInFlight / (size ? size : 1);
    return fit < 1 ? 1 : (fit < most ? fit : most);
}

}  // namespace batch
