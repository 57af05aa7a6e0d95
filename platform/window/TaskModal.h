#pragma once
// Makes a box modal to the whole program: for its lifetime every visible,
// enabled top-level window of the calling thread is disabled; afterwards they
// are enabled again and the window that was active is activated again.
#include <windows.h>

#include <vector>

namespace platform {

class TaskModalScope {
public:
    TaskModalScope();
    ~TaskModalScope();
    TaskModalScope(const TaskModalScope&) = delete;
    TaskModalScope& operator=(const TaskModalScope&) = delete;

    // The window that was active when the scope began (a box's natural owner).
    HWND ActiveWindow() const noexcept { return active_; }

private:
    HWND active_;
    HWND focus_;
    std::vector<HWND> disabled_;
};

}  // namespace platform
