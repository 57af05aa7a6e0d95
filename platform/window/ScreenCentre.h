#pragma once
// Centres the next dialog box that the calling thread activates on the
// screen, through a thread-local computer-based-training hook that removes
// itself once it has done so (or when the scope ends).
#include "platform/base/Handles.h"

namespace platform {

class CentreNextBoxOnScreen {
public:
    CentreNextBoxOnScreen();
    ~CentreNextBoxOnScreen();
    CentreNextBoxOnScreen(const CentreNextBoxOnScreen&) = delete;
    CentreNextBoxOnScreen& operator=(const CentreNextBoxOnScreen&) = delete;
};

// Moves a top-level window so that it is centred on the screen.
void CentreOnScreen(HWND hwnd);

}  // namespace platform
