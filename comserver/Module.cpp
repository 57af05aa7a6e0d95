/*
 * Keeps a count of what holds the module in use, and finds the module's own handle and path. Each
 * LockModule needs one matching UnlockModule. The unlock that brings the count back to zero calls
 * the hook, if one is set, on its own thread.
 */
#include "comserver/Module.h"

#include <atomic>

namespace comserver {
namespace {

std::atomic<long> g_locks{0};
std::atomic<LastReleaseHook> g_hook{nullptr};

}  // namespace

HMODULE ModuleHandle() noexcept {
    HMODULE module = nullptr;
    // An address inside this module identifies it, so a DLL gets its own handle and not the host
    // EXE's. The reference count stays unchanged, so nobody has to free the handle.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleHandle), &module);
    return module;
}

std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(ModuleHandle(), &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        // On truncation the returned length equals the buffer size, 260 at first, so only a
        // smaller value means a complete path. The next try has 520.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // truncated: a long path
    }
}

void LockModule() noexcept { ++g_locks; }

void UnlockModule() noexcept {
    if (--g_locks == 0) {
        // Loaded once, so that the test and the call use the same pointer.
        if (const LastReleaseHook hook = g_hook.load()) hook();
    }
}

bool ModuleInUse() noexcept { return g_locks.load() != 0; }

void SetLastReleaseHook(LastReleaseHook hook) noexcept { g_hook = hook; }

}  // namespace comserver
