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
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Traits::Empty())) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) Reset(std::exchange(o.h_, Traits::Empty()));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    Type Get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != Traits::Empty(); }
    Type Release() noexcept { return std::exchange(h_, Traits::Empty()); }
    void Reset(Type h = Traits::Empty()) noexcept {
        const Type old = std::exchange(h_, h);
        if (old != Traits::Empty()) Traits::Close(old);
    }

private:
    Type h_ = Traits::Empty();
};

// Handles whose empty value is null.
template <class T>
struct NullIsEmpty {
    using Type = T;
    static T Empty() noexcept { return T{}; }
};

// A kernel object's handle (event, process, job...).
struct KernelHandleTraits : NullIsEmpty<HANDLE> {
    static void Close(HANDLE h) noexcept { CloseHandle(h); }
};
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;

// A file's or a pipe's handle, as CreateFileW gives it: empty is INVALID_HANDLE_VALUE.
struct FileHandleTraits {
    using Type = HANDLE;
    static HANDLE Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { CloseHandle(h); }
};
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;

// A search of FindFirstFileW.
struct FindHandleTraits {
    using Type = HANDLE;
    static HANDLE Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { FindClose(h); }
};
using UniqueFind = UniqueHandle<FindHandleTraits>;

template <class T>
struct GdiObjectTraits : NullIsEmpty<T> {
    static void Close(T h) noexcept { DeleteObject(h); }
};
struct WindowTraits : NullIsEmpty<HWND> {
    static void Close(HWND h) noexcept {
        if (IsWindow(h)) DestroyWindow(h);
    }
};
struct HookTraits : NullIsEmpty<HHOOK> {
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
