#include "batch/run/EngineIdentity.h"

#include <windows.h>

namespace batch {
namespace {

// The registry view of a process of `bits`.
REGSAM ViewOf(unsigned bits) { return bits == 32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

// A value's text (one to expand comes expanded); empty when there is none.
std::wstring ReadDefault(HKEY root, const std::wstring& key, REGSAM view) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return std::wstring();
    wchar_t value[2048];
    DWORD size = sizeof value;
    const LSTATUS read = RegGetValueW(opened, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, value, &size);
    RegCloseKey(opened);
    return read == ERROR_SUCCESS ? std::wstring(value) : std::wstring();
}

// A classes key's default text value as a process of `bits` sees it: the
// user's classes over the machine's, as HKEY_CLASSES_ROOT merges them, each
// in that bitness's view. Wine does not take a view for HKEY_CLASSES_ROOT
// itself, so the two are read where they live.
std::wstring ClassesValue(const std::wstring& key, unsigned bits) {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const std::wstring value = ReadDefault(root, L"Software\\Classes\\" + key, ViewOf(bits));
        if (!value.empty()) return value;
    }
    return std::wstring();
}

// A ProgID's key: shared by both views on Windows, yet kept per view by an
// installer that writes the view's own copy; that copy first.
std::wstring ProgIdValue(const std::wstring& key, unsigned bits) {
    const std::wstring own = ClassesValue(key, bits);
    return own.empty() ? ReadDefault(HKEY_CLASSES_ROOT, key, 0) : own;
}

// The program of a LocalServer32 command line: quoted, or up to the first blank.
std::wstring ProgramOf(const std::wstring& command) {
    if (!command.empty() && command[0] == L'"') return command.substr(1, command.find(L'"', 1) - 1);
    return command.substr(0, command.find(L' '));
}

// A 32-bit system has no 64-bit view: the flag that names it is ignored there.
bool HasView(unsigned bits) {
    if (bits == 32 || sizeof(void*) == 8) return true;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace

std::wstring RegisteredServer(const std::wstring& progId, unsigned bits) {
    if (!HasView(bits)) return std::wstring();
    std::wstring clsid = ProgIdValue(progId + L"\\CLSID", bits);
    // A version-independent ProgID names its current version.
    if (clsid.empty()) {
        const std::wstring current = ProgIdValue(progId + L"\\CurVer", bits);
        if (!current.empty()) clsid = ProgIdValue(current + L"\\CLSID", bits);
    }
    if (clsid.empty()) return std::wstring();
    // The class's servers are each view's own.
    const std::wstring inproc = ClassesValue(L"CLSID\\" + clsid + L"\\InprocServer32", bits);
    if (!inproc.empty()) return inproc;
    return ProgramOf(ClassesValue(L"CLSID\\" + clsid + L"\\LocalServer32", bits));
}

bool IsRegistered(const std::wstring& progId, unsigned bits) { return !RegisteredServer(progId, bits).empty(); }

}  // namespace batch
