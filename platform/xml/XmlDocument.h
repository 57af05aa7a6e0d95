#pragma once
// An XML document over the system's MSXML DOM. Every failure raises a
// platform::Exception with MSXML's reason; a parse error also gives its line
// and position.
#include <msxml2.h>

#include <string>

#include "platform/com/ComPtr.h"

namespace platform {

class XmlDocument {
public:
    // Creates an empty document (see CreateDomDocument).
    XmlDocument();

    // Keeps white space in texts as it stands (set before loading).
    void PreserveWhiteSpace();

    // Loads the file at `path`, which is opened by its UTF-16 name as a local
    // file, never taken as a URL.
    void LoadFromFile(const std::wstring& path);

    // Parses a UTF-16 text. A leading byte-order mark is dropped, and so is an
    // encoding attribute of the XML declaration (with the blank before it)
    // that starts within the first 50 characters and names anything but
    // UTF-16, UCS-2 or UNICODE: the text is UTF-16 whatever it declares.
    void LoadFromText(const std::wstring& text);

    // The document serialised as UTF-16 text.
    std::wstring Text() const;

    // Writes the document to `path`, replacing an earlier file only once the
    // new one is complete.
    void SaveToFile(const std::wstring& path);

    // The root element, for reading the tree; null for an empty document.
    ComPtr<IXMLDOMElement> DocumentElement() const;

private:
    void CheckLoaded(HRESULT hr, VARIANT_BOOL ok) const;

    ComPtr<IXMLDOMDocument2> doc_;
};

}  // namespace platform
