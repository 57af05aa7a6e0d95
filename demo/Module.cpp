/*
 * Keeps a use count for the module and finds its handle and path. Each ModuleAddRef needs one
 * matching ModuleRelease, since ModuleInUse only tests the count for zero. ModulePath throws
 * DemoError on failure, so its callers must be ready to catch.
 */
#include "demo/Module.h"

#include <atomic>

#include "demo/DemoError.h"

namespace demo {
namespace {

std::atomic<long> g_users{0};

}  // namespace

HMODULE ModuleHandle() noexcept {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleHandle), &module);
    return module;
}

std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(ModuleHandle(), &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) throw DemoError(HRESULT_FROM_WIN32(GetLastError()), L"Kan het pad van de rekenmodule niet bepalen.");
        // A length equal to the buffer size means the path was cut off, so 260 of 260 leads to
        // another try with 520.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // truncated: a long path
    }
}

void ModuleAddRef() noexcept { ++g_users; }
void ModuleRelease() noexcept { --g_users; }
bool ModuleInUse() noexcept { return g_users.load() != 0; }

}  // namespace demo
