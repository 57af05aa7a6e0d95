#pragma once
// Fonts of the window and its controls, and the measuring that auto-sizing and
// scaling need. Heights are in points at the screen's pixels per inch, so at
// 96 pixels per inch 8 points is 11 pixels and 10 points is 13 pixels.
#include <windows.h>

#include <string>

#include "platform/base/Handles.h"

namespace platform {

struct FontSpec {
    const wchar_t* face = L"MS Sans Serif";
    int points = 8;
    bool bold = false;
};

// The character heights of our fonts: the window font (8 pt) and the text
// fonts of labels and static texts (10 pt), buttons 8 pt bold.
inline constexpr FontSpec kWindowFont{L"MS Sans Serif", 8, false};
inline constexpr FontSpec kTextFont{L"MS Sans Serif", 10, false};
inline constexpr FontSpec kButtonFont{L"MS Sans Serif", 8, true};

// The screen's vertical pixels per inch.
int ScreenPixelsPerInch();

// LOGFONT height (negative: character height) for `points` on the screen.
int FontHeightForPoints(int points);

// Creates the font (default character set, regular or bold); throws
// EOSError when the system refuses.
UniqueFont CreateFontFor(const FontSpec& wanted);

// Text height of a font (tmHeight), as the auto-sizing and the scaling use it.
int TextHeight(HFONT font);

// Extent of a single-line text in the font.
SIZE TextExtent(HFONT font, const std::wstring& text);

}  // namespace platform
