#pragma once
// Small edits of a loaded document, by the places that ReadElementTree gives.
#include <string>
#include <vector>

#include "platform/xml/XmlDocument.h"

namespace platform {

// Sets an attribute of, or (attribute empty) the whole text of, the element
// reached from the root by `places` (at each level, its place among its
// parent's elements, 0 first). Throws EXmlError when there is no such element.
void SetValueAt(XmlDocument& document, const std::vector<size_t>& places, const std::wstring& attribute,
                const std::wstring& value);

}  // namespace platform
