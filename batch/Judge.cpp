#include "batch/Judge.h"

#include <windows.h>

#include <cwchar>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/XmlDocument.h"
#include "platform/XmlTree.h"

namespace batch {
namespace {

std::wstring Seconds(double s) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%g", s);
    return text;
}

platform::XmlElement ReadTree(const std::wstring& path) {
    platform::XmlDocument document;
    document.LoadFromFile(path);
    return platform::ReadElementTree(document);
}

// The output file's bytes become the expected file, which is replaced only
// once the copy is complete.
void AcceptOutput(const std::wstring& output, const std::wstring& expected) {
    platform::SaveReplacing(expected, [&](const std::wstring& temp) {
        if (!CopyFileW(output.c_str(), temp.c_str(), FALSE))
            throw platform::EInOutError(L"Cannot create file \"" + expected + L"\". " +
                                        platform::SysErrorMessage(GetLastError()));
    });
}

// A reply without a finished run: the engine failed, the worker died or ran
// out of time, or the run was cancelled.
CaseResult JudgeUnfinishedRun(const EngineReply& reply, double timeoutSeconds) {
    CaseResult r;
    r.finished = true;
    switch (reply.kind) {
        case EngineReply::Kind::EngineError:
            r.outcome = Outcome::EngineError;
            r.message = reply.message;
            return r;
        case EngineReply::Kind::Crashed:
            r.outcome = Outcome::Crashed;
            r.message = reply.message;
            return r;
        case EngineReply::Kind::TimedOut:
            r.outcome = Outcome::TimedOut;
            r.message = L"time-out after " + Seconds(timeoutSeconds) + L" s";
            return r;
        case EngineReply::Kind::Cancelled: r.finished = false; return r;
        case EngineReply::Kind::Done: break;
    }
    return r;
}

// The engine wrote no output file.
void JudgeNoOutput(bool haveExpected, bool codeGiven, bool codeWrong, CaseResult& r) {
    if (haveExpected) {
        if (!codeWrong) r.outcome = Outcome::NoOutput;
        if (!codeWrong) r.message = L"the engine gave no output";
    } else if (!codeGiven && !codeWrong) {
        r.outcome = Outcome::NoExpected;
        r.message = L"no expected output (and the engine gave no output)";
    }
}

// The engine wrote an output but the case has no expected file yet.
void JudgeWithoutExpected(const Case& c, const EngineReply& reply, bool accept, bool codeWrong, CaseResult& r) {
    if (codeWrong) return;
    if (accept) {
        AcceptOutput(reply.outputWritten, c.expected);
        r.accepted = Accepted::Created;
        return;
    }
    r.outcome = Outcome::NoExpected;
    r.message = L"no expected output";
}

void JudgeAgainstExpected(const Case& c, const EngineReply& reply, const JudgeOptions& options, bool codeWrong,
                          CaseResult& r) {
    platform::XmlElement expected;
    try {
        expected = ReadTree(c.expected);
    } catch (const platform::Exception& e) {
        if (options.accept && !codeWrong) {
            AcceptOutput(reply.outputWritten, c.expected);
            r.accepted = Accepted::Changed;
            return;
        }
        if (!codeWrong) r.outcome = Outcome::BadExpected;
        r.message =
            (codeWrong ? r.message + L"; " : std::wstring()) + L"the expected output cannot be read: " + e.Message();
        return;
    }
    r.differences = CompareTrees(expected, ReadTree(reply.outputWritten), options.compare);
    if (r.differences.empty() || codeWrong) return;
    if (options.accept) {
        AcceptOutput(reply.outputWritten, c.expected);
        r.accepted = Accepted::Changed;
        r.differences.clear();
        return;
    }
    r.outcome = Outcome::Differs;
}

}  // namespace

bool IsError(Outcome o) { return o == Outcome::EngineError || o == Outcome::Crashed || o == Outcome::TimedOut; }

CaseResult Judge(const Case& c, const EngineReply& reply, const JudgeOptions& options) {
    if (reply.kind != EngineReply::Kind::Done) return JudgeUnfinishedRun(reply, options.timeoutSeconds);
    CaseResult r;
    r.finished = true;
    r.called = true;
    r.resultCode = reply.resultCode;
    r.elapsedMilliseconds = reply.elapsedMilliseconds;

    const std::optional<long> code = c.expectedCode ? c.expectedCode : options.expectedCode;
    const bool codeWrong = code && *code != reply.resultCode;
    const bool haveExpected = platform::FileExists(c.expected);
    if (codeWrong) {
        r.outcome = Outcome::WrongCode;
        r.message = L"result code " + std::to_wstring(reply.resultCode) + L", expected " + std::to_wstring(*code);
    }
    if (reply.outputWritten.empty())
        JudgeNoOutput(haveExpected, code.has_value(), codeWrong, r);
    else if (!haveExpected)
        JudgeWithoutExpected(c, reply, options.accept, codeWrong, r);
    else
        JudgeAgainstExpected(c, reply, options, codeWrong, r);
    return r;
}

}  // namespace batch
