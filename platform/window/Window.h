#pragma once
// The one window base class: a Win32 window linked to its C++ object. The
// HWND is linked at WM_NCCREATE and unlinked at WM_NCDESTROY; a single static
// window procedure forwards every message to HandleMessage. No exception ever
// crosses the window procedure: the platform's exceptions are shown in the
// application's default error display, anything else in the same box with a
// generic text.
//
// Destruction: the destructor destroys the window when it is still there, so
// a derived class need not. The object is unlinked before the window is
// destroyed, so the messages of the destruction (WM_DESTROY and the like) go
// to the system's default handling and never reach a HandleMessage of an
// object that is being torn down. A derived class whose members the window's
// messages use while those members die (child windows it owns, for one)
// calls DestroyHandle() first in its own destructor.
#include <windows.h>

#include <string>

namespace platform {

struct WindowClassArgs {
    const wchar_t* className = nullptr;
    UINT style = 0;
    HBRUSH background = nullptr;  // system colour brush or null
    HICON icon = nullptr;
};

struct WindowCreateArgs {
    DWORD exStyle = 0;
    DWORD style = 0;
    std::wstring caption;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    HWND parentOrOwner = nullptr;
};

class Window {
public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND Handle() const noexcept { return hwnd_; }
    // The object linked to a window of ours, or null.
    static Window* FromHandle(HWND hwnd) noexcept;

protected:
    Window() = default;
    // Registers the class (once per process) and creates the window.
    // Throws EOSError when registration or creation fails.
    void CreateHandle(const WindowClassArgs& cls, const WindowCreateArgs& args);
    // Unlinks the object, then destroys the window (and its child windows)
    // if it is still there. Handle() is null afterwards.
    void DestroyHandle() noexcept;

    // Every message of the window; the default passes it to DefWindowProcW.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;  // owned: destroyed by DestroyHandle or the destructor
};

// Shows an exception that reached a window procedure or a handler's edge in
// the application's default error display. Used by Window and the form.
void HandleUncaughtException() noexcept;

}  // namespace platform
