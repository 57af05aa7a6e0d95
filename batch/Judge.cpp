/*
 * Turns one engine reply into a case result, and on request rewrites the expected files from what
 * the engine gave. Judge first carries over what the reply holds; a reply that isn't Done ends
 * there. Otherwise the result code is weighed before the output, because a wrong code limits what
 * the output check may do: it can still list differences, but it can't accept files or replace the
 * wrong-code outcome. The code file is touched last, and only when the case still passes.
 */
#include "batch/Judge.h"

#include <windows.h>

#include <cwchar>

#include "batch/TextFile.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlTree.h"

namespace batch {
namespace {

std::wstring Seconds(double s) {
    wchar_t text[32];
    // %g drops trailing zeros, so 30.0 reads "30" and 2.5 reads "2.5" in the time-out message.
    std::swprintf(text, 32, L"%g", s);
    return text;
}

platform::XmlElement ReadTree(const std::wstring& path) {
    platform::XmlDocument document;
    // Must come before the load: MSXML applies this setting while parsing, and white space dropped
    // then would be lost to the comparison.
    document.PreserveWhiteSpace();
    document.LoadFromFile(path);
    return platform::ReadElementTree(document);
}

// The output file's bytes become the expected file, which is replaced only
// once the copy is complete.
void AcceptOutput(const std::wstring& output, const std::wstring& expected) {
    platform::SaveReplacing(expected, [&](const std::wstring& temp) {
        // FALSE lets the copy overwrite a temp file that already exists. Throwing leaves the
        // lambda before its copy counts as complete.
        if (!CopyFileW(output.c_str(), temp.c_str(), FALSE))
            throw platform::EInOutError(L"Cannot create file \"" + expected + L"\". " +
                                        platform::SysErrorMessage(GetLastError()));
    });
}

// The code file says what the engine gave; a code of 0 needs none.
CodeFileChange AcceptCode(const Case& c, long code) {
    if (code != 0) {
        // A file that already states this code is left unwritten, so the result reports no change.
        if (c.fileCode && *c.fileCode == code) return CodeFileChange::None;
        SaveUtf8File(c.codeFile, std::to_wstring(code) + L"\r\n");
        return CodeFileChange::Written;
    }
    // From here the code is 0, which is stated by having no file; one left from an earlier code
    // must go, or it would still be expected.
    if (!platform::FileExists(c.codeFile)) return CodeFileChange::None;
    if (!DeleteFileW(c.codeFile.c_str()))
        throw platform::EInOutError(L"Cannot delete file \"" + c.codeFile + L"\". " +
                                    platform::SysErrorMessage(GetLastError()));
    return CodeFileChange::Removed;
}

// A failure counts as finished, since the case has its verdict; the fields not set here keep their
// defaults.
CaseResult Fails(Outcome outcome, const std::wstring& message) {
    CaseResult r;
    r.finished = true;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// A reply without an answer to judge: the case could not be taken to its end.
CaseResult JudgeUnanswered(const EngineReply& reply, double timeoutSeconds) {
    using Kind = EngineReply::Kind;
    CaseResult r;
    switch (reply.kind) {
        case Kind::InputUnreadable: r = Fails(Outcome::InputUnreadable, reply.message); break;
        case Kind::EngineError: r = Fails(Outcome::EngineError, reply.message); break;
        case Kind::Crashed: r = Fails(Outcome::Crashed, reply.message); break;
        case Kind::TimedOut: r = Fails(Outcome::TimedOut, L"time-out after " + Seconds(timeoutSeconds) + L" s"); break;
        case Kind::OutputNotXml: r = Fails(Outcome::OutputNotXml, reply.message); break;
        case Kind::OutputNotSaved: r = Fails(Outcome::OutputNotSaved, reply.message); break;
        case Kind::Cancelled: return r;  // not finished: the run was interrupted
        case Kind::Done: break;
    }
    // Done replies come through here too, so Judge starts from a result that already has the time,
    // raw output and code.
    r.elapsedMilliseconds = reply.elapsedMilliseconds;
    r.rawOutput = reply.rawOutput;
    if (reply.Returned()) {
        r.called = true;
        r.resultCode = reply.resultCode;
    }
    return r;
}

// With 7 given and 0 expected: "result code 7, expected 0".
std::wstring CodeMessage(long actual, long expected) {
    return L"result code " + std::to_wstring(actual) + L", expected " + std::to_wstring(expected);
}

// The output against the expected file, when the code is right or accepted.
void JudgeOutput(const Case& c, const EngineReply& reply, const JudgeOptions& options, bool codeWrong, bool codeStated,
                 CaseResult& r) {
    const bool haveExpected = platform::FileExists(c.expected);
    auto accept = [&](Accepted how) {
        AcceptOutput(reply.outputWritten, c.expected);
        r.accepted = how;
        // The differences were measured against the file just replaced, so they no longer hold.
        r.differences.clear();
    };
    if (reply.outputWritten.empty()) {
        // The wrong-code outcome is already set and says more than the lack of output would.
        if (codeWrong) return;
        if (haveExpected)
            r = Fails(Outcome::NoOutput, L"the engine gave no output");
        else if (!codeStated)
            r = Fails(Outcome::NoExpected, L"no expected output (and the engine gave no output)");
        return;
    }
    if (!haveExpected) {
        if (codeWrong) return;
        if (options.accept)
            accept(Accepted::Created);
        else
            r = Fails(Outcome::NoExpected, L"no expected output");
        return;
    }
    platform::XmlElement expected;
    try {
        expected = ReadTree(c.expected);
    } catch (const platform::Exception& e) {
        // An expected file that can't be parsed may be replaced like one that differs; without
        // accepting it is a failure of its own.
        if (options.accept && !codeWrong) return accept(Accepted::Changed);
        const std::wstring why = L"the expected output cannot be read: " + e.Message();
        if (codeWrong)
            r.message += L"; " + why;
        else
            r = Fails(Outcome::BadExpected, why);
        return;
    }
    r.differences = CompareTrees(expected, ReadTree(reply.outputWritten), options.compare);
    // With a wrong code the differences stay in the result for the report, but the outcome remains
    // WrongCode and nothing is accepted.
    if (r.differences.empty() || codeWrong) return;
    if (options.accept) return accept(Accepted::Changed);
    r.outcome = Outcome::Differs;
}

}  // namespace

// The first source that states a code wins: list line, code file, --code, then 0 by default. With
// 3 in the code file and --code 5, the case must give 3, and accepting may not change it because
// --code was given.
ExpectedCode ExpectedCodeOf(const Case& c, const JudgeOptions& options) {
    if (c.listCode) return {*c.listCode, false, true};
    if (c.fileCode) return {*c.fileCode, !options.expectedCode, true};
    if (options.expectedCode) return {*options.expectedCode, false, true};
    return {0, true, false};
}

CaseResult Judge(const Case& c, const EngineReply& reply, const JudgeOptions& options) {
    CaseResult r = JudgeUnanswered(reply, options.timeoutSeconds);
    const ExpectedCode code = ExpectedCodeOf(c, options);
    const bool codeWrong = reply.Returned() && code.value != reply.resultCode;
    if (reply.kind != EngineReply::Kind::Done) {
        // The failure keeps its own outcome and the code is added to its message; a cancelled case
        // is not finished and gets no text.
        if (codeWrong && r.finished) r.message += L"; " + CodeMessage(reply.resultCode, code.value);
        return r;
    }
    r.finished = true;
    r.outcome = Outcome::Passed;
    // Accepting needs both the option and a code that may change; under a list line's code a wrong
    // code still fails.
    const bool accepting = options.accept && code.acceptable;
    if (codeWrong && !accepting) {
        r.outcome = Outcome::WrongCode;
        r.message = CodeMessage(reply.resultCode, code.value);
    }
    // No output and no expected file pass only where a code was asked for.
    const bool codeAskedFor = code.stated || (accepting && reply.resultCode != 0);
    JudgeOutput(c, reply, options, codeWrong && !accepting, codeAskedFor, r);
    // Runs after the output check, so a case that failed there leaves its code file as it was.
    if (accepting && r.outcome == Outcome::Passed) r.codeFile = AcceptCode(c, reply.resultCode);
    return r;
}

}  // namespace batch
