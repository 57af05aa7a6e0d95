// The calculation run, end to end: the real main window's compute button, the
// real test engine, real MSXML, real files and real error boxes.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "harness/run/RunPaths.h"
#include "platform/com/Bstr.h"
#include "platform/base/FormatSettings.h"
#include "platform/xml/Msxml.h"
#include "tests/harness/FormFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Separator.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"
#include "tests/support/UiDriver.h"

namespace {

using formtest::AppScope;
using harness::Identity;
using testsupport::MessageBoxView;

const std::wstring kForeign = L"\u03a9\u0416\u6587";
const std::wstring kOld = L"oud";  // what the labels show before a run
// Used with regex_match, so the whole caption has to fit: digits, one mark and exactly two
// decimals, as in "0.03".
const wchar_t kElapsedPattern[] = L"\\d+[.,]\\d\\d";

using testsupport::ReadBytes;
using testsupport::Utf8;

// True for a folder as well as a file; a path whose attributes cannot be read counts as absent.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Counts the files directly in the folder. Subfolders are neither counted nor searched, which the
// test on Unicode paths relies on.
size_t CountFiles(const std::wstring& folder) {
    size_t n = 0;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    // FindFirstFileW has already filled in the first entry, so the body has to run before the next
    // one is fetched.
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return n;
}

// What the echo engine reported, read from the written output file.
struct Received {
    std::wstring method, a, h, s, invoer, hist1, hist2;
};

Received ReadReport(const std::wstring& outputPath) {
    auto doc = platform::CreateDomDocument();
    platform::Variant source;
    V_VT(source.Get()) = VT_BSTR;
    // Detach gives up the wrapper's hold on the string, leaving the variant as its one owner.
    V_BSTR(source.Get()) = platform::Bstr(outputPath).Detach();
    // Starts as false, so a load that fails without setting it is reported too.
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc->load(*source.Get(), &ok);
    EXPECT_EQ(ok, VARIANT_TRUE) << Utf8(outputPath);
    auto text = [&](const wchar_t* xpath) {
        platform::ComPtr<IXMLDOMNode> node;
        // The braces matter: with round brackets this line would declare a function named query
        // instead of a variable.
        platform::Bstr query(std::wstring{xpath});
        if (FAILED(doc->selectSingleNode(query.Get(), node.Put())) || !node) return std::wstring(L"<none>");
        platform::Bstr value;
        node->get_text(value.Put());
        return value.Text();
    };
    // The values fill Received by position, so their order has to follow its fields.
    return {text(L"/ontvangen/@methode"), text(L"/ontvangen/@a"),    text(L"/ontvangen/@h"),   text(L"/ontvangen/@s"),
            text(L"/ontvangen/invoer"),   text(L"/ontvangen/hist1"), text(L"/ontvangen/hist2")};
}

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// Each test runs once for every program identity in kVariants, and the expectations branch on that
// identity where the programs differ.
class RunTest : public ::testing::TestWithParam<const Identity*> {
protected:
    void SetUp() override {
        testsupport::RegisterTestEngines();
        form = &scope.CreateMainForm(*GetParam());
        form->Show();
    }
    // Identities are compared by address, so the parameter has to point at the shared object and
    // not at a copy.
    bool Qel() const { return GetParam() == &harness::kTestQelReken; }

    // Writes an input file; `mode` selects what the test engine does.
    std::wstring Input(const std::wstring& relative, const std::wstring& mode = L"echo",
                       const std::wstring& content = L"<r>1.5 2,5</r>") {
        // The content goes in as raw markup, unescaped, so a caller can pass elements and
        // comments. The default holds both 1.5 and 2,5, so a test can see which of the two marks
        // was changed.
        const std::wstring xml =
            L"<?xml version=\"1.0\"?><invoer rekentest=\"" + mode + L"\">" + content + L"</invoer>";
        return dir.MakeFile(relative, Utf8(xml));
    }

    void SetLabels(const std::wstring& reken, const std::wstring& uitvoer, const std::wstring& foutcode) {
        form->LblReken->SetCaption(reken);
        form->LblUitvoer->SetCaption(uitvoer);
        form->LblFoutcode->SetCaption(foutcode);
    }

    // Presses the compute button as the user does; every box is answered "OK".
    std::vector<MessageBoxView> Press(const std::wstring& input) {
        TForm1Probe::SetInvoerPad(*form, input);
        // Reset before each press, so a label that still shows kOld afterwards was not touched by
        // this very run, even when several runs share a form.
        SetLabels(kOld, kOld, kOld);
        const HWND button = form->Button2->Handle();
        // The click is sent, not posted, so the call returns only when the button's handler has
        // finished. The labels and files can therefore be checked as soon as Press returns.
        return testsupport::DriveMessageBoxes([button] { SendMessageW(button, BM_CLICK, 0, 0); });
    }

    // TestQelReken puts a line of its own before the message. With an empty message this gives
    // just that prefix, which is empty for the other programs, so one starts-with check serves
    // them all.
    std::wstring BoxText(const std::wstring& message) const {
        return Qel() ? L"Fout in aanroep DLL\n" + message : message;
    }

    // Members are set up before SetUp runs, so the '.' separator is in force when the form is
    // created. They are destroyed in reverse order, the folder first and the application scope
    // last.
    AppScope scope;
    testsupport::ScopedThreadSeparator separator{L'.'};
    TForm1* form = nullptr;
    testsupport::TempFolder dir{L"run " + kForeign};
};

TEST_P(RunTest, LabelsBoxesAndOutputForEveryWayARunEnds) {
    enum Reken { Unchanged, Empty, Elapsed };
    // The rows show the order in which a run fills the labels. "fout" leaves the time empty, so it
    // is cleared before the engine's answer is known. "geenxml" shows a time but keeps the old
    // result code and output, so the time is set before the answer is handled and the other two
    // only after that. "leeg" shows that an empty answer is no error: code 0, no file and no box.
    const struct {
        const wchar_t* mode;
        const char* content;  // raw input file, when not the engine's mode
        const char* hist1;    // raw history-1 file; rows with one are for programs with histories
        Reken reken;
        bool output;              // output file written and shown
        const wchar_t* foutcode;  // nullptr: unchanged
        const wchar_t* box;       // message in the error box; L"" any; nullptr none
    } cases[] = {
        {L"echo", nullptr, nullptr, Elapsed, true, L"0", nullptr},
        {L"negatief", nullptr, nullptr, Elapsed, true, L"-3", nullptr},
        {L"ansi", nullptr, nullptr, Elapsed, true, L"0", nullptr},
        {L"leeg", nullptr, nullptr, Elapsed, false, L"0", nullptr},
        {L"fout", nullptr, nullptr, Empty, false, nullptr, L"Rekenfout in engine"},
        {L"geengetal", nullptr, nullptr, Empty, false, nullptr, L""},
        {L"crash", nullptr, nullptr, Empty, false, nullptr, L""},
        {L"geenxml", nullptr, nullptr, Elapsed, false, nullptr, L""},
        {L"kapotte invoer", "<?xml version=\"1.0\"?><invoer rekentest=\"echo\">", nullptr, Empty, false, nullptr, L""},
        // The engine would echo a sound input; the broken history stops the run before the call.
        {L"kapotte historie", "<invoer rekentest=\"echo\">1.5</invoer>", "<?xml version=\"1.0\"?><h>1.5", Empty, false,
         nullptr, L""},
    };
    for (const auto& c : cases) {
        if (c.hist1 && !GetParam()->hasHistories) continue;
        SCOPED_TRACE(Utf8(c.mode));
        // With raw content the mode only names the file. Each row has its own file name, so an
        // output left by an earlier row cannot satisfy the check on this one.
        const std::wstring input = c.content ? dir.MakeFile(std::wstring(c.mode) + L".xml", c.content)
                                             : Input(std::wstring(c.mode) + L".xml", c.mode);
        const std::wstring output = harness::OutputPath(input);
        // Set for each row, also to empty, so that the broken history of one row does not carry
        // over into the next run.
        TForm1Probe::SetHist1Pad(*form, c.hist1 ? dir.MakeFile(std::wstring(c.mode) + L" h1.xml", c.hist1) : L"");
        const auto boxes = Press(input);

        switch (c.reken) {
            case Unchanged: EXPECT_EQ(form->LblReken->Caption(), kOld); break;
            case Empty: EXPECT_EQ(form->LblReken->Caption(), L""); break;
            case Elapsed:
                EXPECT_TRUE(std::regex_match(form->LblReken->Caption(), std::wregex(kElapsedPattern)))
                    << Utf8(form->LblReken->Caption());
                break;
        }
        // The file and its label go together: the path is shown exactly when the file was written.
        EXPECT_EQ(form->LblUitvoer->Caption(), c.output ? output : kOld);
        EXPECT_EQ(Exists(output), c.output);
        EXPECT_EQ(form->LblFoutcode->Caption(), c.foutcode ? c.foutcode : kOld);
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.empty());
        } else {
            // An assertion that ends the test, because the lines below read the first box.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].title, L"Error");
            if (*c.box) {
                EXPECT_EQ(boxes[0].text, BoxText(c.box));
            } else {
                // For a message that is not fixed, the box has to start with the program's prefix
                // and hold something after it.
                EXPECT_EQ(boxes[0].text.rfind(BoxText(L""), 0), 0u) << Utf8(boxes[0].text);
                EXPECT_GT(boxes[0].text.size(), BoxText(L"").size());
            }
        }
    }
    // The program goes on: a later run works.
    TForm1Probe::SetHist1Pad(*form, L"");
    // The same form and process are used after all the failures above, so state left behind by a
    // crash or a broken document would show here.
    const std::wstring input = Input(L"daarna.xml");
    EXPECT_TRUE(Press(input).empty());
    EXPECT_EQ(form->LblFoutcode->Caption(), L"0");
}

TEST_P(RunTest, MissingInputDoesNothing) {
    // An empty path, a file that is not there, and a folder, which does exist but is not a file.
    for (const std::wstring& input : {std::wstring(), dir / L"weg.xml", dir.Path()}) {
        EXPECT_TRUE(Press(input).empty());
        EXPECT_EQ(form->LblReken->Caption(), kOld);
        EXPECT_EQ(form->LblUitvoer->Caption(), kOld);
        EXPECT_EQ(form->LblFoutcode->Caption(), kOld);
    }
    // No input was written in this test, so a single file here would come from a run.
    EXPECT_EQ(CountFiles(dir.Path()), 0u);
}

TEST_P(RunTest, WhatTheEngineReceives) {
    // A second declaration, in a comment, is repaired as well.
    const std::wstring content = L"<r>1.5 2,5<!-- <?xml version=\"1.0\" --></r>";
    const std::wstring decl = L"<?xml version=\"1.0\"";
    const struct {
        wchar_t separator;
        std::wstring version, numbers, inner;
    } cases[] = {
        {L'.', decl, L"1.5 2.5", decl},
        {L',', decl, L"1,5 2,5", decl},
        {L';', L"<?xml version=\"1;0\"", L"1;5 2,5", L"<?xml version=\"1;0\""},
    };
    const bool normalises = GetParam()->normalises;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.separator);
        const testsupport::ScopedUserSeparator user(c.separator);  // this test program has a prefix of its own
        const std::wstring input = Input(L"in.xml", L"echo", content);
        ASSERT_TRUE(Press(input).empty());
        const Received got = ReadReport(harness::OutputPath(input));

        EXPECT_EQ(got.method, GetParam()->computeMethod);
        // The engine gets the input's folder with its closing backslash.
        EXPECT_EQ(got.s, dir.Path() + L"\\");
        if (Qel()) {
            EXPECT_EQ(got.a, L"0");
            EXPECT_EQ(got.h, L"<none>");
        } else {
            EXPECT_EQ(got.a, L"<none>");
            // The handle is passed as a decimal number and is that of the application's window;
            // the next check rules out the form's.
            EXPECT_EQ(got.h, std::to_wstring(reinterpret_cast<LONG_PTR>(platform::Application->Handle())));
            EXPECT_NE(got.h, std::to_wstring(reinterpret_cast<LONG_PTR>(form->Handle())));
        }
        const std::wstring& invoer = got.invoer;
        // Finding the text at position 0 means that the input starts with it. Programs that do not
        // normalise have to pass the declaration, the numbers and the comment just as they are in
        // the file.
        EXPECT_EQ(invoer.rfind(normalises ? c.version : decl, 0), 0u) << Utf8(invoer);
        EXPECT_TRUE(Contains(invoer, normalises ? c.numbers : L"1.5 2,5")) << Utf8(invoer);
        EXPECT_TRUE(Contains(invoer, L"<!-- " + (normalises ? c.inner : decl) + L" -->")) << Utf8(invoer);
    }
}

TEST_P(RunTest, PathsStayUnicodeAndTheOutputStaysInTheInputFolder) {
    // The folder name itself contains ".xml", so replacing the first match in the whole path would
    // put the output in another folder.
    const std::wstring folder = dir.MakeFolder(L"Proj.xml " + kForeign);
    const struct {
        std::wstring input, output;
    } cases[] = {
        {folder + L"\\" + kForeign + L".XML", folder + L"\\" + kForeign + L"_out.xml"},
        {folder + L"\\Invoer", folder + L"\\Invoer_out.xml"},
    };
    for (const auto& c : cases) {
        // MakeFile takes a path relative to the test folder, so that folder and the backslash
        // behind it are cut off.
        const std::wstring input = dir.MakeFile(c.input.substr(dir.Path().size() + 1), "<r rekentest=\"echo\"/>");
        const std::string before = ReadBytes(input);
        ASSERT_TRUE(Press(input).empty());
        EXPECT_EQ(form->LblUitvoer->Caption(), c.output);
        EXPECT_EQ(ReadReport(c.output).s, folder + L"\\");
        EXPECT_EQ(ReadBytes(input), before) << "the input is never replaced";
    }
    // The inputs and outputs are in the subfolder, which CountFiles does not enter, so the count
    // here has to be zero.
    EXPECT_EQ(CountFiles(dir.Path()), 0u) << "nothing is written outside the input's folder";
}

TEST_P(RunTest, FailedSaveKeepsTheEarlierOutput) {
    const std::wstring input = Input(L"in.xml");
    const std::wstring output = harness::OutputPath(input);
    dir.MakeFile(L"in_out.xml", "<eerder/>");
    // Share mode 0 keeps everyone else from opening the file while this handle is open, which
    // makes the save fail although the calculation succeeds.
    HANDLE held = CreateFileW(output.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto boxes = Press(input);
    // Closed before the checks, since ReadBytes has to open the file again and an assertion that
    // ends the test would leave the handle open.
    CloseHandle(held);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Contains(boxes[0].text, output)) << Utf8(boxes[0].text);
    EXPECT_EQ(boxes[0].text.rfind(BoxText(L""), 0), 0u);
    // The engine had finished, so its time is shown. The output and result code keep their old
    // captions because the save comes before both.
    EXPECT_TRUE(std::regex_match(form->LblReken->Caption(), std::wregex(kElapsedPattern)));
    EXPECT_EQ(form->LblUitvoer->Caption(), kOld);
    EXPECT_EQ(form->LblFoutcode->Caption(), kOld);
    EXPECT_EQ(ReadBytes(output), "<eerder/>");
    // The two files are in.xml and the earlier in_out.xml.
    EXPECT_EQ(CountFiles(dir.Path()), 2u) << "no temporary file is left";
}

TEST_P(RunTest, SeparatorChangeOfTheRegionalSettingsTakesEffectOnTheNextRun) {
    wchar_t original[8] = {};
    // Read before the first change, because this is the value that is put back at the end.
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, original, 8);
    // This test changes the real setting of the user's account. The destructor restores it and
    // announces it on every way out, also when an assertion ends the test halfway.
    struct Restore {
        std::wstring value;
        ~Restore() {
            SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, value.c_str());
            SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"),
                                SMTO_ABORTIFHUNG, 5000, nullptr);
        }
    } restore{original};

    const struct {
        const wchar_t* setting;  // the user's decimal separator
        wchar_t used;            // what the program takes from it
    } cases[] = {
        {L",", L','},
        {L"::", L'.'},  // the separator is one character; a longer one gives way to '.'
        {L".", L'.'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.setting));
        ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, c.setting));
        // Writing the setting does not inform running programs. This broadcast, with "intl" for
        // the regional settings, does, and the timeout keeps a hung window elsewhere from blocking
        // the test.
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG,
                            5000, nullptr);
        // Handles what the broadcast left in the queue, so the form is up to date before the
        // button is pressed.
        scope.App().ProcessMessages();
        const std::wstring input = Input(L"in.xml");
        ASSERT_TRUE(Press(input).empty());
        const std::wstring reken = form->LblReken->Caption();
        // Two decimals follow the mark, so it is the third character from the end: in "0.03" that
        // is index 1. A shorter caption gives 0, which fails the comparison instead of reading
        // outside the text.
        EXPECT_EQ(reken.size() >= 4 ? reken[reken.size() - 3] : 0, c.used) << Utf8(reken);
        // Input's default content has one number with each mark, so a normalising program changes
        // exactly one of them. The others pass both as written.
        const std::wstring numbers = GetParam()->normalises ? (c.used == L',' ? L"1,5 2,5" : L"1.5 2.5") : L"1.5 2,5";
        EXPECT_TRUE(Contains(ReadReport(harness::OutputPath(input)).invoer, numbers));
    }
}

// Exceptions inside the engine during a run: what the engine handles itself
// leaves a normal run; what nothing in it handles shows the error box, and
// the program runs on. Each twice.
TEST_P(RunTest, ExceptionsInsideTheEngine) {
    const struct {
        const wchar_t* mode;
        const wchar_t* box;  // nullptr: a normal run; else the message, or its start when `located`
        bool located;        // names the place: "... at address X in module 'RekenTest.dll'..."
    } cases[] = {
        {L"peilen", nullptr, false},
        {L"cppvang", nullptr, false},
        {L"crash", L"Access violation at address ", true},
        {L"uitzondering", L"External exception E06D7363", false},
        {L"stapel", L"Stack overflow at address ", true},
    };
    for (const auto& c : cases) {
        // The second round shows that the first left the process able to handle the same exception
        // again. This matters most for "stapel": after a stack overflow the guard page has to be
        // restored, or the next overflow ends the process without an exception to catch.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(Utf8(c.mode) + " round " + std::to_string(round));
            const std::wstring input = Input(std::wstring(c.mode) + L".xml", c.mode);
            const std::wstring output = harness::OutputPath(input);
            const auto boxes = Press(input);
            if (c.box == nullptr) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_TRUE(std::regex_match(form->LblReken->Caption(), std::wregex(kElapsedPattern)));
                EXPECT_EQ(form->LblFoutcode->Caption(), L"0");
                EXPECT_EQ(form->LblUitvoer->Caption(), output);
                // The output is read back to show that the engine finished its normal work after
                // handling the exception itself.
                EXPECT_EQ(ReadReport(output).method, GetParam()->computeMethod);
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].title, L"Error");
            const std::wstring& text = boxes[0].text;
            // The address differs from run to run, so only the start of the message and the module
            // name are compared; the other messages have to match in full.
            if (c.located) {
                EXPECT_EQ(text.rfind(BoxText(c.box), 0), 0u) << Utf8(text);
                EXPECT_TRUE(Contains(text, L" in module 'RekenTest.dll'")) << Utf8(text);
            } else {
                EXPECT_EQ(text, BoxText(c.box));
            }
            EXPECT_EQ(form->LblReken->Caption(), L"");
            EXPECT_EQ(form->LblUitvoer->Caption(), kOld);
            EXPECT_EQ(form->LblFoutcode->Caption(), kOld);
            // Both rounds use the same file name, but a failing mode never writes an output, so
            // nothing from the first round can be found here.
            EXPECT_FALSE(Exists(output));
        }
    }
    const std::wstring input = Input(L"daarna.xml");
    EXPECT_TRUE(Press(input).empty());
    EXPECT_EQ(form->LblFoutcode->Caption(), L"0");
}

INSTANTIATE_TEST_SUITE_P(Programs, RunTest, ::testing::ValuesIn(formtest::kVariants), formtest::VariantName);

// TestQelReken's histories: a chosen history file that is gone is passed empty,
// without a word; the one that is there is loaded and normalised.
TEST(QelHistoryTest, OnlyHistoryTwo) {
    testsupport::RegisterTestEngines();
    AppScope scope;
    TForm1& form = scope.CreateMainForm(harness::kTestQelReken);
    form.Show();
    const testsupport::ScopedThreadSeparator comma(L',');
    testsupport::TempFolder dir(L"hist");
    const std::wstring input = dir.MakeFile(L"in.xml", "<r rekentest=\"echo\">1.5</r>");
    TForm1Probe::SetInvoerPad(form, input);
    const struct {
        // The first row creates h2.xml and the second uses it again by path. The first history is
        // not chosen in one row and names a missing file in the other.
        std::wstring hist1, hist2;
    } cases[] = {{L"", dir.MakeFile(L"h2.xml", "<h>3.5</h>")}, {dir / L"weg.xml", dir / L"h2.xml"}};
    for (const auto& c : cases) {
        TForm1Probe::SetHist1Pad(form, c.hist1);
        TForm1Probe::SetHist2Pad(form, c.hist2);
        const HWND button = form.Button2->Handle();
        EXPECT_TRUE(testsupport::DriveMessageBoxes([button] { SendMessageW(button, BM_CLICK, 0, 0); }).empty());
        const Received got = ReadReport(harness::OutputPath(input));
        EXPECT_EQ(got.hist1, L"");
        // The comma in 3,5 shows that the history is normalised like the input, since the file
        // holds 3.5.
        EXPECT_TRUE(Contains(got.hist2, L"<h>3,5</h>")) << Utf8(got.hist2);
        EXPECT_TRUE(Contains(got.invoer, L"1,5"));
        EXPECT_EQ(form.LblFoutcode->Caption(), L"0");
    }
}

}  // namespace
