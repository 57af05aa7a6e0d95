// RekenTest.dll: the in-process test engine under the three harness ProgIDs.
#include <windows.h>
#include <ole2.h>

#include <initguid.h>
#include "rekentest.h"

#include <new>

#include "Engine.h"
#include "Module.h"
#include "Registration.h"

namespace {

const rekentest::ClassEntry kClasses[] = {
    {&CLSID_QelData, L"QelReken.QelData", L"RekenTest QelData"},
    {&CLSID_DovData, L"DovReken.DovData", L"RekenTest DovData"},
    {&CLSID_ZepData, L"ZepReken.ZepData", L"RekenTest ZepData"},
};

bool Known(REFCLSID clsid) {
    for (const auto& c : kClasses)
        if (*c.clsid == clsid) return true;
    return false;
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!Known(clsid)) return CLASS_E_CLASSNOTAVAILABLE;
    // Lets a test make the harness start as if no engine were registered,
    // without touching the registry other test processes share.
    if (!rekentest::EnvVar(L"REKENTEST_AFWEZIG").empty()) return REGDB_E_CLASSNOTREG;
    auto* factory = new (std::nothrow) rekentest::EngineFactory(true);
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return rekentest::ModuleInUse() ? S_FALSE : S_OK; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    return rekentest::RegisterClasses(kClasses, sizeof kClasses / sizeof kClasses[0], rekentest::ModulePath(), false);
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    return rekentest::UnregisterClasses(kClasses, sizeof kClasses / sizeof kClasses[0]);
}
