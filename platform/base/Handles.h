#pragma once
// Owning handle types and scoped GDI helpers. An owning type closes its
// handle exactly once, moves, and never copies.
#include <windows.h>

#include <utility>

namespace platform {

// Owning handle: Traits gives the handle type and how to close it.
template <class Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Type h) noexcept : h_(h) {}
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Type{})) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) Reset(std::exchange(o.h_, Type{}));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    Type Get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != Type{}; }
    Type Release() noexcept { return std::exchange(h_, Type{}); }
    void Reset(Type h = Type{}) noexcept {
        if (Type old = std::exchange(h_, h)) Traits::Close(old);
    }

private:
    Type h_{};
};

// A kernel object's handle (event, process, job...).
struct KernelHandleTraits {
    using Type = HANDLE;
    static void Close(HANDLE h) noexcept { CloseHandle(h); }
};
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;

template <class T>
struct GdiObjectTraits {
    using Type = T;
    static void Close(T h) noexcept { DeleteObject(h); }
};
struct WindowTraits {
    using Type = HWND;
    static void Close(HWND h) noexcept {
        if (IsWindow(h)) DestroyWindow(h);
    }
};
struct HookTraits {
    using Type = HHOOK;
    static void Close(HHOOK h) noexcept { UnhookWindowsHookEx(h); }
};

using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniqueWindow = UniqueHandle<WindowTraits>;
using UniqueHook = UniqueHandle<HookTraits>;

// The screen's device context for measuring, released on scope exit.
class ScreenDC {
public:
    ScreenDC() noexcept : dc_(GetDC(nullptr)) {}
    ~ScreenDC() { ReleaseDC(nullptr, dc_); }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC Get() const noexcept { return dc_; }

private:
    HDC dc_;
};

// Selects a GDI object into a DC for the scope; borrows both.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(dc_, old_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace platform
