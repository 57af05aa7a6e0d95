// RekenTest.dll: the in-process test engine under the three harness ProgIDs.
#include <windows.h>
#include <ole2.h>

#include <initguid.h>
#include "rekentest.h"

#include "Engine.h"
#include "Module.h"
#include "comserver/ClassFactory.h"
#include "comserver/Registration.h"

namespace {

const comserver::ClassEntry kClasses[] = {
    {&CLSID_QelData, L"QelReken.QelData", L"RekenTest QelData"},
    {&CLSID_DovData, L"DovReken.DovData", L"RekenTest DovData"},
    {&CLSID_ZepData, L"ZepReken.ZepData", L"RekenTest ZepData"},
};

// Lets a test make the process that asks for the engine die at once, as a
// process that Wine failed to set up does: every time ("altijd"), or only the
// first process that creates the marker file the variable names.
void DieAtStartIfAsked() {
    const std::wstring how = rekentest::EnvVar(L"REKENTEST_STARTWEG");
    if (how.empty()) return;
    if (rekentest::EnvVar(L"REKENTEST_STARTWEG_KANT") == L"B" && rekentest::Side() != L"B") return;
    if (how != L"altijd") {
        const HANDLE marker = CreateFileW(how.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (marker == INVALID_HANDLE_VALUE) return;  // an earlier process died already
        CloseHandle(marker);
    }
    TerminateProcess(GetCurrentProcess(), 5);
}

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
    // without touching the registry other test processes share; "B": only
    // the copy that plays release B refuses.
    const std::wstring absent = rekentest::EnvVar(L"REKENTEST_AFWEZIG");
    if (!absent.empty() && (absent != L"B" || rekentest::Side() == L"B")) return REGDB_E_CLASSNOTREG;
    DieAtStartIfAsked();
    return comserver::ClassFactory::Create(&rekentest::CreateEngine, true, iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return comserver::ModuleInUse() ? S_FALSE : S_OK; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    return comserver::RegisterClasses(kClasses, sizeof kClasses / sizeof kClasses[0], LIBID_RekenTestLib,
                                      comserver::ModulePath(), comserver::ServerKind::InProcess);
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    comserver::UnregisterClasses(kClasses, sizeof kClasses / sizeof kClasses[0], LIBID_RekenTestLib);
    return S_OK;
}
