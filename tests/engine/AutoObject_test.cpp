// The automation binding against the real test engine (RekenTest.dll) and a
// system automation server.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "tests/support/ScopedEnv.h"

using engine::AutoObject;
using engine::DispArg;
using testsupport::ScopedEnv;

namespace {

// Both flags together let a server answer whether it offers the name as a method or as a property.
// The version is asked for this way; the calculations use DISPATCH_METHOD alone.
const WORD kGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// Builds the report that the test engine is expected to give back about the arguments it received.
// Nothing is escaped here, so callers pass attr, input and hist as they stand in the XML. With
// hist null the history lines are left out, as for the methods that take no history.
std::wstring Report(const std::wstring& method, const std::wstring& attr, const std::wstring& folder,
                    const std::wstring& input, const std::wstring* hist = nullptr) {
    std::wstring r = L"<?xml version=\"1.0\"?>\n<ontvangen methode=\"" + method + L"\" " + attr + L" s=\"" + folder +
                     L"\">\n  <invoer>" + input + L"</invoer>\n";
    if (hist) r += *hist;
    return r + L"</ontvangen>\n";
}

}  // namespace

// The same object is asked twice. The second answer follows the environment variable set in
// between, so the version is neither kept from the first call nor cut to plain ASCII on the way.
TEST_F(EngineTest, VersionComesBackAsText) {
    AutoObject engine = AutoObject::Create(L"QelReken.QelData");
    EXPECT_EQ(engine::VariantToText(engine.Call(L"GetVersieDll", kGet)), L"RekenTest 1.0");
    ScopedEnv custom(L"REKENTEST_VERSIE", L"Versie 2.5 \u00e9\u20ac");
    EXPECT_EQ(engine::VariantToText(engine.Call(L"GetVersieDll", kGet)), L"Versie 2.5 \u00e9\u20ac");
}

// H by value, S as UTF-16 text (characters outside any 8-bit code page
// survive), input by reference; the empty output variable is filled.
TEST_F(EngineTest, DovAndZepArgumentsArriveInOrder) {
    for (const wchar_t* progId : {L"DovReken.DovData", L"ZepReken.ZepData"}) {
        // The first letter of the class name picks the method: D gives GetUitvoerDov, otherwise
        // GetUitvoerZep.
        const std::wstring method = std::wstring(L"GetUitvoer") + (progId[0] == L'D' ? L"Dov" : L"Zep");
        AutoObject engine = AutoObject::Create(progId);
        std::wstring input = L"<a x=\"1.5\">\u0141\u00f3d\u017a</a>";
        std::wstring output;
        // 65794 is 0x10102, so a number cut to 16 bits would arrive as 258. The by-reference
        // arguments point at the local strings, which therefore have to outlive the call.
        std::vector<DispArg> args{DispArg::Int(65794), DispArg::Str(L"C:\\Data\\\u0141\u00f3d\u017a\\"),
                                  DispArg::StrRef(input), DispArg::StrRef(output)};
        platform::Variant code = engine.Call(method, DISPATCH_METHOD, args);
        EXPECT_EQ(engine::VariantToInt(code), 0);
        // Passing by reference must not change a text that the engine left alone.
        EXPECT_EQ(input, L"<a x=\"1.5\">\u0141\u00f3d\u017a</a>");
        // The report holds the input as XML text, so its angle brackets and quotes are expected as
        // entities.
        EXPECT_EQ(output, Report(method, L"h=\"65794\"", L"C:\\Data\\\u0141\u00f3d\u017a\\",
                                 L"&lt;a x=&quot;1.5&quot;&gt;\u0141\u00f3d\u017a&lt;/a&gt;"));
    }
}

// "vervang": the engine frees every by-reference string and puts new ones
// there; the caller's variables must hold the new texts, A the new number.
TEST_F(EngineTest, QelReplacedStringsAreReadBack) {
    AutoObject engine = AutoObject::Create(L"QelReken.QelData");
    // Goes in as 0 and comes out as 7. The report below still says a="0", because it shows what
    // arrived and not what the engine put there afterwards.
    long a = 0;
    std::wstring input = L"<r rekentest=\"vervang\"/>";
    std::wstring hist1 = L"<h1/>";
    std::wstring hist2;  // no history file: empty
    std::wstring output;
    std::vector<DispArg> args{DispArg::IntRef(a),     DispArg::Str(L"D:\\"),  DispArg::StrRef(input),
                              DispArg::StrRef(hist1), DispArg::StrRef(hist2), DispArg::StrRef(output)};
    EXPECT_EQ(engine::VariantToInt(engine.Call(L"GetUitvoerQel", DISPATCH_METHOD, args)), 0);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(input, L"vervangen");
    EXPECT_EQ(hist1, L"vervangen");
    // A string that went in empty is read back like the others.
    EXPECT_EQ(hist2, L"vervangen");
    // The history texts as they arrived, before the replacement; the empty hist2 shows up as an
    // empty element.
    const std::wstring hist = L"  <hist1>&lt;h1/&gt;</hist1><hist2></hist2>\n";
    EXPECT_EQ(output,
              Report(L"GetUitvoerQel", L"a=\"0\"", L"D:\\", L"&lt;r rekentest=&quot;vervang&quot;/&gt;", &hist));
}

// The result code and the output are separate: a negative code comes with a full report, and code
// 0 with an empty text or one that is not XML. The call throws for none of these.
TEST_F(EngineTest, ResultCodesAndOutputs) {
    struct Case {
        const wchar_t* mode;
        long code;
        const wchar_t* output;  // nullptr: the report
    };
    const Case cases[] = {
        {L"negatief", -3, nullptr},
        {L"leeg", 0, L""},
        {L"geenxml", 0, L"dit is geen xml"},
    };
    AutoObject engine = AutoObject::Create(L"DovReken.DovData");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.mode)));
        std::wstring input = std::wstring(L"<a rekentest=\"") + c.mode + L"\"/>";
        // Kept apart because input itself is passed by reference and could be changed by the call.
        const std::wstring sent = input;
        std::wstring output;
        std::vector<DispArg> args{DispArg::Int(1), DispArg::Str(L"C:\\"), DispArg::StrRef(input),
                                  DispArg::StrRef(output)};
        EXPECT_EQ(engine::VariantToInt(engine.Call(L"GetUitvoerDov", DISPATCH_METHOD, args)), c.code);
        // An expected text is compared whole. Without one, only the start is: rfind with position
        // 0 gives 0 exactly when the output begins with that text.
        if (c.output)
            EXPECT_EQ(output, c.output);
        else
            EXPECT_EQ(output.rfind(L"<?xml version=\"1.0\"?>\n<ontvangen methode=\"GetUitvoerDov\" h=\"1\"", 0), 0u);
        EXPECT_EQ(input, sent);
    }
}

// The call itself succeeds and returns a variant holding text. The error comes only when
// VariantToInt is asked for a number, and it names both types.
TEST_F(EngineTest, TextResultIsNoInteger) {
    AutoObject engine = AutoObject::Create(L"ZepReken.ZepData");
    std::wstring input = L"<a rekentest=\"geengetal\"/>";
    std::wstring output;
    std::vector<DispArg> args{DispArg::Int(1), DispArg::Str(L"C:\\"), DispArg::StrRef(input), DispArg::StrRef(output)};
    platform::Variant result = engine.Call(L"GetUitvoerZep", DISPATCH_METHOD, args);
    EXPECT_EQ(MessageOf<platform::EVariantTypeCastError>([&] { engine::VariantToInt(result); }),
              L"Could not convert variant of type (OleStr) into type (Integer)");
}

// The engine's description, less trailing full stops, reaches the caller.
TEST_F(EngineTest, EngineErrorCarriesItsDescription) {
    AutoObject engine = AutoObject::Create(L"DovReken.DovData");
    std::wstring input = L"<a rekentest=\"fout\"/>";
    // A known text from before the call, so that any write to the caller's variable would show.
    std::wstring output = L"vooraf";
    std::vector<DispArg> args{DispArg::Int(1), DispArg::Str(L"C:\\"), DispArg::StrRef(input), DispArg::StrRef(output)};
    try {
        engine.Call(L"GetUitvoerDov", DISPATCH_METHOD, args);
        // Reached only when the call returns normally, which would otherwise let the test pass
        // without checking anything.
        ADD_FAILURE() << "nothing thrown";
    } catch (const platform::EOleException& e) {
        EXPECT_EQ(e.Message(), L"Rekenfout in engine");
        EXPECT_EQ(e.ErrorCode(), E_FAIL);
        EXPECT_EQ(e.Source(), L"RekenTest");
    }
    EXPECT_EQ(output, L"vooraf");  // a failed call leaves the caller's strings alone

    // From here on the version call fails as well. It takes no arguments and uses kGet, so the
    // description has to arrive on that path too.
    ScopedEnv fails(L"REKENTEST_VERSIE", L"fout");
    EXPECT_EQ(MessageOf<platform::EOleException>([&] { engine.Call(L"GetVersieDll", kGet); }),
              L"Versie niet beschikbaar");
}

TEST_F(EngineTest, UnknownMethodIsNamed) {
    AutoObject engine = AutoObject::Create(L"ZepReken.ZepData");
    EXPECT_EQ(MessageOf<platform::EOleError>([&] { engine.Call(L"GetUitvoerQelX", DISPATCH_METHOD); }),
              L"Method 'GetUitvoerQelX' not supported by automation object");
    // A system automation server that has no such method.
    AutoObject dictionary = AutoObject::Create(L"Scripting.Dictionary");
    EXPECT_EQ(MessageOf<platform::EOleError>([&] { dictionary.Call(L"GetVersieDll", kGet); }),
              L"Method 'GetVersieDll' not supported by automation object");
}

// A failing status without a description: the system's text for the code.
TEST_F(EngineTest, OtherFailuresUseTheSystemText) {
    AutoObject engine = AutoObject::Create(L"QelReken.QelData");
    // GetVersieDll takes no arguments, so one too many makes the call fail with a plain status.
    std::vector<DispArg> extra{DispArg::Int(1)};
    try {
        engine.Call(L"GetVersieDll", kGet, extra);
        ADD_FAILURE() << "nothing thrown";
    } catch (const platform::EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), DISP_E_BADPARAMCOUNT);
        EXPECT_EQ(e.Message(), platform::OleErrorMessage(DISP_E_BADPARAMCOUNT));
        EXPECT_FALSE(e.Message().empty());
        // System message texts usually end in a line break, which must be gone before the text is
        // shown.
        EXPECT_NE(e.Message().back(), L'\n');
    }
}

// An object can be empty in two ways, never filled or cleared after use, and both must give the
// same error.
TEST_F(EngineTest, EmptyObjectReachesNoEngine) {
    AutoObject empty;
    EXPECT_TRUE(empty.Empty());
    long a = 0;
    std::wstring text = L"x";
    // With by-reference arguments the call must fail before anything is written back, so text
    // keeps its "x".
    std::vector<DispArg> args{DispArg::IntRef(a), DispArg::StrRef(text)};
    EXPECT_EQ(MessageOf<platform::EVariantInvalidOpError>([&] { empty.Call(L"GetVersieDll", kGet); }),
              L"Invalid variant operation");
    EXPECT_EQ(MessageOf<platform::EVariantInvalidOpError>([&] { empty.Call(L"GetUitvoerQel", DISPATCH_METHOD, args); }),
              L"Invalid variant operation");
    EXPECT_EQ(text, L"x");

    AutoObject released = AutoObject::Create(L"QelReken.QelData");
    released.Clear();
    EXPECT_TRUE(released.Empty());
    EXPECT_EQ(MessageOf<platform::EVariantInvalidOpError>([&] { released.Call(L"GetVersieDll", kGet); }),
              L"Invalid variant operation");
}

// Creation can fail at two points: the name is unknown, which gives CO_E_CLASSSTRING, or the name
// is known but its class cannot be had.
TEST_F(EngineTest, CreationFailsWithoutRegisteredClass) {
    try {
        AutoObject::Create(L"RekenTest.Onbekend");
        ADD_FAILURE() << "created";
    } catch (const platform::EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), CO_E_CLASSSTRING);
    }
    // The engine refuses as an unregistered class does, for this process only.
    testsupport::NoEngineScope noEngine;
    try {
        AutoObject::Create(L"QelReken.QelData");
        ADD_FAILURE() << "created";
    } catch (const platform::EOleSysError& e) {
        EXPECT_TRUE(testsupport::IsClassNotRegistered(e.ErrorCode())) << std::hex << e.ErrorCode();
    }
}
