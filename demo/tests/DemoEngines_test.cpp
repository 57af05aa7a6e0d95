// The demo engines as a harness meets them: registered by regsvr32, created
// by ProgID, called late bound by method name with the harness's argument
// kinds, reading and writing real MSXML texts.
#include <gtest/gtest.h>
#include <oaidl.h>
#include <windows.h>

#include <cwchar>
#include <regex>
#include <string>
#include <vector>

#include "harness/run/Normalise.h"
#include "platform/base/Exception.h"
#include "platform/base/Process.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComInit.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDocument.h"

using platform::Bstr;
using platform::ComPtr;
using platform::Variant;

namespace {

// Owns one Win32 handle and closes it at the end of its scope. Copying is deleted because two
// owners would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h_) CloseHandle(h_);
    }
    HANDLE Get() const { return h_; }

private:
    HANDLE h_;
};

// Directory of the running test executable, with its trailing backslash kept, so callers append a
// file name directly: C:\t\demo.exe gives C:\t\.
std::wstring Folder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// regsvr32 [/u] /s <dll beside this test>; its exit code.
DWORD RunRegsvr32(const std::wstring& dll, bool unregister) {
    platform::ProcessStart start;
    start.exe = L"regsvr32.exe";
    if (unregister) start.args.push_back(L"/u");
    // Silent mode: a message box from regsvr32 would wait for a click while the test waits without
    // a time limit.
    start.args.push_back(L"/s");
    start.args.push_back(Folder() + dll);
    try {
        const platform::Process regsvr32(start);
        regsvr32.Wait(INFINITE);
        return regsvr32.ExitCode();
    } catch (const platform::EOSError& e) {
        // An operating system error takes the place of the exit code, so callers have a single
        // value to compare with 0.
        return e.ErrorCode();
    }
}

// Returns an empty pointer when the ProgID lookup or the activation fails. failure, when given,
// receives the HRESULT of the last step that ran, so a ProgID that is not registered shows up as
// the lookup's error.
ComPtr<IDispatch> CreateEngine(const wchar_t* progId, HRESULT* failure = nullptr) {
    CLSID clsid{};
    ComPtr<IDispatch> engine;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              engine.PutVoid());
    if (failure) *failure = hr;
    return engine;
}

// The outcome of one late-bound call. hr starts as a failure, so a result that was never filled in
// cannot pass for a successful call.
struct CallResult {
    HRESULT hr = E_FAIL;
    Variant result;
    std::wstring description, source;
};

// GetIDsOfNames, then Invoke with the arguments given in call order, as the harness does.
CallResult Call(IDispatch* engine, const wchar_t* name, WORD flags, std::vector<VARIANTARG> args) {
    CallResult call;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    call.hr = engine->GetIDsOfNames(IID_NULL, names, 1, GetUserDefaultLCID(), &id);
    if (FAILED(call.hr)) return call;
    // DISPPARAMS holds the last argument first: {A, S, invoer} in call order travels as {invoer,
    // S, A}. The copies are shallow, so strings and referenced variables stay the caller's and
    // must live until Invoke returns; nothing is cleared here.
    std::vector<VARIANTARG> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO exception{};
    UINT argumentError = 0;
    call.hr = engine->Invoke(id, IID_NULL, 0, flags, &params, call.result.Put(), &exception, &argumentError);
    // The strings in EXCEPINFO belong to the caller of Invoke. Attaching all three frees them on
    // return, including the help file name that no test looks at.
    Bstr description = Bstr::Attach(exception.bstrDescription), source = Bstr::Attach(exception.bstrSource);
    Bstr help = Bstr::Attach(exception.bstrHelpFile);
    call.description = description.Text();
    call.source = source.Text();
    return call;
}

VARIANTARG Int(long value) {
    VARIANTARG v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}
// By reference the variant carries only the address, so the variable must outlive the call, and
// whatever the engine writes lands in it directly.
VARIANTARG IntRef(long* variable) {
    VARIANTARG v;
    VariantInit(&v);
    V_VT(&v) = VT_I4 | VT_BYREF;
    V_I4REF(&v) = variable;
    return v;
}
// The argument is the address of a BSTR variable, not a string: the engine may put another BSTR in
// it, which is how the output text comes back.
VARIANTARG StrRef(BSTR* variable) {
    VARIANTARG v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&v) = variable;
    return v;
}

// A harness string variable handed by reference.
struct Text {
    // An empty text allocates nothing, and value keeps its default state.
    explicit Text(const std::wstring& text) {
        if (!text.empty()) *value.Put() = Bstr(text).Detach();
    }
    // The variable's own slot (Put() alone would free the text first).
    BSTR* Ref() {
        // Detach, Put, store: the slot ends up with the BSTR it had before, still owned by value.
        // A BSTR that the engine leaves there is therefore freed together with this object.
        BSTR current = value.Detach();
        BSTR* slot = value.Put();
        *slot = current;
        return slot;
    }
    Bstr value;
};

// The local time now as the engines stamp it: "2027-01-04T10:15:30".
std::wstring LocalNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[32] = {};
    // The layout must match the engine's stamp character for character, because Unstamped compares
    // the two as strings. The text takes 19 characters plus the terminator.
    std::swprintf(text, 32, L"%04u-%02u-%02uT%02u:%02u:%02u", unsigned{now.wYear}, unsigned{now.wMonth},
                  unsigned{now.wDay}, unsigned{now.wHour}, unsigned{now.wMinute}, unsigned{now.wSecond});
    return text;
}

// What one Compute call leaves behind. before and after bracket the call, so that Unstamped can
// judge the stamp without knowing the exact second.
struct EngineRun {
    CallResult call;
    std::wstring output;
    std::wstring before, after;  // the local time just before and after the call
};

// The output with the value of its root's berekend replaced by "*", so that
// the rest compares exactly; the stamp itself must be ISO 8601 to the second
// and lie within the call (the form sorts as the time does).
std::wstring Unstamped(const EngineRun& run) {
    // Three groups: everything up to the opening quote, the stamp, and the closing quote. [^>]*
    // keeps the match inside the <resultaat> tag, so text in a <reeks> line cannot be taken for
    // the stamp.
    static const std::wregex stamped(L"(<resultaat [^>]*\\bberekend=\")([^\"]*)(\")");
    std::wsmatch found;
    if (!std::regex_search(run.output, found, stamped)) {
        ADD_FAILURE() << "no berekend on <resultaat>: " << std::string(run.output.begin(), run.output.end());
        // The unchanged output goes back, so the caller's own comparison still runs and shows the
        // full text.
        return run.output;
    }
    const std::wstring stamp = found[2].str();
    EXPECT_TRUE(std::regex_match(stamp, std::wregex(L"\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}")))
        << std::string(stamp.begin(), stamp.end());
    // Both bounds are inclusive because the clock is read in whole seconds: a call that starts and
    // ends within 10:15:30 has before, stamp and after all equal.
    EXPECT_LE(run.before, stamp);
    EXPECT_GE(run.after, stamp);
    return found.prefix().str() + found[1].str() + L"*" + found[3].str() + found.suffix().str();
}

// One compute call with the arguments of the engine's harness; the output
// variable starts as outputBefore.
EngineRun Compute(const wchar_t* progId, const std::wstring& input, const std::wstring& history1 = L"",
                  const std::wstring& history2 = L"", const std::wstring& outputBefore = L"") {
    ComPtr<IDispatch> engine = CreateEngine(progId);
    EXPECT_TRUE(engine) << "cannot create the engine";
    // EXPECT_TRUE does not stop the function, so this return keeps a null engine from being
    // called. The caller then sees the default E_FAIL and an empty output.
    if (!engine) return {};
    Bstr folder(std::wstring(L"C:\\Data\\"));
    VARIANTARG s;
    // S goes by value and borrows folder's string. The variant is never cleared, since folder
    // frees that string itself and must live until the call is done.
    VariantInit(&s);
    V_VT(&s) = VT_BSTR;
    V_BSTR(&s) = folder.Get();
    Text in(input), h1(history1), h2(history2), out(outputBefore);
    long a = 0;
    EngineRun run;
    run.before = LocalNow();
    const std::wstring id = progId;
    // Qel takes its first argument by reference and has two history texts. The other engines take
    // a plain number first and have no histories, so history1 and history2 are ignored for them.
    if (id == L"QelReken.QelData") {
        run.call = Call(engine.Get(), L"GetUitvoerQel", DISPATCH_METHOD,
                        {IntRef(&a), s, StrRef(in.Ref()), StrRef(h1.Ref()), StrRef(h2.Ref()), StrRef(out.Ref())});
    } else {
        // A ProgID other than Qel's or Dov's gets Zep's method name.
        const wchar_t* method = id == L"DovReken.DovData" ? L"GetUitvoerDov" : L"GetUitvoerZep";
        run.call = Call(engine.Get(), method, DISPATCH_METHOD, {Int(65794), s, StrRef(in.Ref()), StrRef(out.Ref())});
    }
    run.after = LocalNow();
    // Read only after the call, because the engine may have replaced the BSTR in the slot.
    run.output = out.value.Text();
    return run;
}

// body and naam go in unescaped, so a name with an ampersand must be passed as &amp; and a test
// can put in faulty elements on purpose. An empty naam leaves the attribute out.
std::wstring Reeks(const std::wstring& body, const std::wstring& naam = L"") {
    return L"<?xml version=\"1.0\"?>\r\n<reeks" + (naam.empty() ? L"" : L" naam=\"" + naam + L"\"") + L">" + body +
           L"</reeks>";
}

// The output, its calculation time as Unstamped leaves it.
std::wstring Resultaat(const wchar_t* version, const std::wstring& lines) {
    // Has to repeat the line ends and attribute order of Report::Text exactly, since the tests
    // compare whole documents. The "*" is what Unstamped puts in place of the time.
    return L"<?xml version=\"1.0\"?>\r\n<resultaat engine=\"" + std::wstring(version) + L"\" berekend=\"*\">\r\n" +
           lines + L"</resultaat>\r\n";
}

// A file holding "42", beside the test, for an external entity to point at.
std::wstring EntityFile() {
    const std::wstring path = Folder() + L"entity42.txt";
    // Overwrites a file left by an earlier run. The handle allows no sharing, but it closes when
    // this function returns, so the file can be opened by the time the engine runs.
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file.Get(), "42", 2, &written, nullptr));
    return path;
}

// The case tables hold these same arrays, which is why a test may compare c.progId == kZep by
// address. A separate literal with the same text need not have the same address.
const wchar_t kQel[] = L"QelReken.QelData";
const wchar_t kDov[] = L"DovReken.DovData";
const wchar_t kZep[] = L"ZepReken.ZepData";

// Shared surroundings for the tests: the suite setup switches the decimal separator and registers
// the three DLLs once, before the first test. The saved separator is static because the suite's
// setup and teardown are static and have no fixture object.
class DemoEngines : public ::testing::Test {
protected:
    // A comma as the user's decimal separator, so that reading "with the
    // user's separator" differs from reading with a full stop.
    static void SetUpTestSuite() {
        // Read before the change below, so that teardown can put the user's own value back.
        // SetLocaleInfoW alters the user's stored setting, not just this process, so the change
        // would outlast the test run.
        wchar_t saved[8] = {};
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved, 8);
        savedSeparator_ = saved;
        SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, L",");
        for (const wchar_t* dll : {L"QelReken.dll", L"DovReken.dll", L"ZepReken.dll"})
            ASSERT_EQ(0u, RunRegsvr32(dll, false)) << "regsvr32 failed for the demo engine";
    }
    static void TearDownTestSuite() { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, savedSeparator_.c_str()); }

    // COM stays initialised for the whole test: as a fixture member it is constructed before the
    // test body and destroyed after the body's interface pointers have been released.
    platform::ComInit com_;
    static std::wstring savedSeparator_;
};
std::wstring DemoEngines::savedSeparator_;

// Walks each engine through its full cycle: created and asked for its version, unregistered and
// then impossible to create, registered again and creatable once more.
TEST_F(DemoEngines, Regsvr32RegistersAndRemovesEachEngineWithItsVersion) {
    struct Case {
        const wchar_t* dll;
        const wchar_t* progId;
        const wchar_t* version;
    };
    const Case cases[] = {{L"QelReken.dll", kQel, L"QelReken demo 1.0"},
                          {L"DovReken.dll", kDov, L"DovReken demo 1.0"},
                          {L"ZepReken.dll", kZep, L"ZepReken demo 1.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progId);
        {
            // The inner block releases the engine and the version text before regsvr32 removes the
            // registration.
            ComPtr<IDispatch> engine = CreateEngine(c.progId);
            ASSERT_TRUE(engine);
            CallResult version = Call(engine.Get(), L"GetVersieDll", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {});
            ASSERT_EQ(S_OK, version.hr);
            ASSERT_EQ(VT_BSTR, version.result.Type());
            EXPECT_EQ(c.version, std::wstring(V_BSTR(version.result.Get())));
            // An engine only answers its own harness's method.
            const wchar_t* other = c.progId == kZep ? L"GetUitvoerDov" : L"GetUitvoerZep";
            // The name lookup already fails, so Call returns before Invoke and the empty argument
            // list plays no part.
            EXPECT_EQ(DISP_E_UNKNOWNNAME, Call(engine.Get(), other, DISPATCH_METHOD, {}).hr);
        }
        ASSERT_EQ(0u, RunRegsvr32(c.dll, true));
        HRESULT failure = S_OK;
        EXPECT_FALSE(CreateEngine(c.progId, &failure));
        EXPECT_TRUE(FAILED(failure));
        // Registers the engine again, because the other tests in the suite share these
        // registrations and may run afterwards.
        ASSERT_EQ(0u, RunRegsvr32(c.dll, false));
        EXPECT_TRUE(CreateEngine(c.progId));
    }
}

// Compares the whole document, with only the stamp masked, plus the return code: 0 for a normal
// result, 1 for an empty series, 2 for Qel without any history.
TEST_F(DemoEngines, CalculatesWithTheSeparatorItsHarnessUses) {
    struct Case {
        const char* what;
        const wchar_t* progId;
        std::wstring input, history1, history2;
        long code;
        std::wstring output;
    };
    // The expected figures follow from the inputs. For Dov, 12,5 + 7,25 - 3 = 16,75, and 16,75 / 3
    // is rounded to 5,5833. verschil is the input's total minus the history's: 15,5 - 12 = 3,5 and
    // 15,5 - 0,25 = 15,25, while 1 - 3 gives -2.
    const Case cases[] = {
        {"Dov reads and writes the user's comma", kDov,
         Reeks(L"<waarde>12,5</waarde>\r\n <waarde> 7,25 </waarde><!-- niets --><waarde>-3</waarde>",
               L"Omzet &amp; co"),
         L"", L"", 0,
         Resultaat(L"DovReken demo 1.0",
                   L"  <reeks bron=\"invoer\" naam=\"Omzet &amp; co\" aantal=\"3\" totaal=\"16,75\" "
                   L"gemiddelde=\"5,5833\" minimum=\"-3\" maximum=\"12,5\"/>\r\n")},
        {"Zep keeps the file's full stop", kZep, Reeks(L"<waarde>4.20</waarde><waarde>3.95</waarde>"), L"", L"", 0,
         Resultaat(L"ZepReken demo 1.0",
                   L"  <reeks bron=\"invoer\" aantal=\"2\" totaal=\"8.15\" gemiddelde=\"4.075\" "
                   L"minimum=\"3.95\" maximum=\"4.2\"/>\r\n")},
        {"an empty series gives code 1 and no average", kDov, Reeks(L""), L"", L"", 1,
         Resultaat(L"DovReken demo 1.0", L"  <reeks bron=\"invoer\" aantal=\"0\" totaal=\"0\"/>\r\n")},
        {"Qel compares with both histories", kQel, Reeks(L"<waarde>10</waarde><waarde>5,5</waarde>"),
         Reeks(L"<waarde>12</waarde>", L"vorig"), Reeks(L"<waarde>0,25</waarde>"), 0,
         Resultaat(L"QelReken demo 1.0",
                   L"  <reeks bron=\"invoer\" aantal=\"2\" totaal=\"15,5\" gemiddelde=\"7,75\" minimum=\"5,5\" "
                   L"maximum=\"10\"/>\r\n"
                   L"  <reeks bron=\"historie1\" naam=\"vorig\" aantal=\"1\" totaal=\"12\" gemiddelde=\"12\" "
                   L"minimum=\"12\" maximum=\"12\" verschil=\"3,5\"/>\r\n"
                   L"  <reeks bron=\"historie2\" aantal=\"1\" totaal=\"0,25\" gemiddelde=\"0,25\" minimum=\"0,25\" "
                   L"maximum=\"0,25\" verschil=\"15,25\"/>\r\n")},
        {"Qel with history 2 only", kQel, Reeks(L"<waarde>1</waarde>"), L"", Reeks(L"<waarde>3</waarde>"), 0,
         Resultaat(
             L"QelReken demo 1.0",
             L"  <reeks bron=\"invoer\" aantal=\"1\" totaal=\"1\" gemiddelde=\"1\" minimum=\"1\" maximum=\"1\"/>\r\n"
             L"  <reeks bron=\"historie2\" aantal=\"1\" totaal=\"3\" gemiddelde=\"3\" minimum=\"3\" maximum=\"3\" "
             L"verschil=\"-2\"/>\r\n")},
        {"Qel without history gives code 2", kQel, Reeks(L"<waarde>1</waarde>"), L"", L"", 2,
         Resultaat(
             L"QelReken demo 1.0",
             L"  <reeks bron=\"invoer\" aantal=\"1\" totaal=\"1\" gemiddelde=\"1\" minimum=\"1\" maximum=\"1\"/>\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EngineRun run = Compute(c.progId, c.input, c.history1, c.history2);
        ASSERT_EQ(S_OK, run.call.hr) << std::string(run.call.description.begin(), run.call.description.end());
        // V_I4 reads the variant's union without looking at its type, so the type is asserted
        // first. A failed ASSERT ends the test, and the cases after it do not run.
        ASSERT_EQ(VT_I4, run.call.result.Type());
        EXPECT_EQ(c.code, V_I4(run.call.result.Get()));
        EXPECT_EQ(c.output, Unstamped(run));
    }
}

// Each failure must reach the client as an exception with a usable description and the engine's
// ProgID as its source, with the output variable untouched.
TEST_F(DemoEngines, UnusableInputFailsWithADutchDescriptionAndLeavesTheOutputAlone) {
    struct Case {
        const char* what;
        const wchar_t* progId;
        std::wstring input, history2;
        std::wstring description;  // a part of it
    };
    // The two size cases differ. 400 nines do not fit in a double at all. 308 nines do, at about
    // 1e308, but two of them add up to about 2e308, above the maximum of roughly 1.8e308, so only
    // the total fails.
    const Case cases[] = {
        {"not XML", kDov, L"dit is geen xml", L"", L"Invoer is geen geldige XML"},
        {"empty input", kZep, L"", L"", L"Invoer is geen geldige XML"},
        {"another root", kZep, L"<lijst/>", L"", L"het hoofdelement moet <reeks> zijn, niet <lijst>"},
        {"another element", kDov, Reeks(L"<getal>1</getal>"), L"", L"onbekend element <getal>"},
        {"full stop where the user writes a comma", kDov, Reeks(L"<waarde>1</waarde><waarde>12.5</waarde>"), L"",
         L"<waarde> nummer 2 is geen getal: '12.5' (decimaalteken ',')"},
        {"comma in Zep's text", kZep, Reeks(L"<waarde>12,5</waarde>"), L"", L"is geen getal: '12,5'"},
        {"a word", kDov, Reeks(L"<waarde>twaalf</waarde>"), L"", L"is geen getal"},
        {"exponent", kZep, Reeks(L"<waarde>1e3</waarde>"), L"", L"is geen getal"},
        {"too large", kZep, Reeks(L"<waarde>" + std::wstring(400, L'9') + L"</waarde>"), L"", L"is geen getal"},
        {"total too large", kZep,
         Reeks(L"<waarde>" + std::wstring(308, L'9') + L"</waarde><waarde>" + std::wstring(308, L'9') + L"</waarde>"),
         L"", L"het totaal is te groot"},
        {"bad history 2", kQel, Reeks(L"<waarde>1</waarde>"), L"<reeks>", L"Historie 2 is geen geldige XML"},
        // Resolved, the entity would read as the number 42 and the call would succeed.
        {"external entity is not fetched", kDov,
         L"<?xml version=\"1.0\"?><!DOCTYPE reeks [<!ENTITY x SYSTEM \"" + EntityFile() +
             L"\">]><reeks><waarde>&x;</waarde></reeks>",
         L"", L"Invoer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The output variable starts with a marker text, so that anything a failing engine wrote
        // to it would show. History 1 stays empty, which leaves history 2 as the only history in
        // the Qel case.
        const EngineRun run = Compute(c.progId, c.input, L"", c.history2, L"ongewijzigd");
        // The dispatch layer reports this code in place of the engine's own HRESULT once it has
        // filled in the exception details from the error object.
        EXPECT_EQ(DISP_E_EXCEPTION, run.call.hr);
        EXPECT_NE(std::wstring::npos, run.call.description.find(c.description))
            << std::string(run.call.description.begin(), run.call.description.end());
        // ReportError passes the ProgID as the source. The comparison is by content, since one
        // side is a std::wstring.
        EXPECT_EQ(c.progId, run.call.source);
        EXPECT_EQ(L"ongewijzigd", run.output);
    }
}

// The example files, loaded and (for Qel and Dov) rewritten to the comma the
// way the harness does, give the results the README shows.
TEST_F(DemoEngines, ExampleFilesGiveTheDocumentedResults) {
    // Loads a file from the examples folder. With rewrite its numbers get a comma, which Dov and
    // Qel expect in this suite; Zep reads full stops, so its text stays as loaded.
    auto load = [](const wchar_t* file, bool rewrite) {
        platform::XmlDocument document;
        document.LoadFromFile(Folder() + L"examples\\" + file);
        std::wstring text = document.Text();
        if (rewrite) harness::NormaliseInPlace(text, L',');
        return text;
    };
    struct Case {
        const wchar_t* progId;
        std::wstring input, history1, history2;
        long code;
        // One expected <reeks> line, searched for within the output, so the stamp needs no
        // masking. For Qel this checks the line of history 2 only.
        std::wstring line;
    };
    // The averages show the rounding to four decimals: 12.2 / 3 gives 4.0667, whereas 195,25 / 2 =
    // 97,625 is written in full.
    const Case cases[] = {
        {kDov, load(L"DovInvoer.xml", true), L"", L"", 0,
         L"<reeks bron=\"invoer\" naam=\"Omzet 2024\" aantal=\"4\" totaal=\"33,5\" gemiddelde=\"8,375\" minimum=\"3\" "
         L"maximum=\"12,5\"/>"},
        {kZep, load(L"ZepInvoer.xml", false), L"", L"", 0,
         L"<reeks bron=\"invoer\" naam=\"Diepgang\" aantal=\"3\" totaal=\"12.2\" gemiddelde=\"4.0667\" "
         L"minimum=\"3.95\" maximum=\"4.2\"/>"},
        {kQel, load(L"QelInvoer.xml", true), load(L"QelHistorie1.xml", true), load(L"QelHistorie2.xml", true), 0,
         L"<reeks bron=\"historie2\" naam=\"Kwartaal 1\" aantal=\"2\" totaal=\"195,25\" gemiddelde=\"97,625\" "
         L"minimum=\"90\" maximum=\"105,25\" verschil=\"124,5\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progId);
        const EngineRun run = Compute(c.progId, c.input, c.history1, c.history2);
        ASSERT_EQ(S_OK, run.call.hr) << std::string(run.call.description.begin(), run.call.description.end());
        EXPECT_EQ(c.code, V_I4(run.call.result.Get()));
        EXPECT_NE(std::wstring::npos, run.output.find(c.line)) << std::string(run.output.begin(), run.output.end());
    }
    // The description has to quote the offending text, so that a user can find the value in the
    // file.
    const EngineRun wrong = Compute(kDov, load(L"DovFout.xml", true));
    EXPECT_EQ(DISP_E_EXCEPTION, wrong.call.hr);
    EXPECT_NE(std::wstring::npos, wrong.call.description.find(L"'twaalf'"));
}

}  // namespace

namespace {

// RekenBatch's exit code on a demo case folder (copied beside this test).
DWORD RunBatchOnCases(const std::wstring& identity) {
    // The NUL handle must be inheritable, or the child process could not use it as its output.
    // Only the exit code counts here, so what the program prints is discarded.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle nul(
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    platform::ProcessStart start;
    start.exe = Folder() + L"..\\bin\\RekenBatch.exe";
    // The expected outputs hold full stops; the suite runs with a comma.
    start.args = {identity, Folder() + L"cases\\" + identity, L"--tolerance", L"0", L"-j", L"1"};
    start.stdHandles = start.inherit = true;
    start.stdOut = start.stdErr = nul.Get();
    try {
        const platform::Process batch(start);
        // A run that takes longer than a minute is ended with exit code 99, which the test reports
        // as a failure instead of hanging.
        if (!batch.Wait(60000)) batch.Terminate(99);
        // Termination completes asynchronously, so the process gets up to five seconds to end
        // before its exit code is read. After a normal end this wait returns at once.
        batch.Wait(5000);
        return batch.ExitCode();
    } catch (const platform::EOSError& e) {
        return e.ErrorCode();
    }
}

}  // namespace

// Each identity serves both as the program's first argument and as the name of its folder under
// cases. EXPECT_EQ lets the remaining identities run after one has failed.
TEST_F(DemoEngines, CaseFoldersPassThroughRekenBatch) {
    for (const wchar_t* identity : {L"Qel", L"Dov", L"Zep"})
        EXPECT_EQ(0u, RunBatchOnCases(identity)) << std::string(identity, identity + 3);
}
