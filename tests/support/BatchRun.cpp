/*
 * Runs a program with its standard output and error sent to two files in a temporary folder, and
 * returns its exit code and both texts. RunBatch opens the files, starts the process, lets the
 * callback act beside it, waits, and only then reads the files through ReadShared. A failed start
 * or an overrun is recorded as a test failure, and a BatchRun still comes back.
 */
#include "tests/support/BatchRun.h"

#include <gtest/gtest.h>

#include "platform/base/Exception.h"
#include "platform/base/Handles.h"
#include "platform/base/Utf8.h"
#include "tests/support/Processes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"

namespace testsupport {
namespace {

// The TRUE makes the handle inheritable, without which the child could not write to it; read
// sharing lets a callback open the file meanwhile.
HANDLE InheritableFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

}  // namespace

std::string ReadShared(const std::wstring& path) {
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // Text rather than an empty string, so a file that cannot be opened differs from an empty one.
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

BatchRun RunBatch(const std::wstring& args, DWORD creationFlags, const WhileRunning& whileRunning,
                  const std::wstring& exe, DWORD waitMs) {
    TempFolder streams(L"batchstreams");
    const std::wstring outPath = streams / L"out.txt", errPath = streams / L"err.txt";
    BatchRun run;
    {
        platform::Process batch;
        {
            // These copies close at the end of this block, before the callback and the wait.
            const platform::UniqueFileHandle out(InheritableFile(outPath)), err(InheritableFile(errPath));
            platform::ProcessStart start;
            start.exe = exe.empty() ? ExeFolder() + L"RekenBatch.exe" : exe;
            start.rawArgs = args;
            start.flags = creationFlags;
            start.stdHandles = start.inherit = true;
            start.stdIn = GetStdHandle(STD_INPUT_HANDLE);
            start.stdOut = out.Get();
            start.stdErr = err.Get();
            try {
                batch = StartProcess(start);
            } catch (const platform::Exception& e) {
                ADD_FAILURE() << "RekenBatch did not start: " << platform::ToUtf8(e.Message());
                // The exit code is still STILL_ACTIVE here and both texts are empty.
                return run;
            }
        }
        if (whileRunning) whileRunning(batch, outPath);
        if (!batch.Wait(waitMs)) {
            batch.Terminate(99);
            ADD_FAILURE() << "RekenBatch did not end";
        }
        // Termination is asynchronous, so wait again before asking for the exit code.
        batch.Wait(5000);
        run.exitCode = batch.ExitCode();
    }
    // Decoded only when whole, as a 4096-byte chunk may split a character.
    run.out = platform::FromUtf8(ReadShared(outPath));
    run.err = platform::FromUtf8(ReadShared(errPath));
    return run;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    // "a\n\nb\n" gives "a", "" and "b": the final line end adds no empty line.
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace testsupport
