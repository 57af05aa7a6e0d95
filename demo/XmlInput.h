#pragma once
// Reading an XML text with the system's MSXML.
#include <windows.h>
#include <msxml2.h>

#include <string>

#include "platform/com/ComPtr.h"

namespace demo {

// Parses text (a whole XML document) into a new MSXML document: version 6.0,
// else 3.0; no external entities, no validation. what names the text in the
// error message ("Invoer", "Historie 1").
platform::ComPtr<IXMLDOMDocument> ParseXml(const std::wstring& text, const std::wstring& what);

}  // namespace demo
