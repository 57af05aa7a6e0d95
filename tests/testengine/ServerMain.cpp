// RekenTestServer.exe: the test engine as a local server ("RekenTest.Lokaal").
// Started by COM with -Embedding; /regserver and /unregserver write and remove
// its keys. It ends when its last object is released.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <initguid.h>
#include "rekentest.h"

#include <cwctype>
#include <string>

#include "Engine.h"
#include "Module.h"
#include "comserver/ClassFactory.h"
#include "comserver/Registration.h"
#include "platform/com/ComPtr.h"

namespace {

const comserver::ClassEntry kClasses[] = {{&CLSID_Lokaal, L"RekenTest.Lokaal", L"RekenTest Lokaal"}};
DWORD g_mainThread = 0;

void Quit() { PostThreadMessageW(g_mainThread, WM_QUIT, 0, 0); }

std::wstring Switch(const wchar_t* arg) {
    std::wstring s = arg;
    if (!s.empty() && (s[0] == L'/' || s[0] == L'-')) s.erase(0, 1);
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

int Serve() {
    g_mainThread = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, before anyone posts to it
    comserver::SetLastReleaseHook(&Quit);
    platform::ComPtr<IClassFactory> factory;
    if (FAILED(comserver::ClassFactory::Create(&rekentest::CreateEngine, false, IID_IClassFactory, factory.PutVoid())))
        return 1;
    DWORD cookie = 0;
    const HRESULT hr =
        CoRegisterClassObject(CLSID_Lokaal, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    factory.Reset();
    if (FAILED(hr)) return 1;
    // Started by hand, or the client gave up: do not linger without objects.
    const UINT_PTR idle = SetTimer(nullptr, 0, 60000, nullptr);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.wParam == idle && !comserver::ModuleInUse()) break;
        DispatchMessageW(&msg);
    }
    KillTimer(nullptr, idle);
    CoRevokeClassObject(cookie);
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring action;
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        const std::wstring s = Switch(argv[i]);
        if (s == L"regserver" || s == L"unregserver") action = s;
    }
    LocalFree(argv);

    if (FAILED(CoInitialize(nullptr))) return 1;
    int rc = 0;
    if (action == L"regserver")
        rc = FAILED(comserver::RegisterClasses(kClasses, 1, LIBID_RekenTestLib, comserver::ModulePath(),
                                               comserver::ServerKind::Local))
                 ? 1
                 : 0;
    else if (action == L"unregserver")
        comserver::UnregisterClasses(kClasses, 1, LIBID_RekenTestLib);
    else
        rc = Serve();
    CoUninitialize();
    return rc;
}
