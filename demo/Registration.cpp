// Self-registration (regsvr32): the class, its ProgID and the embedded type
// library, in the registry view of the DLL's own bitness.
#include <windows.h>
#include <olectl.h>
#include <oleauto.h>

#include <string>

#include "demo/DemoError.h"
#include "demo/EngineIdentity.h"
#include "demo/Module.h"
#include "demo/RegKey.h"
#include "platform/ComPtr.h"

namespace demo {
namespace {

std::wstring GuidText(const GUID& guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

void SetValue(const std::wstring& keyPath, const wchar_t* name, const std::wstring& value) {
    RegKey key;
    LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE, nullptr, key.Put(), nullptr);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    if (status != ERROR_SUCCESS)
        throw DemoError(HRESULT_FROM_WIN32(status), L"Kan de registersleutel " + keyPath + L" niet schrijven.");
}

void DeleteTree(const std::wstring& keyPath) {
    // A key that is already gone is what we want.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, keyPath.c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, keyPath.c_str());
}

void Unregister() {
    const EngineIdentity& engine = ThisEngine();
    UnRegisterTypeLib(engine.libid, 1, 0, LANG_NEUTRAL, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
    DeleteTree(engine.progId);
    DeleteTree(L"CLSID\\" + GuidText(engine.clsid));
}

void Register() {
    const EngineIdentity& engine = ThisEngine();
    const std::wstring path = ModulePath();
    const std::wstring clsid = GuidText(engine.clsid);
    const std::wstring classKey = L"CLSID\\" + clsid;
    SetValue(classKey, nullptr, engine.description);
    SetValue(classKey + L"\\InprocServer32", nullptr, path);
    SetValue(classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    SetValue(classKey + L"\\ProgID", nullptr, engine.progId);
    SetValue(classKey + L"\\TypeLib", nullptr, GuidText(engine.libid));
    SetValue(classKey + L"\\Version", nullptr, L"1.0");
    SetValue(engine.progId, nullptr, engine.description);
    SetValue(std::wstring(engine.progId) + L"\\CLSID", nullptr, clsid);
    // Registers the library and its interfaces, so the dual interfaces marshal.
    platform::ComPtr<ITypeLib> library;
    Check(LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, library.Put()),
          L"Kan de typebibliotheek van de rekenmodule niet registreren.");
}

}  // namespace
}  // namespace demo

STDAPI DllRegisterServer() {
    try {
        demo::Register();
        return S_OK;
    } catch (const demo::DemoError& e) {
        try { demo::Unregister(); } catch (...) {}  // leave no half registration behind
        return e.Code();
    } catch (...) {
        try { demo::Unregister(); } catch (...) {}
        return SELFREG_E_CLASS;
    }
}

STDAPI DllUnregisterServer() {
    try {
        demo::Unregister();
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}
