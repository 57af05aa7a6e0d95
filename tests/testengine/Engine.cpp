#include "Engine.h"

#include <cwchar>
#include <new>
#include <string>

#include "Module.h"

namespace rekentest {
namespace {

std::wstring Escape(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::wstring Text(BSTR s) { return s ? std::wstring(s, SysStringLen(s)) : std::wstring(); }

// The first rekentest="..." in the input selects what the call does.
std::wstring ModeOf(const std::wstring& input) {
    static const std::wstring key = L"rekentest=\"";
    const size_t at = input.find(key);
    if (at == std::wstring::npos) return L"echo";
    const size_t start = at + key.size();
    const size_t end = input.find(L'"', start);
    return input.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// Replaces the string a by-reference argument points at.
HRESULT Put(BSTR* slot, const std::wstring& text) {
    BSTR fresh = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (fresh == nullptr) return E_OUTOFMEMORY;
    SysFreeString(*slot);
    *slot = fresh;
    return S_OK;
}

HRESULT Fail(const wchar_t* description) {
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetGUID(IID_IRekenTest);
        create->SetSource(const_cast<LPOLESTR>(L"RekenTest"));
        create->SetDescription(const_cast<LPOLESTR>(description));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return E_FAIL;
}

void Crash() {
    volatile int* volatile target = nullptr;
    *target = 1;
}

struct Call {
    const wchar_t* method;
    long* a;  // GetUitvoerQel
    long h;   // the others
    BSTR s;
    BSTR* invoer;
    BSTR* hist1;
    BSTR* hist2;
    BSTR* uitvoer;
    VARIANT* result;
};

std::wstring Report(const Call& c, const wchar_t* declaration) {
    std::wstring r = declaration;
    r += L"\n<ontvangen methode=\"";
    r += c.method;
    r += L"\"";
    if (c.a != nullptr) r += L" a=\"" + std::to_wstring(*c.a) + L"\"";
    else r += L" h=\"" + std::to_wstring(c.h) + L"\"";
    r += L" s=\"" + Escape(Text(c.s)) + L"\">\n";
    r += L"  <invoer>" + Escape(Text(*c.invoer)) + L"</invoer>\n";
    if (c.hist1 != nullptr)
        r += L"  <hist1>" + Escape(Text(*c.hist1)) + L"</hist1><hist2>" + Escape(Text(*c.hist2)) + L"</hist2>\n";
    r += L"</ontvangen>\n";
    return r;
}

// Modes for the batch runner's tests and benchmarks.
//   kopie: the output is <kopie> around the input's document (and, for
//          GetUitvoerQel, <hist1> and <hist2> around the histories'), so it
//          depends on the input alone; result code: the input's code="N", else 0
//   slaap: sleeps a minute, then answers as kopie (for time-outs)
//   stop:  the process terminates itself with exit code 3
//   doos:  shows a modal message box owned by the handle it was given
//   reken: as kopie after a CPU-bound loop of lussen="N" million steps
std::wstring Attribute(const std::wstring& text, const wchar_t* name) {
    const std::wstring key = std::wstring(L" ") + name + L"=\"";
    const size_t at = text.find(key);
    if (at == std::wstring::npos) return std::wstring();
    const size_t start = at + key.size();
    const size_t end = text.find(L'"', start);
    return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// A document's text without its XML declaration.
std::wstring Body(const std::wstring& text) {
    if (text.compare(0, 5, L"<?xml") != 0) return text;
    const size_t end = text.find(L"?>");
    return end == std::wstring::npos ? text : text.substr(end + 2);
}

HRESULT BatchMode(Call& c, const std::wstring& mode, bool* handled) {
    *handled = true;
    const std::wstring input = Text(*c.invoer);
    if (mode == L"stop") TerminateProcess(GetCurrentProcess(), 3);
    if (mode == L"slaap") Sleep(60000);
    if (mode == L"doos")
        MessageBoxW(reinterpret_cast<HWND>(static_cast<LONG_PTR>(c.h)), L"Even geduld", L"RekenTest", MB_OK);
    if (mode == L"reken") {
        const long millions = std::wcstol(Attribute(input, L"lussen").c_str(), nullptr, 10);
        volatile unsigned long long sum = 0;
        for (long long i = 0; i < millions * 1000000LL; ++i) sum = sum + static_cast<unsigned long long>(i) * 7;
    }
    if (mode != L"kopie" && mode != L"slaap" && mode != L"doos" && mode != L"reken") {
        *handled = false;
        return S_OK;
    }
    std::wstring out = L"<kopie>" + Body(input);
    if (c.hist1 != nullptr) out += L"<hist1>" + Body(Text(*c.hist1)) + L"</hist1><hist2>" + Body(Text(*c.hist2)) + L"</hist2>";
    out += L"</kopie>";
    V_I4(c.result) = std::wcstol(Attribute(input, L"code").c_str(), nullptr, 10);
    return Put(c.uitvoer, out);
}

HRESULT Compute(Call& c) {
    if (c.invoer == nullptr || c.uitvoer == nullptr || c.result == nullptr) return E_POINTER;
    if (c.a == nullptr && c.hist1 != nullptr) return E_POINTER;
    if (c.hist1 != nullptr && c.hist2 == nullptr) return E_POINTER;
    try {
        const std::wstring mode = ModeOf(Text(*c.invoer));
        const wchar_t* plain = L"<?xml version=\"1.0\"?>";
        VariantInit(c.result);
        V_VT(c.result) = VT_I4;
        V_I4(c.result) = 0;
        bool handled = false;
        const HRESULT batch = BatchMode(c, mode, &handled);
        if (handled) return batch;
        if (mode == L"fout") return Fail(L"Rekenfout in engine.");
        if (mode == L"crash") {
            Crash();
            return E_UNEXPECTED;
        }
        if (mode == L"leeg") return S_OK;
        if (mode == L"geenxml") return Put(c.uitvoer, L"dit is geen xml");
        if (mode == L"ansi") return Put(c.uitvoer, Report(c, L"<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));
        const std::wstring report = Report(c, plain);
        if (mode == L"negatief") V_I4(c.result) = -3;
        if (mode == L"geengetal") {
            BSTR abc = SysAllocString(L"abc");
            if (abc == nullptr) return E_OUTOFMEMORY;
            V_VT(c.result) = VT_BSTR;
            V_BSTR(c.result) = abc;
        }
        if (mode == L"vervang") {
            // Free first, then allocate: the caller must read back new strings.
            BSTR* slots[] = {c.invoer, c.hist1, c.hist2, c.uitvoer};
            for (BSTR* slot : slots) {
                if (slot == nullptr) continue;
                SysFreeString(*slot);
                *slot = nullptr;
            }
            for (BSTR* slot : {c.invoer, c.hist1, c.hist2}) {
                if (slot != nullptr && FAILED(Put(slot, L"vervangen"))) return E_OUTOFMEMORY;
            }
            if (c.a != nullptr) *c.a = 7;
        }
        return Put(c.uitvoer, report);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

class Engine : public IRekenTest, public ISupportErrorInfo {
public:
    explicit Engine(ITypeInfo* info) : info_(info) {
        ObjectCreated();
        LogLine(L"create");
    }
    virtual ~Engine() { info_->Release(); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IRekenTest)
            *object = static_cast<IRekenTest*>(this);
        else if (iid == IID_ISupportErrorInfo)
            *object = static_cast<ISupportErrorInfo*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) {
            LogLine(ComInitialised() ? L"release com=1" : L"release com=0");
            delete this;
            ObjectDestroyed();
        }
        return left;
    }

    // IDispatch, by the type library
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (info == nullptr) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        info_->AddRef();
        *info = info_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return DispGetIDsOfNames(info_, names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excep, UINT* argErr) override {
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        SetErrorInfo(0, nullptr);
        return info_->Invoke(static_cast<IRekenTest*>(this), id, flags, params, result, excep, argErr);
    }

    // ISupportErrorInfo
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        return iid == IID_IRekenTest ? S_OK : S_FALSE;
    }

    // IRekenTest
    HRESULT STDMETHODCALLTYPE GetVersieDll(VARIANT* result) override {
        if (result == nullptr) return E_POINTER;
        VariantInit(result);
        bool set = false;
        const std::wstring how = EnvVar(L"REKENTEST_VERSIE", &set);
        if (set && how == L"fout") return Fail(L"Versie niet beschikbaar.");
        if (set && how == L"null") {
            V_VT(result) = VT_NULL;
            return S_OK;
        }
        const std::wstring text = !set ? std::wstring(L"RekenTest 1.0") : how == L"leeg" ? std::wstring() : how;
        BSTR s = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (s == nullptr) return E_OUTOFMEMORY;
        V_VT(result) = VT_BSTR;
        V_BSTR(result) = s;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUitvoerQel(LONG* A, BSTR S, BSTR* invoer, BSTR* hist1, BSTR* hist2, BSTR* uitvoer,
                                            VARIANT* result) override {
        if (A == nullptr || hist1 == nullptr || hist2 == nullptr) return E_POINTER;
        Call c{L"GetUitvoerQel", A, 0, S, invoer, hist1, hist2, uitvoer, result};
        return Compute(c);
    }
    HRESULT STDMETHODCALLTYPE GetUitvoerDov(LONG H, BSTR S, BSTR* invoer, BSTR* uitvoer, VARIANT* result) override {
        Call c{L"GetUitvoerDov", nullptr, H, S, invoer, nullptr, nullptr, uitvoer, result};
        return Compute(c);
    }
    HRESULT STDMETHODCALLTYPE GetUitvoerZep(LONG H, BSTR S, BSTR* invoer, BSTR* uitvoer, VARIANT* result) override {
        Call c{L"GetUitvoerZep", nullptr, H, S, invoer, nullptr, nullptr, uitvoer, result};
        return Compute(c);
    }

private:
    // Whether the releasing thread still has COM: an implicit MTA (the thread
    // never initialised, another thread did) does not count.
    static bool ComInitialised() {
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        if (FAILED(CoGetApartmentType(&type, &qualifier))) return false;
        return !(type == APTTYPE_MTA && qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA);
    }

    LONG refs_ = 1;
    ITypeInfo* info_;
};

}  // namespace

HRESULT CreateEngine(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    ITypeInfo* info = nullptr;
    HRESULT hr = LoadEngineTypeInfo(&info);
    if (FAILED(hr)) return hr;
    Engine* engine = new (std::nothrow) Engine(info);
    if (engine == nullptr) {
        info->Release();
        return E_OUTOFMEMORY;
    }
    hr = engine->QueryInterface(iid, object);
    engine->Release();
    return hr;
}

EngineFactory::EngineFactory(bool locksModule) : locksModule_(locksModule) {
    if (locksModule_) LockModule();
}
EngineFactory::~EngineFactory() {
    if (locksModule_) UnlockModule();
}

HRESULT STDMETHODCALLTYPE EngineFactory::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE EngineFactory::AddRef() { return InterlockedIncrement(&refs_); }
ULONG STDMETHODCALLTYPE EngineFactory::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
}
HRESULT STDMETHODCALLTYPE EngineFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return CreateEngine(iid, object);
}
HRESULT STDMETHODCALLTYPE EngineFactory::LockServer(BOOL lock) {
    if (lock) LockModule();
    else UnlockModule();
    return S_OK;
}

}  // namespace rekentest
