#pragma once
// Ctrl+C, Ctrl+Break and closing the console set the run's cancel event for
// as long as this lives: the workers are ended and the run reports what it
// has.
#include <windows.h>

#include "platform/base/Handles.h"

namespace batch {

class CancelOnConsoleControl {
public:
    // Throws platform::EOSError when the event or the handler cannot be set up.
    CancelOnConsoleControl();
    ~CancelOnConsoleControl();
    CancelOnConsoleControl(const CancelOnConsoleControl&) = delete;
    CancelOnConsoleControl& operator=(const CancelOnConsoleControl&) = delete;
    HANDLE Event() const { return event_.Get(); }

private:
    platform::UniqueKernelHandle event_;
};

}  // namespace batch
