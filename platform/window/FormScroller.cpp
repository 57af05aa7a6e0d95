/*
 * Keeps two scroll bars and the scrolled content in step. Update sets range and page from the
 * content and client sizes, and HandleScroll turns a bar request into a position; both move
 * through ScrollTo, the one place that changes offset_.
 */
#include "platform/window/FormScroller.h"

#include <algorithm>

namespace platform {

void FormScroller::Update(HWND hwnd, SIZE content) {
    if (updating_) return;  // a bar that appears re-sizes the client area: the loop below sees it
    updating_ = true;
    // One bar takes space from the client area and can make the other necessary, so both are set
    // again until the client size holds still. The limit of four passes ends the loop even if it
    // never does.
    for (int pass = 0; pass < 4; ++pass) {
        RECT before{};
        GetClientRect(hwnd, &before);
        SetBar(hwnd, SB_HORZ, content.cx, before.right);
        SetBar(hwnd, SB_VERT, content.cy, before.bottom);
        RECT after{};
        GetClientRect(hwnd, &after);
        if (EqualRect(&before, &after)) break;
    }
    updating_ = false;
}

void FormScroller::SetBar(HWND hwnd, int bar, int content, int page) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    // nMax is inclusive: content 500 pixels wide runs from 0 to 499. The system hides the bar once
    // the page covers that whole range.
    si.nMax = std::max(content - 1, 0);
    si.nPage = static_cast<UINT>(std::max(page, 0));
    SetScrollInfo(hwnd, bar, &si, TRUE);
    // The bar clamps its position to the new range; follow it.
    const int allowed = std::max(0, content - std::max(page, 0));
    const int current = bar == SB_HORZ ? offset_.x : offset_.y;
    if (current > allowed) ScrollTo(hwnd, bar, allowed);
}

void FormScroller::HandleScroll(HWND hwnd, int bar, WORD request) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(hwnd, bar, &si)) return;
    const int page = static_cast<int>(si.nPage);
    // The last position shows the content's end at the page's end: with nMax 499 and a page of 300
    // it is 499 - 299 = 200.
    const int last = std::max(si.nMin, si.nMax - std::max(page - 1, 0));
    int position = si.nPos;
    switch (request) {
        case SB_LINEUP: position -= kLineStep; break;
        case SB_LINEDOWN: position += kLineStep; break;
        case SB_PAGEUP: position -= page; break;
        case SB_PAGEDOWN: position += page; break;
        case SB_THUMBTRACK:
        // nTrackPos has 32 bits, while the position carried in the message has only 16.
        case SB_THUMBPOSITION: position = si.nTrackPos; break;
        case SB_TOP: position = si.nMin; break;
        case SB_BOTTOM: position = last; break;
        // Requests such as SB_ENDSCROLL move nothing.
        default: return;
    }
    ScrollTo(hwnd, bar, std::clamp(position, si.nMin, last));
}

void FormScroller::ScrollTo(HWND hwnd, int bar, int position) {
    LONG& offset = bar == SB_HORZ ? offset_.x : offset_.y;
    // Content moves against the position: going from 0 to 8 gives -8, a shift left or up.
    const int delta = offset - position;
    if (delta == 0) return;
    offset = position;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    si.nPos = position;
    SetScrollInfo(hwnd, bar, &si, TRUE);
    // SW_SCROLLCHILDREN moves the child windows along with the pixels; the uncovered strip is
    // invalidated and erased, so the form paints its windowless controls there.
    ScrollWindowEx(hwnd, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

}  // namespace platform
