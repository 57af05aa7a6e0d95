/*
 * Ties a Win32 window to a C++ object through a window property. CreateHandle passes the object to
 * CreateWindowExW, and WindowProc stores the link when WM_NCCREATE arrives, so hwnd_ is set before
 * CreateWindowExW returns. From then on WindowProc finds the object with FromHandle and calls its
 * HandleMessage, until DestroyHandle or WM_NCDESTROY removes the link.
 */
#include "platform/window/Window.h"

#include <exception>

#include "platform/window/DefaultErrorDisplay.h"
#include "platform/base/Exception.h"

namespace platform {
namespace {

const wchar_t* const kObjectProperty = L"platform.Window";

}  // namespace

Window::~Window() { DestroyHandle(); }

Window* Window::FromHandle(HWND hwnd) noexcept {
    return hwnd ? static_cast<Window*>(GetPropW(hwnd, kObjectProperty)) : nullptr;
}

void Window::CreateHandle(const WindowClassArgs& cls, const WindowCreateArgs& args) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // A class already registered under this name is reused as it is: the style, background and
    // icon of a later call have no effect.
    if (!GetClassInfoExW(instance, cls.className, &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof wc;
        wc.style = cls.style;
        wc.lpfnWndProc = &Window::WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = cls.background;
        wc.hIcon = cls.icon;
        wc.lpszClassName = cls.className;
        if (!RegisterClassExW(&wc)) {
            const DWORD error = GetLastError();
            throw OSError(L"Cannot register window class " + std::wstring(cls.className), L"RegisterClassExW", error);
        }
    }
    const HWND hwnd = CreateWindowExW(args.exStyle, cls.className, args.caption.c_str(), args.style, args.x, args.y,
                                      args.width, args.height, args.parentOrOwner, nullptr, instance, this);
    if (!hwnd) {
        const DWORD error = GetLastError();
        throw OSError(L"Cannot create window " + std::wstring(cls.className), L"CreateWindowExW", error);
    }
}

void Window::DestroyHandle() noexcept {
    const HWND hwnd = hwnd_;
    if (!hwnd) return;
    // The link goes before DestroyWindow, which sends its messages synchronously; the local copy
    // keeps the handle once hwnd_ is cleared.
    RemovePropW(hwnd, kObjectProperty);
    hwnd_ = nullptr;
    DestroyWindow(hwnd);
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultHandler(message, wParam, lParam);
}

LRESULT Window::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* self = FromHandle(hwnd);
    if (message == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetPropW(hwnd, kObjectProperty, self);
    }
    // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, and others after the
    // link is removed.
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    try {
        result = self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        // The result stays 0 here, so an exception during WM_NCCREATE also makes the window's
        // creation fail.
        HandleUncaughtException();
    }
    // Covers a window destroyed by other means than DestroyHandle, for example along with its
    // parent; DestroyHandle then finds hwnd_ null and does nothing.
    if (message == WM_NCDESTROY) {
        RemovePropW(hwnd, kObjectProperty);
        self->hwnd_ = nullptr;
    }
    return result;
}

void HandleUncaughtException() noexcept {
    try {
        // Rethrows the exception being handled to learn its type, so this may only be called from
        // within a catch block.
        throw;
    } catch (const std::exception& e) {
        ShowDefaultError(ExceptionText(e));
    } catch (...) {
        ShowDefaultError(L"Unknown exception");
    }
}

}  // namespace platform
