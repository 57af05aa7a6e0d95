// The process owner: arguments reach the child as they were given, and a
// child's exit code, its end and a start that fails are told.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>  // after windows.h

#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Process.h"
#include "tests/support/TempFolder.h"

namespace {

// The arguments of a command line as the C run-time reads them.
std::vector<std::wstring> ReadBack(const std::wstring& commandLine) {
    // Splits a command line with the system's own parser, so that the test checks the quoting
    // against Windows' rules. An empty result means that parsing failed.
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> args;
    if (!argv) return args;
    for (int i = 0; i < count; ++i) args.push_back(argv[i]);
    // The array and the strings it points to are one block, so this one call frees both; args
    // holds copies by now.
    LocalFree(argv);
    return args;
}

TEST(Process, ArgumentsAreReadBackAsTheyWereGiven) {
    const std::vector<std::wstring> table = {
        L"plain",
        L"",
        L"two words",
        L"C:\\Program Files\\Engines\\",
        L"C:\\folder\\",
        L"a\"quote",
        L"\"",
        L"ends in \\\"",
        L"tab\there",
        L"\\\\server\\share\\x.xml",
        L"\u00e9\u4e2d\U0001F600",
    };
    for (const std::wstring& a : table) {
        platform::ProcessStart start;
        start.exe = L"C:\\Program Files\\x.exe";
        // The second argument is a guard: if the quoting of the first runs on, it swallows "next"
        // and the count is no longer three.
        start.args = {a, L"next"};
        const std::vector<std::wstring> back = ReadBack(platform::CommandLineOf(start));
        // Fatal on purpose, since the lines below index back[0] to back[2].
        ASSERT_EQ(3u, back.size()) << platform::CommandLineOf(start).size();
        EXPECT_EQ(start.exe, back[0]);
        EXPECT_TRUE(back[1] == a) << "argument of " << a.size() << " characters";
        EXPECT_EQ(L"next", back[2]);
    }
}

std::wstring Cmd() {
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system, n) + L"\\cmd.exe";
}

TEST(Process, ExitCodeAndEndAreTold) {
    platform::ProcessStart start;
    start.exe = Cmd();
    start.args = {L"/c", L"exit 7"};
    const platform::Process child(start);
    EXPECT_NE(0u, child.Id());
    // The exit code means something only after the end; a running process reports STILL_ACTIVE.
    ASSERT_TRUE(child.Wait(60000));
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(7u, child.ExitCode());
}

TEST(Process, ARunningChildIsEndedOnRequest) {
    // cmd reads its input from a pipe that stays open: it waits.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    // Both ends stay open until the test returns. Closing the write end earlier would give cmd an
    // end of input, and it would leave by itself.
    const platform::UniqueKernelHandle input(readEnd), keptOpen(writeEnd);
    // Only the read end may pass to the child. With an inherited write end, the child would itself
    // keep its input pipe open.
    ASSERT_TRUE(SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0));
    platform::ProcessStart start;
    start.exe = Cmd();
    start.args = {L"/k"};
    start.stdHandles = start.inherit = true;
    start.stdIn = readEnd;
    const platform::Process child(start);
    // A wait of zero only polls, so false here says that the child is still running.
    EXPECT_FALSE(child.Wait(0));
    EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), child.ExitCode());
    child.Terminate(42);
    ASSERT_TRUE(child.Wait(60000));
    EXPECT_EQ(42u, child.ExitCode());
}

TEST(Process, AProgramThatIsNotThereIsAnOSError) {
    testsupport::TempFolder folder(L"process");
    platform::ProcessStart start;
    start.exe = folder / L"missing.exe";
    try {
        platform::Process child(start);
        FAIL() << "started a missing program";
    } catch (const platform::EOSError& e) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), e.ErrorCode());
        EXPECT_NE(std::wstring::npos, e.Message().find(start.exe));
    }
}

}  // namespace
