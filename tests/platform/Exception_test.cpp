// The platform's exceptions: the message as UTF-8 for tools, a failing Win32
// call with its name, code and system text, and the failure a fixed message
// replaces kept as its cause.
#include "platform/base/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/base/Files.h"
#include "platform/window/Window.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(Exception, WhatGivesTheMessageAsUtf8) {
    // The characters take two, three and four bytes in UTF-8. The last one is a surrogate pair in
    // UTF-16, and the two halves must be joined into one four-byte sequence, not converted one by
    // one.
    const platform::Exception e(L"Fout \u00e9\u20ac \U0001F600");
    EXPECT_STREQ("Fout \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80", e.what());
    EXPECT_STREQ("", platform::Exception(L"").what());
    const platform::EInOutError copy = platform::EInOutError(L"b\u00e9");
    EXPECT_STREQ("b\xC3\xA9", copy.what());
}

TEST(Exception, ACauseChainIsDescribedLineByLine) {
    const platform::Exception plain(L"Alleen");
    // Without a cause the pointer is null, and the description is the message alone, with no
    // "caused by" line.
    EXPECT_FALSE(plain.Cause());
    EXPECT_EQ(L"Alleen", platform::DescribeWithCauses(plain));

    // make_exception_ptr builds the chain without throwing. It runs from the inside out, since
    // each exception takes its cause when it is constructed; the description lists them the other
    // way, outermost first.
    const auto inner =
        std::make_exception_ptr(platform::EOleSysError(L"Klasse niet geregistreerd", REGDB_E_CLASSNOTREG));
    const auto middle = std::make_exception_ptr(platform::Exception(L"Midden", inner));
    const platform::Exception outer(L"Kan QelReken.dll niet laden", middle);
    EXPECT_EQ(L"Kan QelReken.dll niet laden", outer.Message()) << "the user sees only the message";
    EXPECT_EQ(L"Kan QelReken.dll niet laden\ncaused by: Midden\ncaused by: Klasse niet geregistreerd",
              platform::DescribeWithCauses(outer));

    // A cause need not be one of the platform's exceptions; for a standard one the line comes from
    // what(), and the chain ends there.
    const platform::Exception foreign(L"Buiten", std::make_exception_ptr(std::runtime_error("kapot")));
    EXPECT_EQ(L"Buiten\ncaused by: kapot", platform::DescribeWithCauses(foreign));
}

TEST(Exception, OSErrorCarriesTheCallItsCodeAndTheSystemText) {
    struct Case {
        DWORD code;
        bool systemText;
    };
    // The first code has a system text. The second has none, so the message falls back to the
    // number in decimal: "Cannot open x. CreateFileW: error 536936447".
    for (const Case c : {Case{ERROR_FILE_NOT_FOUND, true}, Case{0x2000FFFFu, false}}) {
        const platform::EOSError e = platform::OSError(L"Cannot open x", L"CreateFileW", c.code);
        EXPECT_EQ(L"CreateFileW", e.Call());
        EXPECT_EQ(c.code, e.ErrorCode());
        const std::wstring expected =
            L"Cannot open x. CreateFileW: " +
            (c.systemText ? platform::SysErrorMessage(c.code) : L"error " + std::to_wstring(c.code));
        EXPECT_EQ(expected, e.Message());
        if (c.systemText) {
            // Both sides of the comparison above use SysErrorMessage, so an empty text would match
            // itself unnoticed without this check.
            EXPECT_FALSE(platform::SysErrorMessage(c.code).empty());
        }
    }
}

TEST(Exception, AFailedSaveKeepsItsMessageAndCarriesTheFailingCall) {
    testsupport::TempFolder folder(L"exception");
    // The folder "ontbreekt" is never made, so the file cannot be created and the system reports a
    // missing path, not a missing file.
    const std::wstring path = folder.Path() + L"\\ontbreekt\\uit.xml";
    try {
        platform::SaveReplacing(path, [](const std::wstring&) {});
        FAIL() << "no exception";
    } catch (const platform::EInOutError& e) {
        // The message names the file and the system's reason but not the failing call; the call
        // and its code are found only in the cause.
        EXPECT_EQ(L"Cannot create file \"" + path + L"\". " + platform::SysErrorMessage(ERROR_PATH_NOT_FOUND),
                  e.Message());
        ASSERT_TRUE(e.Cause());
        try {
            // An exception_ptr can only be looked into by throwing it again. A cause of another
            // type than EOSError would leave the test as an uncaught exception and fail it.
            std::rethrow_exception(e.Cause());
        } catch (const platform::EOSError& cause) {
            EXPECT_EQ(L"CreateFileW", cause.Call());
            EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), cause.ErrorCode());
        }
    }
}

TEST(Exception, AWindowTheSystemRefusesRaisesAnOSError) {
    // A window class with just enough to call CreateHandle from the test. WS_CHILD makes a valid
    // parent compulsory, so a handle that belongs to no window makes the creation fail.
    struct Child : platform::Window {
        void Create(HWND parent) {
            platform::WindowClassArgs cls;
            cls.className = L"test.Exception.Child";
            platform::WindowCreateArgs args;
            args.style = WS_CHILD;
            args.parentOrOwner = parent;
            CreateHandle(cls, args);
        }
    } child;
    try {
        child.Create(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFF1234)));  // no such window
        FAIL() << "no exception";
    } catch (const platform::EOSError& e) {
        EXPECT_EQ(L"CreateWindowExW", e.Call());
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), e.ErrorCode());
        // Position 0 means that the message starts with this text. The system's own wording
        // follows it and depends on the language, so it is left out of the comparison.
        EXPECT_EQ(0u, e.Message().find(L"Cannot create window test.Exception.Child. CreateWindowExW: "));
    }
    // After the failed creation the object holds no handle, so nothing is left to destroy.
    EXPECT_EQ(nullptr, child.Handle());
}

}  // namespace
