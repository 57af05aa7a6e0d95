/*
 * Measures a label's text to set its bounds and later draws that text on the form's DC. Both steps
 * use the same font and kTextFlags, so the measured rectangle fits what is drawn.
 */
#include "platform/window/Label.h"

#include "platform/window/Colors.h"
#include "platform/window/Form.h"
#include "platform/base/Handles.h"

namespace platform {
namespace {

constexpr UINT kTextFlags = DT_LEFT | DT_TOP | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX;

}  // namespace

// A virtual call from the base constructor would not reach this class's override, so the first
// sizing is done here.
TLabel::TLabel(TForm& parent, const ControlArgs& args) : TControl(parent, args) { AdjustBounds(); }

HFONT TLabel::Font() const noexcept { return Parent().TextFont(); }

void TLabel::AdjustBounds() {
    const std::wstring text = Caption().empty() ? std::wstring(L" ") : Caption();
    ScreenDC dc;
    SelectedObject font(dc.Get(), Font());
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT draws nothing; it only extends r to the text's width and height.
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &r, kTextFlags | DT_CALCRECT);
    const RECT& b = ContentBounds();
    // The top left corner stays and the right and bottom edges follow the text.
    SetContentBounds(RECT{b.left, b.top, b.left + r.right, b.top + r.bottom});
}

void TLabel::Paint(HDC dc) const {
    RECT r = BoundsRect();
    UniqueBrush brush(CreateSolidBrush(clMoneyGreen));
    FillRect(dc, &r, brush.Get());
    SelectedObject font(dc, Font());
    // The background is already filled, so the text is drawn without a box of its own.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, Caption().c_str(), static_cast<int>(Caption().size()), &r, kTextFlags);
    // The DC goes on to the form's next control, so colour and mode are put back.
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

}  // namespace platform
