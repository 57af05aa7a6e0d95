// The floor of the start-up benchmark: a bare Win32 program that creates the
// engine by its ProgID with CoCreateInstance, asks its version through
// IDispatch and shows it in a window, without any of our class library.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

namespace {

// Closing the window reaches DefWindowProcW, which destroys it; the quit message posted then ends
// the loop in wWinMain.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The engine's version text; empty when anything fails.
BSTR EngineVersion(const wchar_t* progId) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
    IDispatch* engine = nullptr;
    // Takes an engine in a DLL or in a process of its own, whichever is registered.
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&engine))))
        return nullptr;
    BSTR version = nullptr;
    // GetIDsOfNames wants a non-const pointer but only reads the name.
    LPOLESTR name = const_cast<LPOLESTR>(L"GetVersieDll");
    DISPID id = 0;
    if (SUCCEEDED(engine->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) {
        DISPPARAMS none{};
        VARIANT result;
        VariantInit(&result);
        // Both flags together let the engine offer the name as a method or as a property.
        if (SUCCEEDED(engine->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none,
                                     &result, nullptr, nullptr)) &&
            SUCCEEDED(VariantChangeType(&result, &result, 0, VT_BSTR))) {
            version = V_BSTR(&result);
            // The string now belongs to the caller; marked empty, the variant no longer frees it
            // in VariantClear.
            V_VT(&result) = VT_EMPTY;
        }
        VariantClear(&result);
    }
    engine->Release();
    return version;
}

}  // namespace

// Returns 2 when COM does not start, 1 when no version came back, otherwise 0; without a version
// the window still appears, with an empty label.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    if (FAILED(CoInitialize(nullptr))) return 2;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"bench.Bare";
    RegisterClassExW(&wc);
    const HWND window = CreateWindowExW(0, wc.lpszClassName, L"Bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                        696, 480, nullptr, nullptr, instance, nullptr);
    // Asked before the window is shown, so the engine's creation delays its appearance.
    BSTR version = EngineVersion(L"DovReken.DovData");
    const int rc = version ? 0 : 1;
    CreateWindowExW(0, L"STATIC", version ? version : L"", WS_CHILD | WS_VISIBLE, 120, 24, 300, 16, window, nullptr,
                    instance, nullptr);
    // The label keeps its own copy of the text, and SysFreeString accepts null.
    SysFreeString(version);
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG msg;
    // GetMessageW gives 0 on the quit message and -1 on an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The engine was already released in EngineVersion, as it must be before COM closes.
    CoUninitialize();
    return rc;
}
