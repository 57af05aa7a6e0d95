// The test engine's shutdown log, which the program tests rely on to see
// that the engine is released while COM is still up.
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <thread>

#include "EngineTestSupport.h"
#include "tests/support/ScopedEnv.h"

namespace {

// Reads the engine's log and checks that each release line tells whether COM was still up. The
// test points REKENTEST_LOG at a file, releases one engine on its own thread while COM is up and a
// second on a thread that has already uninitialised COM, then compares the whole log. Lines
// returns an empty list when the file cannot be opened.
std::vector<std::string> Lines(const std::wstring& path) {
    std::string content;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) content.append(buffer, read);
        CloseHandle(file);
    }
    std::vector<std::string> lines;
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST_F(EngineTest, LogTellsWhetherComWasStillUp) {
    const std::wstring path = testsupport::ExeFolder() + L"ShutdownLog_test.log";
    // A log left by an earlier run would put extra lines before the expected four.
    DeleteFileW(path.c_str());
    testsupport::ScopedEnv log(L"REKENTEST_LOG", path.c_str());

    engine::AutoObject engine = engine::AutoObject::Create(L"ZepReken.ZepData");
    engine.Clear();

    // Released after its thread left COM.
    std::thread late([] {
        platform::ComInit com;
        engine::AutoObject kept = engine::AutoObject::Create(L"ZepReken.ZepData");
        com.Uninitialize();
        kept.Clear();
    });
    // Joining first ensures that the second create and release have happened before the log is
    // read.
    late.join();

    EXPECT_EQ(Lines(path), (std::vector<std::string>{"create", "release com=1", "create", "release com=0"}));
    DeleteFileW(path.c_str());
}
