#include "Engine.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <new>
#include <stdexcept>
#include <string>

#include "Module.h"
#include "comserver/ErrorInfo.h"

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
    return comserver::ReportError(E_FAIL, IID_IRekenTest, L"RekenTest", description);
}

void Crash() {
    volatile int* volatile target = nullptr;
    *target = 1;
}

// Exceptions inside the engine. The handled ones stay inside and the call goes
// on as `echo`; the others leave the engine as they would leave a real one.

extern "C" IMAGE_DOS_HEADER __ImageBase;

// The system's memory probes fault inside themselves and handle it there.
bool ProbesSeeBadMemory() {
    void* unmapped = reinterpret_cast<void*>(0x10);
    void* readOnly = &__ImageBase;  // the module's own headers
    return IsBadReadPtr(unmapped, 4) && IsBadWritePtr(unmapped, 4) && IsBadWritePtr(readOnly, 4) &&
           !IsBadReadPtr(readOnly, 4);
}

volatile bool g_really = true;
volatile int g_zero = 0;

void ThrowInside() {
    if (g_really) throw std::runtime_error("binnen");
}

bool CatchesOwnException() {
    try {
        ThrowInside();
    } catch (const std::runtime_error& e) {
        return std::strcmp(e.what(), "binnen") == 0;
    }
    return false;
}

// A write through `target` under a structured exception handler of the
// engine's own, built as a compiler builds __try/__except: the system's
// __C_specific_handler with a scope table. True when the handler took a fault.
#if defined(_MSC_VER)
#define REKENTEST_OWN_HANDLER 1
bool WriteUnderOwnHandler(volatile int* target) {
    __try {
        *target = 1;
        return false;
    } __except (GetExceptionCode() == EXCEPTION_ACCESS_VIOLATION ? EXCEPTION_EXECUTE_HANDLER
                                                                 : EXCEPTION_CONTINUE_SEARCH) {
        return true;
    }
}
#elif defined(__x86_64__)
#define REKENTEST_OWN_HANDLER 1
extern "C" LONG rekentest_seh_filter(EXCEPTION_POINTERS* pointers, void*) {
    return pointers->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION ? EXCEPTION_EXECUTE_HANDLER
                                                                                  : EXCEPTION_CONTINUE_SEARCH;
}
extern "C" int rekentest_seh_write(volatile int* target);
asm(R"(
    .text
    .p2align 4
    .def rekentest_seh_write; .scl 3; .type 32; .endef
    .seh_proc rekentest_seh_write
rekentest_seh_write:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long 1
    .rva .Lrekentest_try, .Lrekentest_try_end, rekentest_seh_filter, .Lrekentest_except
    .text
.Lrekentest_try:
    movl $1, (%rcx)
    nop
.Lrekentest_try_end:
    xorl %eax, %eax
    addq $40, %rsp
    ret
.Lrekentest_except:
    movl $1, %eax
    addq $40, %rsp
    ret
    .seh_endproc
)");
bool WriteUnderOwnHandler(volatile int* target) { return rekentest_seh_write(target) != 0; }

#define REKENTEST_OWN_CLEANUP 1
// A write through `target` inside a termination handler's region (__finally):
// the system calls the handler while it unwinds the engine's frames, which it
// logs as "opgeruimd".
extern "C" void rekentest_seh_finally(BOOLEAN abnormal, void*) {
    if (abnormal) LogLine(L"opgeruimd");
}
extern "C" void rekentest_seh_cleanup(volatile int* target);
asm(R"(
    .text
    .p2align 4
    .def rekentest_seh_cleanup; .scl 3; .type 32; .endef
    .seh_proc rekentest_seh_cleanup
rekentest_seh_cleanup:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler __C_specific_handler, @except, @unwind
    .seh_handlerdata
    .long 1
    .rva .Lrekentest_finally, .Lrekentest_finally_end, rekentest_seh_finally
    .long 0
    .text
.Lrekentest_finally:
    movl $1, (%rcx)
    nop
.Lrekentest_finally_end:
    addq $40, %rsp
    ret
    .seh_endproc
)");
#endif

// Reads its own frame after the inner call, so the frames stay and pile up.
unsigned Recurse(unsigned depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == ~0u) return 0;
    const unsigned below = Recurse(depth + 1);
    return below + static_cast<unsigned char>(frame[0]);
}

// What one of the modes above does; S_FALSE when `mode` is none of them.
HRESULT MeetException(const std::wstring& mode) {
    if (mode == L"peilen") return ProbesSeeBadMemory() ? S_OK : Fail(L"Geheugenpeiling zag geen fout.");
    if (mode == L"cppvang") return CatchesOwnException() ? S_OK : Fail(L"Eigen uitzondering niet gevangen.");
    if (mode == L"sehvang") {
#ifdef REKENTEST_OWN_HANDLER
        volatile int* volatile target = nullptr;
        return WriteUnderOwnHandler(target) ? S_OK : Fail(L"Eigen handler nam de fout niet.");
#else
        return E_NOTIMPL;
#endif
    }
    if (mode == L"opruimen") {
#ifdef REKENTEST_OWN_CLEANUP
        volatile int* volatile target = nullptr;
        rekentest_seh_cleanup(target);
        return E_UNEXPECTED;
#else
        return E_NOTIMPL;
#endif
    }
    if (mode == L"nuldeling") {
        volatile int quotient = 10 / g_zero;
        (void)quotient;
        return E_UNEXPECTED;
    }
    if (mode == L"ongeldig") {
#ifdef _MSC_VER
        __ud2();
#else
        __builtin_trap();
#endif
        return E_UNEXPECTED;
    }
    if (mode == L"uitzondering") {
        RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        return E_UNEXPECTED;
    }
    if (mode == L"cppweg") throw std::runtime_error("naar buiten");
    if (mode == L"stapel") {
        Recurse(0);
        return E_UNEXPECTED;
    }
    return S_FALSE;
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
    if (c.a != nullptr)
        r += L" a=\"" + std::to_wstring(*c.a) + L"\"";
    else
        r += L" h=\"" + std::to_wstring(c.h) + L"\"";
    r += L" s=\"" + Escape(Text(c.s)) + L"\">\n";
    r += L"  <invoer>" + Escape(Text(*c.invoer)) + L"</invoer>\n";
    if (c.hist1 != nullptr)
        r += L"  <hist1>" + Escape(Text(*c.hist1)) + L"</hist1><hist2>" + Escape(Text(*c.hist2)) + L"</hist2>\n";
    r += L"</ontvangen>\n";
    return r;
}

// Calls of this process that are under way; more than one means a call came
// in while another was running (through a message loop of the engine's own).
long g_depth = 0;
long g_deepest = 0;  // the most calls under way at once since the last reset

// Handles the messages waiting for this thread, as an engine with a progress
// window or a box of its own does while it computes.
void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

HRESULT ComputeMode(Call& c);
// Modes for the batch runner's tests and benchmarks.
//   kopie: the output is <kopie> around the input's document (and, for
//          GetUitvoerQel, <hist1> and <hist2> around the histories'), so it
//          depends on the input alone; result code: the input's code="N", else 0
//   slaap: sleeps a minute, then answers as kopie (for time-outs)
//   stop:  the process terminates itself with exit code 3
//   weg:   moves its own DLL aside ("<name>.weg") and ends as stop does: no
//          worker after it can create the engine (an engine lost mid-run)
//   doos:  shows a modal message box owned by the handle it was given
//   reken: as kopie after a CPU-bound loop of lussen="N" million steps
//   tweeling: answers as one of two engine releases, A or B: B when this
//          module's file name ends in "-B.dll", else A. For its side X the
//          input's attributes say: faalX="1" fails the call, slaapX="N"
//          sleeps N ms, codeX="N" is the result code, and the output is
//          <tweeling waarde="..."/> with the value of waardeX; wisselX="1"
//          adds the count of such calls in this process, so that the
//          answer changes from call to call
//   factuur: two releases with planted differences, for exploring: the
//          output is <factuur regels="N" totaal="T"/>, T the sum of each
//          <regel>'s bedrag (0 without) times its aantal (1 without), to
//          the cent. Release B (as for tweeling) adds a cent when a line's
//          bedrag is above 1000 and there are at least three lines, and
//          crashes when a line's aantal is negative; where the root has
//          fouten="1", B also fails with "Aantal te groot." for an aantal
//          above 100 and with "Regel zonder bedrag." for a line without
//          one (two errors of one signature, for shrinking that must keep
//          to its own)
std::wstring Attribute(const std::wstring& text, const wchar_t* name) {
    const std::wstring key = std::wstring(L" ") + name + L"=\"";
    const size_t at = text.find(key);
    if (at == std::wstring::npos) return std::wstring();
    const size_t start = at + key.size();
    const size_t end = text.find(L'"', start);
    return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// An attribute's value with the five predefined entities written out.
std::wstring Unescaped(const std::wstring& text) {
    static const struct {
        const wchar_t* entity;
        wchar_t c;
    } entities[] = {{L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}, {L"&amp;", L'&'}};
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        bool replaced = false;
        for (const auto& e : entities) {
            const size_t n = std::wcslen(e.entity);
            if (text.compare(i, n, e.entity) == 0) {
                out += e.c;
                i += n - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i];
    }
    return out;
}

// A document's text without its XML declaration.
std::wstring Body(const std::wstring& text) {
    if (text.compare(0, 5, L"<?xml") != 0) return text;
    const size_t end = text.find(L"?>");
    return end == std::wstring::npos ? text : text.substr(end + 2);
}

// The code an input asks for; one beyond 32 bits comes as VT_I8, as from an
// engine whose codes are 64-bit.
void PutCode(VARIANT* result, const std::wstring& text) {
    const long long code = std::wcstoll(text.c_str(), nullptr, 10);
    if (code < INT_MIN || code > INT_MAX) {
        V_VT(result) = VT_I8;
        V_I8(result) = code;
    } else {
        V_I4(result) = static_cast<LONG>(code);
    }
}

HRESULT Twin(Call& c, const std::wstring& input) {
    const std::wstring side = Side();
    auto value = [&](const wchar_t* name) { return Attribute(input, (name + side).c_str()); };
    if (value(L"faal") == L"1") return Fail(L"Rekenfout in release.");
    Sleep(static_cast<DWORD>(std::wcstol(value(L"slaap").c_str(), nullptr, 10)));
    PutCode(c.result, value(L"code"));
    static long changing = 0;
    const std::wstring waarde = value(L"waarde") + (value(L"wissel") == L"1" ? std::to_wstring(++changing) : L"");
    return Put(c.uitvoer, L"<tweeling waarde=\"" + Escape(waarde) + L"\"/>");
}

// A number of the input, '.' or ',' as mark; 0 for none.
double Amount(const std::wstring& text) {
    std::wstring t = text;
    for (wchar_t& ch : t)
        if (ch == L',') ch = L'.';
    return std::wcstod(t.c_str(), nullptr);
}

HRESULT Invoice(Call& c, const std::wstring& input) {
    const bool b = Side() == L"B";
    const bool errors = Attribute(input, L"fouten") == L"1";
    size_t lines = 0;
    bool large = false;
    double total = 0;
    for (size_t at = input.find(L"<regel"); at != std::wstring::npos; at = input.find(L"<regel", at + 1)) {
        const size_t end = input.find(L'>', at);
        const std::wstring tag = input.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
        if (tag.size() > 6 && tag[6] != L' ' && tag[6] != L'/' && tag[6] != L'>') continue;  // <regels>
        ++lines;
        const double amount = Amount(Attribute(tag, L"bedrag"));
        const std::wstring count = Attribute(tag, L"aantal");
        const double n = count.empty() ? 1 : Amount(count);
        if (b && n < 0) Crash();
        if (b && errors && n > 100) return Fail(L"Aantal te groot.");
        if (b && errors && Attribute(tag, L"bedrag").empty()) return Fail(L"Regel zonder bedrag.");
        large = large || amount > 1000;
        total += amount * n;
    }
    if (b && large && lines >= 3) total += 0.01;
    wchar_t text[64];
    swprintf(text, 64, L"%.2f", total);
    return Put(c.uitvoer, L"<factuur regels=\"" + std::to_wstring(lines) + L"\" totaal=\"" + text + L"\"/>");
}

HRESULT BatchMode(Call& c, const std::wstring& mode, bool* handled) {
    *handled = true;
    const std::wstring input = Text(*c.invoer);
    if (mode == L"tweeling") return Twin(c, input);
    if (mode == L"factuur") return Invoice(c, input);
    if (mode == L"stop") TerminateProcess(GetCurrentProcess(), 3);
    if (mode == L"weg") {
        const std::wstring self = comserver::ModulePath();
        MoveFileExW(self.c_str(), (self + L".weg").c_str(), MOVEFILE_REPLACE_EXISTING);
        TerminateProcess(GetCurrentProcess(), 3);
    }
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
    if (c.hist1 != nullptr)
        out += L"<hist1>" + Body(Text(*c.hist1)) + L"</hist1><hist2>" + Body(Text(*c.hist2)) + L"</hist2>";
    out += L"</kopie>";
    PutCode(c.result, Attribute(input, L"code"));
    return Put(c.uitvoer, out);
}

HRESULT Compute(Call& c) {
    if (++g_depth > g_deepest) g_deepest = g_depth;
    const HRESULT hr = ComputeMode(c);
    --g_depth;
    return hr;
}

HRESULT ComputeMode(Call& c) {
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
        if (mode == L"melding") {
            const std::wstring text = Text(*c.invoer);
            const bool attribute = text.find(L" melding=\"") != std::wstring::npos;
            return Fail((attribute ? Unescaped(Attribute(text, L"melding")) : EnvVar(L"REKENTEST_MELDING")).c_str());
        }
        if (mode == L"kaal") return E_FAIL;  // no error object
        if (mode == L"crash") {
            Crash();
            return E_UNEXPECTED;
        }
        const HRESULT met = MeetException(mode);
        if (met != S_FALSE && met != S_OK) return met;
        if (mode == L"leeg") return S_OK;
        if (mode == L"pomp") {
            // The report says how many calls were under way at once, at most,
            // while this one let messages through: 1 unless one came in.
            g_deepest = g_depth;
            PumpMessages();
            std::wstring report = Report(c, plain);
            report.insert(report.find(L"<ontvangen") + 10, L" diepte=\"" + std::to_wstring(g_deepest) + L"\"");
            return Put(c.uitvoer, report);
        }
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

}  // namespace rekentest
