// The binding against an out-of-process engine (RekenTestServer.exe): the same
// calls, with the by-reference strings crossing the process boundary.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

using engine::AutoObject;
using engine::DispArg;

// Calls the engine registered as RekenTest.Lokaal through AutoObject and checks what comes back.
// One call passes an integer and three strings by reference and expects the locals themselves to
// be changed. Two further calls must fail, one inside the engine and one on an unknown method
// name, each with its own exception class and message.
TEST_F(EngineTest, LocalServerAnswersAcrossProcesses) {
    AutoObject engine = AutoObject::Create(L"RekenTest.Lokaal");
    EXPECT_EQ(engine::VariantToText(engine.Call(L"GetVersieDll", DISPATCH_METHOD | DISPATCH_PROPERTYGET)),
              L"RekenTest 1.0");

    long a = 0;
    std::wstring input = L"<r rekentest=\"vervang\">\u20ac</r>";
    std::wstring hist1;
    std::wstring hist2 = L"<h2/>";
    std::wstring output;
    // The reference arguments are bound to the locals above, so the checks after the call read the
    // engine's answers straight from them.
    std::vector<DispArg> args{DispArg::IntRef(a),     DispArg::Str(L"E:\\Map\\"), DispArg::StrRef(input),
                              DispArg::StrRef(hist1), DispArg::StrRef(hist2),     DispArg::StrRef(output)};
    EXPECT_EQ(engine::VariantToInt(engine.Call(L"GetUitvoerQel", DISPATCH_METHOD, args)), 0);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(input, L"vervangen");
    EXPECT_EQ(hist1, L"vervangen");
    EXPECT_EQ(hist2, L"vervangen");
    // The report shows the arguments as they arrived: a is 0 here although the local now holds 7,
    // and hist1 is still empty.
    EXPECT_EQ(output,
              L"<?xml version=\"1.0\"?>\n<ontvangen methode=\"GetUitvoerQel\" a=\"0\" s=\"E:\\Map\\\">\n"
              L"  <invoer>&lt;r rekentest=&quot;vervang&quot;&gt;\u20ac&lt;/r&gt;</invoer>\n"
              L"  <hist1></hist1><hist2>&lt;h2/&gt;</hist2>\n</ontvangen>\n");

    std::wstring failing = L"<r rekentest=\"fout\"/>";
    std::wstring none;
    std::vector<DispArg> bad{DispArg::Int(3), DispArg::Str(L"C:\\"), DispArg::StrRef(failing), DispArg::StrRef(none)};
    EXPECT_EQ(MessageOf<platform::EOleException>([&] { engine.Call(L"GetUitvoerZep", DISPATCH_METHOD, bad); }),
              L"Rekenfout in engine");
    EXPECT_EQ(MessageOf<platform::EOleError>([&] { engine.Call(L"Bestaatniet", DISPATCH_METHOD); }),
              L"Method 'Bestaatniet' not supported by automation object");
}
