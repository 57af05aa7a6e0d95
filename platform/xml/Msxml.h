#pragma once
// Creation of the system's MSXML DOM document, set up so that a document can
// never make us resolve an external entity, fetch a DTD or reach the network.
#include <msxml2.h>

#include "platform/com/ComPtr.h"

namespace platform {

// MSXML 6 where it is installed, else MSXML 3. Synchronous loading, no
// validation, no external resources, DTDs and XSLT scripting prohibited where
// the version supports the setting. Throws EOleSysError when neither version
// can be created.
ComPtr<IXMLDOMDocument2> CreateDomDocument();

}  // namespace platform
