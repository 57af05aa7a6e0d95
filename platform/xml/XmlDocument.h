#pragma once
// An XML document over the system's MSXML DOM. Every failure raises a
// platform::Exception with MSXML's reason; a parse error also gives its line
// and position.
#include <msxml2.h>

#include <string>

#include "platform/base/Exception.h"
#include "platform/com/ComPtr.h"

namespace platform {

// A text that is not well-formed XML. Message() is MSXML's reason with the
// line and position, as the programs show it; the parse error's own facts
// are kept beside it.
class EXmlParseError : public EXmlError {
public:
    EXmlParseError(std::wstring message, std::wstring reason, long errorCode, long line, long column,
                   long filePosition);
    long ErrorCode() const noexcept { return errorCode_; }
    long Line() const noexcept { return line_; }
    long Column() const noexcept { return column_; }
    long FilePosition() const noexcept { return filePosition_; }
    // Message(), unless the parser gives no reason of use (Wine's MSXML says
    // "error" at line 0): then its error code and whatever it tells of the
    // spot, "XML parse error 0xC00CE502 at line 3, column 7".
    std::wstring Located() const;

private:
    std::wstring reason_;
    long errorCode_, line_, column_, filePosition_;
};

// The text of a failure to read XML for a report: Located() for a parse
// error, Message() for any other.
std::wstring XmlFailureText(const Exception& e);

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
