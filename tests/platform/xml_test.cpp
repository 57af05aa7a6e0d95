// The XML facility over the system's MSXML, and the file helpers it saves with.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/ComInit.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

using platform::XmlDocument;

namespace {

using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::Utf8;

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    // ASSERT_TRUE can stand only in a function that returns void, hence this wrapper. A failure
    // leaves just this helper; the calling test is marked failed but runs on.
    ASSERT_TRUE(testsupport::WriteBytes(path, bytes));
}

// Runs the action and turns its outcome into a text to compare. Only platform::Exception is
// caught; another type passes through and fails the test. The marker for success cannot be
// confused with an empty message, which a test may want to reject separately.
std::wstring MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const platform::Exception& e) {
        return e.Message();
    }
    return L"<no exception>";
}

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// Characters outside every 8-bit code page: Greek, Cyrillic, CJK, a surrogate pair.
const std::wstring kForeign = L"\u03a9\u0416\u6587\U0001F600";

class XmlTest : public ::testing::Test {
protected:
    // Declared first, so COM is set up before the folder is made and released after it is gone.
    // The documents are locals of the test bodies, so they end before this member does.
    platform::ComInit com_;
    TempFolder dir_;
};

TEST_F(XmlTest, FileRoundTripKeepsEveryCharacterAndUnicodePaths) {
    // Blank, # and % have a meaning in URLs. A loader that treated the path as a URL without
    // escaping it would cut the name at # or try to decode the %.
    const std::wstring in = dir_ / (L"in_" + kForeign + L" #%.xml");
    const std::wstring out = dir_ / (L"uit_" + kForeign + L".xml");
    WriteBytes(in, Utf8(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r a=\"" + kForeign + L"\">1.5 &amp; " +
                        kForeign + L"</r>"));

    XmlDocument doc;
    doc.LoadFromFile(in);
    const std::wstring text = doc.Text();
    // The ampersand must still be escaped in the text, while the foreign characters must appear as
    // themselves and not as character references.
    EXPECT_TRUE(Contains(text, L"<r a=\"" + kForeign + L"\">1.5 &amp; " + kForeign + L"</r>")) << text;

    doc.SaveToFile(out);
    XmlDocument again;
    again.LoadFromFile(out);
    EXPECT_TRUE(Contains(again.Text(), L"<r a=\"" + kForeign + L"\">1.5 &amp; " + kForeign + L"</r>"));
    // Just the input and the saved output may be there; a third entry would be something the save
    // left behind.
    EXPECT_EQ(dir_.Files().size(), 2u) << "no temporary file is left";
}

TEST_F(XmlTest, TextIsParsedAsUtf16WhateverItDeclares) {
    struct Case {
        const wchar_t* name;
        std::wstring text;
        bool declarationDropped;  // the declared encoding no longer appears
    };
    const std::wstring body = L"<r>" + kForeign + L"\u00e9</r>";
    // A wide string is UTF-16 already, so a declaration such as windows-1252 contradicts the
    // characters that follow it. The rows vary what a search for the declaration could trip over:
    // single quotes, a mark in front, a tab before the name and blanks around the equals sign.
    const Case cases[] = {
        {L"8-bit encoding", L"<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body, true},
        {L"UTF-8 in single quotes", L"<?xml version='1.0' encoding='UTF-8'?>" + body, true},
        {L"byte-order mark", L"\ufeff<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body, true},
        {L"blanks around =", L"<?xml version=\"1.0\"\tencoding = \"utf-8\" standalone=\"yes\"?>" + body, true},
        {L"UTF-16 kept", L"<?xml version=\"1.0\" encoding=\"utf-16\"?>" + body, false},
        // (Wine's MSXML rejects "UCS-2" and "UNICODE", which Windows accepts.)
        {L"no declaration", body, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc;
        doc.LoadFromText(c.text);
        const std::wstring text = doc.Text();
        EXPECT_TRUE(Contains(text, body)) << text;
        if (c.declarationDropped) {
            // Looks for fragments of the declared names. Leaving off the first letter lets "tf-8"
            // find utf-8 and "TF-8" find UTF-8, while utf-16 matches neither.
            EXPECT_FALSE(Contains(text, L"1252") || Contains(text, L"8859") || Contains(text, L"tf-8") ||
                         Contains(text, L"TF-8"))
                << text;
            // The empty check comes first, so that text[0] is read only when there is a character;
            // a result that still begins with the byte-order mark fails.
            EXPECT_FALSE(text.empty() || text[0] == 0xFEFF);
        }
    }
}

TEST_F(XmlTest, EncodingAttributeOnlyInTheDeclarationIsTouched) {
    // An attribute named encoding on an element is data, not a declaration.
    XmlDocument doc;
    doc.LoadFromText(L"<r encoding=\"windows-1252\">x</r>");
    EXPECT_TRUE(Contains(doc.Text(), L"<r encoding=\"windows-1252\">x</r>"));
}

// What MSXML itself reports for a parse error of `text` (Wine's gives no line).
long ReportedLine(const std::wstring& text) {
    // Gives -1 when the text parses, 0 when the message names no line, and otherwise the line. The
    // tests use it to learn whether the parser at hand reports positions at all.
    XmlDocument probe;
    try {
        probe.LoadFromText(text);
    } catch (const platform::Exception& e) {
        const size_t at = e.Message().find(L"\r\nLine: ");
        // The searched mark is 8 characters long, so at + 8 is the first digit, and stol stops at
        // the line break. "\r\nLine: 2\r\nPosition: 7" gives 2.
        return at == std::wstring::npos ? 0 : std::stol(e.Message().substr(at + 8));
    }
    return -1;
}

TEST_F(XmlTest, FailuresCarryTheReason) {
    XmlDocument doc;
    const std::wstring parse = MessageOf([&] { doc.LoadFromText(L"<a>\r\n<b></a>"); });
    EXPECT_NE(parse, L"<no exception>");
    EXPECT_FALSE(parse.empty());
    // A match at index 0 would mean that the message has no reason before its position.
    EXPECT_NE(parse.find(L"\r\nLine"), 0u) << "the reason comes first";
    if (parse.find(L"Line: ") != std::wstring::npos) {
        EXPECT_TRUE(Contains(parse, L"\r\nLine: 2\r\nPosition: ")) << parse;
    }

    const std::wstring badFile = dir_ / L"kapot.xml";
    WriteBytes(badFile, "<?xml version=\"1.0\"?>\n<a>\n\n  <b>\n</a>");
    const std::wstring fromFile = MessageOf([&] { doc.LoadFromFile(badFile); });
    EXPECT_NE(fromFile, L"<no exception>");
    // The line is demanded only of a parser that gave one for the text above; one that reports no
    // lines would fail here for no fault of the loader.
    if (ReportedLine(L"<a>\r\n<b></a>") > 0) {
        EXPECT_TRUE(Contains(fromFile, L"Line: 5")) << fromFile;
    }

    const std::wstring missing = dir_ / (L"weg_" + kForeign + L".xml");
    const std::wstring notThere = MessageOf([&] { doc.LoadFromFile(missing); });
    EXPECT_TRUE(Contains(notThere, missing)) << notThere;
    // A folder in place of a file, and on the next line an empty text, must both raise an
    // exception and not yield an empty document.
    EXPECT_NE(MessageOf([&] { doc.LoadFromFile(dir_.Path()); }), L"<no exception>");
    EXPECT_NE(MessageOf([&] { doc.LoadFromText(L""); }), L"<no exception>");
}

// A parse error keeps MSXML's facts. Where the parser gives no reason of use
// (Wine's MSXML: "error", line 0), the located text gives its code and
// whatever it says of the spot; elsewhere it is the message itself.
TEST_F(XmlTest, ParseErrorsKeepTheParsersCodeAndSpot) {
    const std::wstring bad = dir_ / L"geen.xml";
    WriteBytes(bad, "dit is geen xml");
    const struct {
        const char* why;
        std::function<void(XmlDocument&)> load;
    } rows[] = {
        {"a text", [](XmlDocument& doc) { doc.LoadFromText(L"<a>\r\n<b></a>"); }},
        {"a file", [&bad](XmlDocument& doc) { doc.LoadFromFile(bad); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        XmlDocument doc;
        try {
            row.load(doc);
            ADD_FAILURE() << "parsed";
        } catch (const platform::EXmlParseError& e) {
            EXPECT_NE(0, e.ErrorCode());
            const std::wstring located = e.Located();
            EXPECT_EQ(located, platform::XmlFailureText(e));
            // The reason is what stands before the first line break. Without a break find gives
            // npos, and substr then takes the whole message.
            const std::wstring reason = e.Message().substr(0, e.Message().find(L"\r\n"));
            if (reason != L"error") {
                EXPECT_EQ(e.Message(), located);
                continue;
            }
            wchar_t code[16];
            // The cast makes a negative code print as its 32-bit pattern: -1 becomes 0xFFFFFFFF.
            // That is ten characters and the terminator, which fit in 16.
            std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(e.ErrorCode()));
            std::wstring spot = L"; the parser gives neither a reason nor a position";
            // The later assignment wins: a line and column replace a character position, which in
            // turn replaces the text for neither.
            if (e.FilePosition() > 0) spot = L" at character " + std::to_wstring(e.FilePosition());
            if (e.Line() > 0)
                spot = L" at line " + std::to_wstring(e.Line()) + L", column " + std::to_wstring(e.Column());
            EXPECT_EQ(L"XML parse error " + std::wstring(code) + spot, located);
        }
    }
    // Other failures keep their message.
    XmlDocument doc;
    try {
        doc.LoadFromFile(dir_ / L"weg.xml");
        ADD_FAILURE() << "loaded";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.Message(), platform::XmlFailureText(e));
        // A file that is not there was never parsed, so callers must be able to tell it from a
        // parse error by its type.
        EXPECT_EQ(nullptr, dynamic_cast<const platform::EXmlParseError*>(&e));
    }
}

TEST_F(XmlTest, ExternalEntitiesAndDtdsAreNeverFetched) {
    const std::wstring secret = dir_ / L"geheim.txt";
    WriteBytes(secret, "GEHEIM");
    const std::wstring dtd = dir_ / L"extern.dtd";
    WriteBytes(dtd, "<!ENTITY m \"GEHEIM\">");
    auto url = [](std::wstring path) {
        for (auto& c : path)
            if (c == L'\\') c = L'/';
        return L"file:///" + path;
    };
    // Two ways to reach outside: an entity declared in the document whose content is a file, and a
    // DTD in a file that itself declares the entity.
    const std::wstring documents[] = {
        L"<!DOCTYPE r [<!ENTITY e SYSTEM \"" + url(secret) + L"\">]><r>&e;</r>",
        L"<!DOCTYPE r SYSTEM \"" + url(dtd) + L"\"><r>&m;</r>",
    };
    for (const std::wstring& xml : documents) {
        SCOPED_TRACE(std::string(xml.begin(), xml.end()));
        XmlDocument fromText;
        // Refusing the document is as safe as leaving the entity unexpanded.
        try {
            fromText.LoadFromText(xml);
            // The search minds case, so the name geheim.txt in the DOCTYPE does not count as a
            // match; only the content of the fetched file does.
            EXPECT_FALSE(Contains(fromText.Text(), L"GEHEIM"));
        } catch (const platform::Exception&) {
        }
        const std::wstring file = dir_ / L"dtd.xml";
        WriteBytes(file, Utf8(xml));
        XmlDocument fromFile;
        try {
            fromFile.LoadFromFile(file);
            EXPECT_FALSE(Contains(fromFile.Text(), L"GEHEIM"));
        } catch (const platform::Exception&) {
        }
    }
}

TEST_F(XmlTest, FailedSaveKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
    XmlDocument doc;
    doc.LoadFromText(L"<nieuw/>");

    const std::wstring noFolder = dir_ / L"bestaat-niet\\uit.xml";
    // The message must name the target path that the caller gave.
    EXPECT_TRUE(Contains(MessageOf([&] { doc.SaveToFile(noFolder); }), noFolder));

    // A file held open without sharing cannot be replaced.
    const std::wstring out = dir_ / L"uit.xml";
    WriteBytes(out, "<oud/>");
    // A share mode of 0 refuses every other open of the file, also for replacing it, until the
    // handle is closed.
    HANDLE held = CreateFileW(out.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::wstring message = MessageOf([&] { doc.SaveToFile(out); });
    // Closed before the checks below: while it is held, ReadBytes could not open the file either
    // and would give "<missing>".
    CloseHandle(held);
    EXPECT_TRUE(Contains(message, out)) << message;
    EXPECT_EQ(ReadBytes(out), "<oud/>");
    EXPECT_EQ(dir_.Files(), std::vector<std::wstring>{L"uit.xml"});

    // And once it is free, the save replaces it.
    doc.SaveToFile(out);
    XmlDocument again;
    again.LoadFromFile(out);
    EXPECT_TRUE(Contains(again.Text(), L"<nieuw/>"));
    EXPECT_EQ(dir_.Files(), std::vector<std::wstring>{L"uit.xml"});
}

TEST(FilesTest, FileExistsOnlyForFiles) {
    TempFolder dir;
    const std::wstring file = dir / (L"f_" + kForeign + L".xml");
    WriteBytes(file, "x");
    // A folder with a file's extension, so that a check going by the name or by mere presence
    // gives the wrong answer.
    CreateDirectoryW((dir / L"map.xml").c_str(), nullptr);
    const struct {
        std::wstring path;
        bool exists;
    } cases[] = {{file, true}, {dir / L"map.xml", false}, {dir / L"geen.xml", false}, {L"", false}};
    for (const auto& c : cases) EXPECT_EQ(platform::FileExists(c.path), c.exists) << c.path.size();
    RemoveDirectoryW((dir / L"map.xml").c_str());
}

}  // namespace
