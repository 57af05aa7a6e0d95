#pragma once
// RekenBatch started as a process, its standard output and error captured in
// files and read back as UTF-8.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/Process.h"

namespace testsupport {

struct BatchRun {
    DWORD exitCode = STILL_ACTIVE;
    std::wstring out;
    std::wstring err;
};

// Under Wine 8, once RekenBatch has started a worker, its standard handles
// stay open in the Wine server for a while after it has ended (not so when it
// started none); what it wrote is complete, so read beside that writer.
std::string ReadShared(const std::wstring& path);

// What a test does while RekenBatch runs, given the process and its output file.
using WhileRunning = std::function<void(const platform::Process&, const std::wstring&)>;

// Runs RekenBatch (`exe`; empty: the build's own) with `args`; a run that has
// not ended after `waitMs` is ended and fails the test.
BatchRun RunBatch(const std::wstring& args, DWORD creationFlags = 0, const WhileRunning& whileRunning = nullptr,
                  const std::wstring& exe = std::wstring(), DWORD waitMs = 90000);

// A path in double quotes, for a command line; whether a text holds a part.
std::wstring Quoted(const std::wstring& path);
bool Contains(const std::wstring& text, const std::wstring& part);

// A report's lines, without their line ends.
std::vector<std::wstring> Lines(const std::wstring& text);

}  // namespace testsupport
