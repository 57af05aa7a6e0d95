#pragma once
// Rewrites the decimal marks of an XML text to the user's decimal separator
// before the text goes to the engine.
#include <string>

namespace harness {

// With separator S: when S is '.', every ',' becomes '.'; otherwise every '.'
// becomes S. Then, when S is ',', every `<?xml version="1,0"` (exactly these
// 19 characters) gets its version back as "1.0". Works on the UTF-16 text in
// place, in one pass; occurrences never overlap and are never searched again.
void NormaliseInPlace(std::wstring& text, wchar_t separator);

}  // namespace harness
