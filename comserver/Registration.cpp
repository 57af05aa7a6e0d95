/*
 * Writes and removes the registry entries through which COM finds a server's classes.
 * RegisterClasses writes the keys class by class, each value through SetValue, and registers the
 * type library last. A failure ends the work at once, and keys already written stay.
 * UnregisterClasses goes the other way, type library first, and carries on when a removal fails.
 */
#include "comserver/Registration.h"

#include <oleauto.h>

#include "platform/com/ComPtr.h"

namespace comserver {
namespace {

HRESULT SetValue(const std::wstring& keyPath, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    // Opens the key when it exists and creates missing parents, so registering again overwrites
    // the old values.
    LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    // REG_SZ data is measured in bytes with the terminating null: "1.0" takes (3 + 1) * 2 = 8.
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return HRESULT_FROM_WIN32(status);
}

void DeleteTree(const std::wstring& keyPath) {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, keyPath.c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, keyPath.c_str());
}

HRESULT WriteClassKeys(const ClassEntry& c, const std::wstring& libid, const std::wstring& modulePath,
                       ServerKind kind) {
    const std::wstring clsid = GuidText(*c.clsid);
    const std::wstring key = L"CLSID\\" + clsid;
    HRESULT hr = SetValue(key, nullptr, c.description);
    // LocalServer32 holds a command line, so quotes keep a path with spaces in one piece;
    // InprocServer32 holds a bare file path.
    if (SUCCEEDED(hr) && kind == ServerKind::Local)
        hr = SetValue(key + L"\\LocalServer32", nullptr, L"\"" + modulePath + L"\"");
    if (SUCCEEDED(hr) && kind == ServerKind::InProcess) hr = SetValue(key + L"\\InprocServer32", nullptr, modulePath);
    if (SUCCEEDED(hr) && kind == ServerKind::InProcess)
        hr = SetValue(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    if (SUCCEEDED(hr)) hr = SetValue(key + L"\\ProgID", nullptr, c.progId);
    if (SUCCEEDED(hr)) hr = SetValue(key + L"\\TypeLib", nullptr, libid);
    if (SUCCEEDED(hr)) hr = SetValue(key + L"\\Version", nullptr, L"1.0");
    if (SUCCEEDED(hr)) hr = SetValue(c.progId, nullptr, c.description);
    // ProgID and CLSID keys point at each other, so a client can look up either from the other.
    if (SUCCEEDED(hr)) hr = SetValue(std::wstring(c.progId) + L"\\CLSID", nullptr, clsid);
    return hr;
}

}  // namespace

std::wstring GuidText(const GUID& guid) {
    // The text form has 38 characters with its braces, 39 with the null, so it fits.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

HRESULT RegisterClasses(const ClassEntry* classes, size_t count, const GUID& libid, const std::wstring& modulePath,
                        ServerKind kind) noexcept {
    if (modulePath.empty()) return E_UNEXPECTED;
    try {
        for (size_t i = 0; i < count; ++i) {
            const HRESULT hr = WriteClassKeys(classes[i], GuidText(libid), modulePath, kind);
            if (FAILED(hr)) return hr;
        }
    } catch (...) {
        return E_OUTOFMEMORY;  // the key texts
    }
    platform::ComPtr<ITypeLib> library;
    return LoadTypeLibEx(modulePath.c_str(), REGKIND_REGISTER, library.Put());
}

void UnregisterClasses(const ClassEntry* classes, size_t count, const GUID& libid) noexcept {
    // Pointers take 8 bytes in a 64-bit build and 4 in a 32-bit one, which picks the matching type
    // library registration.
    UnRegisterTypeLib(libid, 1, 0, LANG_NEUTRAL, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
    try {
        for (size_t i = 0; i < count; ++i) {
            DeleteTree(classes[i].progId);
            DeleteTree(L"CLSID\\" + GuidText(*classes[i].clsid));
        }
    } catch (...) {
        // Without memory for the key names nothing more can be removed.
    }
}

}  // namespace comserver
