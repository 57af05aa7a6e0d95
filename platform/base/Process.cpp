#include "platform/base/Process.h"

#include "platform/base/Exception.h"

namespace platform {

std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    // Backslashes count only before a quote: there they are doubled, and a
    // quote of the argument's own is escaped.
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring CommandLineOf(const ProcessStart& start) {
    // The program's own name is read up to the next quote, without escapes.
    std::wstring command = L"\"" + start.exe + L"\"";
    for (const std::wstring& a : start.args) command += L" " + QuoteArgument(a);
    if (!start.rawArgs.empty()) command += L" " + start.rawArgs;
    return command;
}

Process::Process(const ProcessStart& start) {
    std::wstring command = CommandLineOf(start);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (start.stdHandles) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = start.stdIn;
        si.hStdOutput = start.stdOut;
        si.hStdError = start.stdErr;
    }
    DWORD flags = start.flags;
    if (start.environment) flags |= CREATE_UNICODE_ENVIRONMENT;
    PROCESS_INFORMATION info{};
    // A bare name is looked for as the command line's first word is.
    const bool bare = start.exe.find_first_of(L"\\/") == std::wstring::npos;
    if (!CreateProcessW(bare ? nullptr : start.exe.c_str(), &command[0], nullptr, nullptr, start.inherit ? TRUE : FALSE,
                        flags, const_cast<wchar_t*>(start.environment), nullptr, &si, &info))
        throw OSError(L"Cannot start \"" + start.exe + L"\"", L"CreateProcessW", GetLastError());
    process_.Reset(info.hProcess);
    thread_.Reset(info.hThread);
    id_ = info.dwProcessId;
}

bool Process::Wait(DWORD milliseconds) const {
    if (!process_) return true;
    const DWORD waited = WaitForSingleObject(process_.Get(), milliseconds);
    if (waited == WAIT_FAILED) throw OSError(L"Cannot wait for a process", L"WaitForSingleObject", GetLastError());
    return waited == WAIT_OBJECT_0;
}

DWORD Process::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    if (process_ && !GetExitCodeProcess(process_.Get(), &code))
        throw OSError(L"Cannot read a process's exit code", L"GetExitCodeProcess", GetLastError());
    return code;
}

void Process::Terminate(UINT exitCode) const {
    // One that ended meanwhile refuses; that is what was wanted.
    if (process_ && Running()) TerminateProcess(process_.Get(), exitCode);
}

}  // namespace platform
