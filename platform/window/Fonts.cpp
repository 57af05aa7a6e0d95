/*
 * Turns point sizes into pixel heights, creates fonts from them and measures text, each time on a
 * short-lived screen DC.
 */
#include "platform/window/Fonts.h"

#include "platform/base/Exception.h"

namespace platform {

int ScreenPixelsPerInch() {
    ScreenDC dc;
    const int ppi = GetDeviceCaps(dc.Get(), LOGPIXELSY);
    // A failed query gives 0, which would make every font height 0; 96 keeps the sizes usable.
    return ppi > 0 ? ppi : 96;
}

// At 120 pixels per inch, 10 points give 10 * 120 / 72 = 16.67, which MulDiv rounds to 17, so the
// result is -17.
int FontHeightForPoints(int points) { return -MulDiv(points, ScreenPixelsPerInch(), 72); }

UniqueFont CreateFontFor(const FontSpec& wanted) {
    LOGFONTW lf{};
    lf.lfHeight = FontHeightForPoints(wanted.points);
    lf.lfWeight = wanted.bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    // Cuts a longer face name to 31 characters and always ends it with a null.
    lstrcpynW(lf.lfFaceName, wanted.face, LF_FACESIZE);
    UniqueFont font(CreateFontIndirectW(&lf));
    if (!font) {
        // Read first, because building the strings below may call the system and replace the error
        // code.
        const DWORD error = GetLastError();
        throw OSError(L"Cannot create font " + std::wstring(wanted.face), L"CreateFontIndirectW", error);
    }
    return font;
}

int TextHeight(HFONT font) {
    ScreenDC dc;
    // Declared after dc, so it is destroyed before it.
    SelectedObject selected(dc.Get(), font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.Get(), &tm);
    return tm.tmHeight;
}

SIZE TextExtent(HFONT font, const std::wstring& text) {
    ScreenDC dc;
    SelectedObject selected(dc.Get(), font);
    SIZE size{};
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

}  // namespace platform
