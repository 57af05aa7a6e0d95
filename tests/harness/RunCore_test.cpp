// The run core without a window: the real test engine, real MSXML and real
// files. What arrives at the engine is read from the echo engine's report.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <type_traits>

#include "engine/AutoObject.h"
#include "harness/window/Identity.h"
#include "harness/run/RunCore.h"
#include "harness/run/RunPaths.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComInit.h"
#include "platform/base/Exception.h"
#include "platform/xml/Msxml.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"

namespace {

using harness::Identity;
using harness::RunFiles;
using harness::RunSettings;
using testsupport::Utf8;

// One Greek, one Cyrillic and one Chinese letter. They go into folder and file names below, so a
// step that drops or replaces such letters in a path makes these tests fail.
const std::wstring kForeign = L"\u03a9\u0416\u6587";

// A written output file as the XML facility reads it back.
std::wstring FileText(const std::wstring& path) {
    platform::XmlDocument document;
    document.LoadFromFile(path);
    return document.Text();
}

// True for a folder as well as a file, because the attributes of both can be read.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// One value of the echo engine's report, by XPath; "<none>" when absent.
std::wstring ReportValue(const std::wstring& report, const wchar_t* xpath) {
    // An element or attribute that is there but empty gives L"", so callers can tell it apart from
    // one that is absent. A report that does not parse is recorded as a failure and the query
    // still runs, finding nothing.
    auto doc = platform::CreateDomDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    platform::Bstr text(report);
    doc->loadXML(text.Get(), &ok);
    EXPECT_EQ(ok, VARIANT_TRUE) << Utf8(report);
    platform::ComPtr<IXMLDOMNode> node;
    platform::Bstr query{std::wstring(xpath)};
    // A query without a match succeeds with S_FALSE and a null node, which FAILED does not catch,
    // so the node itself has to be tested too.
    if (FAILED(doc->selectSingleNode(query.Get(), node.Put())) || !node) return L"<none>";
    platform::Bstr value;
    node->get_text(value.Put());
    return value.Text();
}

// Each test runs once per program row. The fixture holds one engine for the whole test, so the
// calls within a test share that object.
class RunCoreTest : public ::testing::TestWithParam<const Identity*> {
protected:
    void SetUp() override {
        // Registration comes first, because Create finds the engine by its progId.
        testsupport::RegisterTestEngines();
        engine = engine::AutoObject::Create(GetParam()->progId);
    }
    // Lets go of the engine while COM is certainly still initialised, before the members are
    // destroyed.
    void TearDown() override { engine.Clear(); }

    const Identity& Row() const { return *GetParam(); }

    // Writes an input file in the test's folder and returns its path. The mode goes into the
    // rekentest attribute, which tells the test engine how to behave. The content is pasted in as
    // markup, so it must be well-formed XML itself.
    std::wstring Input(const std::wstring& relative, const std::wstring& mode = L"echo",
                       const std::wstring& content = L"<r>1.5 2,5</r>") {
        const std::wstring xml =
            L"<?xml version=\"1.0\"?><invoer rekentest=\"" + mode + L"\">" + content + L"</invoer>";
        return dir.MakeFile(relative, Utf8(xml));
    }

    // Declared before the engine on purpose: members are destroyed in reverse order, so COM
    // outlives the engine object.
    platform::ComInit com;
    engine::AutoObject engine;
    testsupport::TempFolder dir{L"core " + kForeign};
};

TEST_P(RunCoreTest, ArgumentsAndOutputOfARun) {
    // MakeFolder has to run before the next line puts the file into that folder. Folder and file
    // carry the same name, so both parts of the path are tested with foreign letters.
    const std::wstring input = dir.MakeFolder(kForeign) + L"\\" + kForeign + L".xml";
    Input(kForeign + L"\\" + kForeign + L".xml");
    RunSettings settings;
    // Only the number matters. 0x10052 is 65618, which needs more than 16 bits, so a handle cut to
    // a short would arrive as 82.
    settings.window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x10052));

    // The three empty paths mean no histories and no chosen output, so Run has to derive the
    // output path from the input.
    const harness::RunResult result = harness::Run(Row(), engine, RunFiles{input, L"", L"", L""}, settings);

    EXPECT_EQ(result.resultCode, 0);
    EXPECT_EQ(result.outputPath, harness::OutputPath(input));
    ASSERT_TRUE(Exists(result.outputPath));
    const std::wstring report = FileText(result.outputPath);
    EXPECT_EQ(ReportValue(report, L"/ontvangen/@methode"), Row().computeMethod);
    // The engine gets the input's folder with a closing backslash, not the path of the file.
    EXPECT_EQ(ReportValue(report, L"/ontvangen/@s"), dir.Path() + L"\\" + kForeign + L"\\");
    switch (Row().firstArgument) {
        case harness::FirstArgument::IntegerByRef:
            // With this first argument the histories are passed too, and missing ones arrive as
            // empty elements. With a window handle the call has no histories, so the elements are
            // absent.
            EXPECT_EQ(ReportValue(report, L"/ontvangen/@a"), L"0");
            EXPECT_EQ(ReportValue(report, L"/ontvangen/hist1"), L"");
            EXPECT_EQ(ReportValue(report, L"/ontvangen/hist2"), L"");
            break;
        case harness::FirstArgument::WindowHandle:
            EXPECT_EQ(ReportValue(report, L"/ontvangen/@h"), std::to_wstring(0x10052));
            EXPECT_EQ(ReportValue(report, L"/ontvangen/hist1"), L"<none>");
            break;
    }
}

TEST_P(RunCoreTest, NormalisesOnlyWhereTheRowSaysSo) {
    const std::wstring input = Input(L"in.xml", L"echo", L"<r>1.5 2,5</r>");
    for (const wchar_t separator : {L'.', L','}) {
        SCOPED_TRACE(separator);
        RunSettings settings;
        settings.decimalSeparator = separator;
        // CallEngine gives the engine's answer without saving it, so both separators can be tried
        // on one input file.
        const harness::EngineAnswer answer =
            harness::CallEngine(Row(), engine, RunFiles{input, L"", L"", L""}, settings);
        const std::wstring invoer = ReportValue(answer.outputText, L"/ontvangen/invoer");
        // For a row that normalises, "1.5 2,5" becomes "1.5 2.5" with a point and "1,5 2,5" with a
        // comma. A row that does not normalise passes the text on unchanged with either separator.
        const std::wstring expected = !Row().normalises ? L"1.5 2,5" : separator == L'.' ? L"1.5 2.5" : L"1,5 2,5";
        EXPECT_NE(invoer.find(L"<r>" + expected + L"</r>"), std::wstring::npos) << Utf8(invoer);
        // The declaration keeps its version either way.
        EXPECT_EQ(invoer.find(L"version=\"1,0\""), std::wstring::npos) << Utf8(invoer);
    }
}

TEST_P(RunCoreTest, EveryFailureKeepsItsClassAndMessage) {
    using Check = std::function<void(const platform::Exception&)>;
    // The text is captured by value, because the check is stored in the table and runs after this
    // lambda's argument is gone.
    const auto messageIs = [](const std::wstring& text) {
        return Check([text](const platform::Exception& e) { EXPECT_EQ(e.Message(), text); });
    };
    // The null pointer only carries the type and is never dereferenced. The cast also accepts
    // derived classes, so with platform::Exception as the kind just the non-empty message is
    // really tested.
    const auto kindIs = [](auto* kind) {
        using Kind = std::remove_pointer_t<decltype(kind)>;
        return Check([](const platform::Exception& e) {
            EXPECT_NE(dynamic_cast<const Kind*>(&e), nullptr) << Utf8(e.Message());
            EXPECT_FALSE(e.Message().empty());
        });
    };
    // An engine variable that holds no object.
    const engine::AutoObject none;
    const struct {
        const char* name;
        std::wstring input;  // empty: an input that does not exist
        const engine::AutoObject* engine;
        Check check;
        bool called;  // the engine was reached, so the output path matters
    } cases[] = {
        {"missing input", L"", &engine, kindIs(static_cast<platform::Exception*>(nullptr)), false},
        {"broken input", dir.MakeFile(L"kapot.xml", "<?xml version=\"1.0\"?><invoer>"), &engine,
         kindIs(static_cast<platform::EXmlError*>(nullptr)), false},
        {"no engine", Input(L"geen.xml"), &none, messageIs(L"Invalid variant operation"), false},
        {"engine error", Input(L"fout.xml", L"fout"), &engine, messageIs(L"Rekenfout in engine"), true},
        {"result no number", Input(L"geengetal.xml", L"geengetal"), &engine,
         kindIs(static_cast<platform::EVariantTypeCastError*>(nullptr)), true},
        {"output no xml", Input(L"geenxml.xml", L"geenxml"), &engine,
         kindIs(static_cast<platform::EXmlError*>(nullptr)), true},
        {"engine crash", Input(L"crash.xml", L"crash"), &engine,
         kindIs(static_cast<platform::EExternalException*>(nullptr)), true},
    };
    // All rows but "no engine" use the same engine object. The crash is the last row, so no other
    // row calls the engine after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing creates weg.xml, so the path is valid but the file is missing.
        const RunFiles files{c.input.empty() ? dir / L"weg.xml" : c.input, L"", L"", L""};
        try {
            harness::Run(Row(), *c.engine, files, RunSettings{});
            ADD_FAILURE() << "no failure";
        } catch (const platform::Exception& e) {
            c.check(e);
        }
        // Checked after each failure, whatever its kind: no output may be left at the default
        // path, not even a partial one.
        EXPECT_FALSE(Exists(harness::OutputPath(files.input)));
    }
}

TEST_P(RunCoreTest, EmptyOutputWritesNothingAndAChosenOutputPathIsUsed) {
    const std::wstring leeg = Input(L"leeg.xml", L"leeg");
    // In this mode the engine succeeds with an empty output text. Run reports that by an empty
    // output path instead of writing an empty file.
    const harness::RunResult none = harness::Run(Row(), engine, RunFiles{leeg, L"", L"", L""}, RunSettings{});
    EXPECT_EQ(none.outputPath, L"");
    EXPECT_FALSE(Exists(harness::OutputPath(leeg)));

    const std::wstring input = Input(L"negatief.xml", L"negatief");
    const std::wstring elsewhere = dir.MakeFolder(L"uit " + kForeign) + L"\\resultaat.xml";
    const harness::RunResult result = harness::Run(Row(), engine, RunFiles{input, L"", L"", elsewhere}, RunSettings{});
    // A negative code is a result like any other: it is returned and the output is still saved.
    EXPECT_EQ(result.resultCode, -3);
    EXPECT_EQ(result.outputPath, elsewhere);
    EXPECT_TRUE(Exists(elsewhere));
    EXPECT_FALSE(Exists(harness::OutputPath(input)));
}

TEST_P(RunCoreTest, AFailedSaveKeepsTheEarlierOutput) {
    const std::wstring input = Input(L"in.xml");
    const std::wstring output = harness::OutputPath(input);
    // This is the default output path of in.xml, so it stands for the output of an earlier run.
    dir.MakeFile(L"in_out.xml", "<eerder/>");
    // The folder does not exist, so the save fails after the engine has already answered.
    const std::wstring missingFolder = dir / L"bestaat niet\\uit.xml";
    EXPECT_THROW(harness::Run(Row(), engine, RunFiles{input, L"", L"", missingFolder}, RunSettings{}),
                 platform::Exception);
    EXPECT_EQ(testsupport::ReadBytes(output), "<eerder/>");
}

INSTANTIATE_TEST_SUITE_P(Rows, RunCoreTest,
                         ::testing::Values(&harness::kTestQelReken, &harness::kTestDovReken, &harness::kTestZepReken),
                         [](const ::testing::TestParamInfo<const Identity*>& info) {
                             // The name is narrowed letter by letter, which suits plain ASCII
                             // names. The test framework accepts only ASCII letters, digits and
                             // underscores here.
                             const std::wstring name = info.param->deliverable;
                             return std::string(name.begin(), name.end());
                         });

// The histories: a chosen file that is gone is an empty text, and each loaded
// one is normalised like the input.
TEST(RunCoreHistoryTest, HistoriesThatAreThereArePassedNormalised) {
    // Declared first, so that it is destroyed after the engine below.
    platform::ComInit com;
    testsupport::RegisterTestEngines();
    const engine::AutoObject engine = engine::AutoObject::Create(harness::kTestQelReken.progId);
    testsupport::TempFolder dir{L"hist " + kForeign};
    const std::wstring input = dir.MakeFile(L"in.xml", "<invoer rekentest=\"echo\"/>");
    const std::wstring hist = dir.MakeFile(kForeign + L".xml", "<h>1.5</h>");
    RunSettings settings;
    // The history holds 1.5, so only a comma makes the normalising visible.
    settings.decimalSeparator = L',';
    const struct {
        std::wstring hist1, hist2;
        bool has1, has2;
    } cases[] = {
        {L"", hist, false, true},
        {hist, dir / L"weg.xml", true, false},
        {dir.Path(), L"", false, false},  // a folder is no file
    };
    for (const auto& c : cases) {
        const harness::EngineAnswer answer =
            harness::CallEngine(harness::kTestQelReken, engine, RunFiles{input, c.hist1, c.hist2, L""}, settings);
        const std::wstring h1 = ReportValue(answer.outputText, L"/ontvangen/hist1");
        const std::wstring h2 = ReportValue(answer.outputText, L"/ontvangen/hist2");
        EXPECT_EQ(h1.empty(), !c.has1) << Utf8(h1);
        EXPECT_EQ(h2.empty(), !c.has2) << Utf8(h2);
        for (const std::wstring& h : {h1, h2}) {
            if (!h.empty()) {
                EXPECT_NE(h.find(L"<h>1,5</h>"), std::wstring::npos) << Utf8(h);
            }
        }
    }
}

}  // namespace
