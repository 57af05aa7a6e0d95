/*
 * Writes and removes the registry entries through which COM finds the engine's classes and type
 * library. Registration links CLSID and ProgID in both directions for each class, then registers
 * the library once. Removal deletes both key trees per class and then the library entry.
 */
#include "Registration.h"

#include <oleauto.h>

#include "Module.h"
#include "rekentest.h"

namespace rekentest {
namespace {

std::wstring GuidText(const GUID& guid) {
    wchar_t text[40] = {};
    // The braced text form takes 38 characters plus the terminator, so 40 is enough.
    StringFromGUID2(guid, text, 40);
    return text;
}

// Creates the key if needed, or opens the existing one, and overwrites the value. A null name sets
// the key's default value.
HRESULT SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                              nullptr, &handle, nullptr);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    rc = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    // The size is in bytes and counts the terminator: "1.0" is stored as 8 bytes.
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

// The result is dropped, so a key that is already gone doesn't stop the rest of the removal.
void DeleteTree(const std::wstring& key) { RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str()); }

}  // namespace

HRESULT RegisterClasses(const ClassEntry* classes, size_t count, const std::wstring& modulePath, bool localServer) {
    const std::wstring libid = GuidText(LIBID_RekenTestLib);
    for (size_t i = 0; i < count; ++i) {
        const ClassEntry& c = classes[i];
        const std::wstring clsid = GuidText(*c.clsid);
        const std::wstring key = L"CLSID\\" + clsid;
        HRESULT hr = SetValue(key, nullptr, c.description);
        // LocalServer32 holds a command line, so the path is quoted in case it contains spaces.
        // InprocServer32 below takes a plain path.
        if (SUCCEEDED(hr) && localServer) hr = SetValue(key + L"\\LocalServer32", nullptr, L"\"" + modulePath + L"\"");
        if (SUCCEEDED(hr) && !localServer) hr = SetValue(key + L"\\InprocServer32", nullptr, modulePath);
        if (SUCCEEDED(hr) && !localServer) hr = SetValue(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
        if (SUCCEEDED(hr)) hr = SetValue(key + L"\\ProgID", nullptr, c.progId);
        if (SUCCEEDED(hr)) hr = SetValue(key + L"\\TypeLib", nullptr, libid);
        if (SUCCEEDED(hr)) hr = SetValue(key + L"\\Version", nullptr, L"1.0");
        if (SUCCEEDED(hr)) hr = SetValue(c.progId, nullptr, c.description);
        if (SUCCEEDED(hr)) hr = SetValue(std::wstring(c.progId) + L"\\CLSID", nullptr, clsid);
        // Each write runs only if the previous ones succeeded, so hr holds the first failure. Keys
        // written before it stay in place.
        if (FAILED(hr)) return hr;
    }
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadOwnTypeLib(&lib);
    if (FAILED(hr)) return hr;
    // The library is loaded from the running module, while the path recorded for it is the
    // caller's modulePath.
    hr = RegisterTypeLib(lib, const_cast<LPOLESTR>(modulePath.c_str()), nullptr);
    lib->Release();
    return hr;
}

HRESULT UnregisterClasses(const ClassEntry* classes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        DeleteTree(L"CLSID\\" + GuidText(*classes[i].clsid));
        DeleteTree(classes[i].progId);
    }
    // The library is registered per platform, so the kind follows this build's pointer size: 8
    // bytes selects the 64-bit entry.
    SYSKIND kind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
    UnRegisterTypeLib(LIBID_RekenTestLib, 1, 0, LOCALE_NEUTRAL, kind);
    return S_OK;
}

}  // namespace rekentest
