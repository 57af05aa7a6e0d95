#pragma once
// The scroll bars of a form: when the client area is smaller than the form's
// content (the rectangle from the client origin to the far corner of its
// controls) a bar appears and scrolls the content; when it fits, the bar goes
// and the content returns to the origin. Controls never move on a resize.
#include <windows.h>

namespace platform {

class FormScroller {
public:
    // Lines scrolled by an arrow of the bar, in pixels.
    static constexpr int kLineStep = 8;

    // Shows, hides and sizes both bars for `content`; scrolls back what the
    // new range no longer allows.
    void Update(HWND hwnd, SIZE content);
    // WM_HSCROLL (bar SB_HORZ) or WM_VSCROLL (SB_VERT).
    void HandleScroll(HWND hwnd, int bar, WORD request);
    // How far the content is scrolled (0,0 at the origin).
    POINT Offset() const noexcept { return offset_; }

private:
    void SetBar(HWND hwnd, int bar, int content, int page);
    void ScrollTo(HWND hwnd, int bar, int position);

    POINT offset_{0, 0};
    bool updating_ = false;
};

}  // namespace platform
