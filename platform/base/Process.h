#pragma once
// A child process: started from its program file and arguments, quoted so
// that it reads them back as they were given; its handles owned.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/base/Handles.h"

namespace platform {

// One argument as the C run-time (and CommandLineToArgvW) reads it back.
std::wstring QuoteArgument(const std::wstring& argument);

// What a process is started with.
struct ProcessStart {
    std::wstring exe;                // the program file (a bare name is searched for); also the first argument
    std::vector<std::wstring> args;  // each quoted
    std::wstring rawArgs;            // appended as it stands, for a caller that has a command line
    DWORD flags = 0;                 // CreateProcessW's creation flags
    // The standard handles, when `stdHandles` is set (they must be inheritable,
    // and `inherit` set, unless they are null: then the child has none).
    bool stdHandles = false;
    HANDLE stdIn = nullptr, stdOut = nullptr, stdErr = nullptr;
    bool inherit = false;
    const wchar_t* environment = nullptr;  // a UTF-16 block; null: this process's
};

// The command line of `start`: the program and its arguments.
std::wstring CommandLineOf(const ProcessStart& start);

class Process {
public:
    Process() = default;
    // Throws EOSError (CreateProcessW's error) when it cannot start.
    explicit Process(const ProcessStart& start);

    explicit operator bool() const noexcept { return static_cast<bool>(process_); }
    HANDLE Handle() const noexcept { return process_.Get(); }
    DWORD Id() const noexcept { return id_; }
    // True once it has ended; waits up to `milliseconds`.
    bool Wait(DWORD milliseconds) const;
    bool Running() const { return !Wait(0); }
    // Its exit code; STILL_ACTIVE while it runs.
    DWORD ExitCode() const;
    // Ends it when it still runs.
    void Terminate(UINT exitCode) const;

private:
    UniqueKernelHandle process_;
    UniqueKernelHandle thread_;
    DWORD id_ = 0;
};

}  // namespace platform
