/*
 * Links console control events to a cancel event: the constructor creates the event, publishes it
 * in g_cancel and registers the handler that sets it; the destructor unregisters the handler, then
 * clears the pointer.
 */
#include "batch/run/Cancel.h"

#include <atomic>

#include "platform/base/Exception.h"

namespace batch {
namespace {

// The handler runs on a thread of its own, with nothing but this to go by.
std::atomic<HANDLE> g_cancel{nullptr};

BOOL WINAPI OnConsoleControl(DWORD type) {
    const HANDLE cancel = g_cancel.load();
    if (cancel && (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT)) {
        SetEvent(cancel);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

CancelOnConsoleControl::CancelOnConsoleControl() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!event_) throw platform::OSError(L"Cannot watch for Ctrl+C", L"CreateEventW", GetLastError());
    // Published before registration, as the handler may run as soon as it is registered.
    g_cancel = event_.Get();
    if (!SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
        // Saved before a later call can change it.
        const DWORD error = GetLastError();
        g_cancel = nullptr;
        throw platform::OSError(L"Cannot watch for Ctrl+C", L"SetConsoleCtrlHandler", error);
    }
}

CancelOnConsoleControl::~CancelOnConsoleControl() {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    g_cancel = nullptr;
}

}  // namespace batch
