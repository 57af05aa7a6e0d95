#include "batch/judge/Judge.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>

#include "platform/base/TextFile.h"
#include "batch/judge/RulesInForce.h"
#include "batch/judge/Speed.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlEdit.h"

namespace batch {
namespace {

// The output file's bytes become the expected file, which is replaced only
// once the copy is complete. Where the expected file held placeholders that
// the output still matches, the output with them in place.
void AcceptOutput(const std::wstring& output, const std::wstring& expected, const std::vector<PlaceholderSite>& kept) {
    if (!kept.empty()) {
        platform::XmlDocument document;
        document.PreserveWhiteSpace();
        document.LoadFromFile(output);
        for (const PlaceholderSite& site : kept)
            platform::SetValueAt(document, site.element, site.attribute, site.placeholder);
        document.SaveToFile(expected);
        return;
    }
    platform::SaveReplacing(expected, [&](const std::wstring& temp) {
        if (!CopyFileW(output.c_str(), temp.c_str(), FALSE))
            platform::RaiseFileError(L"create", expected, L"CopyFileW", GetLastError());
    });
}

// What --accept makes of the code file: it says what the engine gave, and
// goes only where the case would give that code without it: 0, with no
// --code other than 0 (removing it under --code 3 would make the case expect 3).
CodeFileChange CodeFileChangeFor(const Case& c, long code, long withoutFile) {
    if (code != 0 || withoutFile != 0)
        return c.fileCode && *c.fileCode == code ? CodeFileChange::None : CodeFileChange::Written;
    return platform::FileExists(c.codeFile) ? CodeFileChange::Removed : CodeFileChange::None;
}

CaseResult Fails(Outcome outcome, const std::wstring& message) {
    CaseResult r;
    r.finished = true;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// A reply without an answer to judge: the case could not be taken to its end.
CaseResult JudgeUnanswered(const EngineReply& reply) {
    using Kind = EngineReply::Kind;
    CaseResult r;
    switch (reply.kind) {
        case Kind::InputUnreadable: r = Fails(Outcome::InputUnreadable, reply.message); break;
        case Kind::EngineError: r = Fails(Outcome::EngineError, reply.message); break;
        case Kind::Crashed: r = Fails(Outcome::Crashed, reply.message); break;
        case Kind::TimedOut: r = Fails(Outcome::TimedOut, reply.message); break;
        case Kind::OutputNotXml: r = Fails(Outcome::OutputNotXml, reply.message); break;
        case Kind::OutputNotSaved: r = Fails(Outcome::OutputNotSaved, reply.message); break;
        case Kind::Cancelled: return r;  // not finished: the run was interrupted
        case Kind::Done: break;
    }
    r.elapsedMilliseconds = reply.elapsedMilliseconds;
    r.rawOutput = reply.rawOutput;
    if (reply.Returned()) {
        r.called = true;
        r.resultCode = reply.resultCode;
    }
    return r;
}

std::wstring CodeMessage(long actual, long expected) {
    return L"result code " + std::to_wstring(actual) + L", expected " + std::to_wstring(expected);
}

// Reads what the decision needs: the expected file and, when there is an
// output to compare it with, the differences.
JudgeFacts::Expected ReadExpected(const Case& c, const EngineReply& reply, const CompareOptions& compare, CaseResult& r,
                                  std::wstring& unreadable, std::vector<std::wstring>& replaced) {
    using Expected = JudgeFacts::Expected;
    if (!platform::FileExists(c.expected)) return Expected::None;
    platform::XmlElement expected;
    try {
        expected = ReadComparable(c.expected);
    } catch (const platform::Exception& e) {
        unreadable = L"the expected output cannot be read: " + platform::XmlFailureText(e);
        return Expected::Unreadable;
    }
    if (reply.outputWritten.empty()) return Expected::Different;
    Comparison found = Compare(expected, ReadComparable(reply.outputWritten), compare);
    r.differences = std::move(found.differences);
    r.differenceTotal = found.total;
    r.numericOnly = found.numericOnly;
    r.compared = true;
    r.paths = std::move(found.paths);
    r.rulesMatched = std::move(found.rulesMatched);
    r.kept = std::move(found.kept);
    replaced = std::move(found.replaced);
    return r.differences.empty() ? Expected::Equal : Expected::Different;
}

}  // namespace

Decision Decide(const JudgeFacts& f) {
    using Expected = JudgeFacts::Expected;
    Decision d;
    // --accept takes the code into the case's own code file (with or without
    // --code); a list line's code, or --code where the case has no code file,
    // stays the one to give.
    const bool takeCode = f.accept && f.codeAcceptable;
    if (f.codeWrong && !takeCode) {
        d.outcome = Outcome::WrongCode;
        d.listDifferences = f.output && f.expected == Expected::Different;
        d.sayExpectedUnreadable = f.output && f.expected == Expected::Unreadable;
        return d;
    }
    if (!f.output) {
        // No output and no expected file pass only where a code was asked for.
        if (f.expected != Expected::None)
            d.outcome = Outcome::NoOutput;
        else if (!f.codeStated && !(takeCode && !f.codeZero))
            d.outcome = Outcome::NoExpected;
    } else {
        switch (f.expected) {
            case Expected::None:
                if (f.accept)
                    d.acceptOutput = Accepted::Created;
                else
                    d.outcome = Outcome::NoExpected;
                break;
            case Expected::Unreadable:
                if (f.accept)
                    d.acceptOutput = Accepted::Changed;
                else
                    d.outcome = Outcome::BadExpected;
                break;
            case Expected::Different:
                if (f.accept)
                    d.acceptOutput = Accepted::Changed;
                else
                    d.outcome = Outcome::Differs;
                d.listDifferences = !f.accept;
                break;
            case Expected::Equal: break;
        }
    }
    d.acceptCode = takeCode && d.outcome == Outcome::Passed;
    return d;
}

ExpectedCode ExpectedCodeOf(const Case& c, const JudgeOptions& options) {
    const long withoutFile = options.expectedCode.value_or(0);
    if (c.listCode) return {*c.listCode, false, true, withoutFile};
    if (c.fileCode) return {*c.fileCode, true, true, withoutFile};
    if (options.expectedCode) return {*options.expectedCode, false, true, withoutFile};
    return {0, true, false, withoutFile};
}

CaseResult Judge(const Case& c, const EngineReply& reply, const JudgeOptions& options) {
    CaseResult r = JudgeUnanswered(reply);
    const ExpectedCode code = ExpectedCodeOf(c, options);
    const bool codeWrong = reply.Returned() && code.value != reply.resultCode;
    if (reply.kind != EngineReply::Kind::Done) {
        if (codeWrong && r.finished) r.message += L"; " + CodeMessage(reply.resultCode, code.value);
        return r;
    }
    r.finished = true;
    r.output = !reply.outputWritten.empty();
    JudgeFacts facts;
    std::wstring unreadable;
    std::vector<std::wstring> replaced;
    facts.expected = ReadExpected(c, reply, ForCase(options.compare, options.rules, c), r, unreadable, replaced);
    facts.output = !reply.outputWritten.empty();
    facts.codeWrong = codeWrong;
    facts.codeStated = code.stated;
    facts.codeAcceptable = code.acceptable;
    facts.codeZero = reply.resultCode == 0;
    facts.accept = options.accept;
    const Decision d = Decide(facts);

    r.outcome = d.outcome;
    if (!d.listDifferences) {
        r.differences.clear();
        r.differenceTotal = 0;
    }
    // A wrong code is more than a difference of numbers.
    r.numericOnly = r.numericOnly && d.outcome == Outcome::Differs;
    switch (d.outcome) {
        case Outcome::WrongCode:
            r.message = CodeMessage(reply.resultCode, code.value);
            if (d.sayExpectedUnreadable) r.message += L"; " + unreadable;
            break;
        case Outcome::NoOutput: r.message = L"the engine gave no output"; break;
        case Outcome::NoExpected:
            r.message = facts.output ? L"no expected output" : L"no expected output (and the engine gave no output)";
            break;
        case Outcome::BadExpected: r.message = unreadable; break;
        default: break;
    }
    r.accepted = d.acceptOutput;
    if (r.accepted == Accepted::Changed && !replaced.empty()) {
        // The output's value takes the place of a placeholder it no longer matches.
        std::wstring text;
        for (const std::wstring& p : replaced) text += (text.empty() ? L"" : L", ") + p;
        r.message = L"placeholder replaced by the output's value: " + text;
    }
    if (d.acceptCode) r.codeFile = CodeFileChangeFor(c, reply.resultCode, code.withoutFile);
    r.microseconds = reply.microseconds;
    // With --repeat a case's time is the median of its calls.
    if (reply.microseconds.size() > 1)
        r.elapsedMilliseconds = static_cast<std::uint64_t>(Median(reply.microseconds) / 1000.0 + 0.5);
    if (!reply.unstable.empty()) {
        // An answer that changes between calls is none to rely on, nor to accept.
        r.outcome = Outcome::Unstable;
        r.message = L"the answer changed between calls: " + reply.unstable +
                    (r.message.empty() ? std::wstring() : L"; " + r.message);
        r.accepted = Accepted::No;
        r.codeFile = CodeFileChange::None;
        r.numericOnly = false;
    }
    return r;
}

void ApplyAccept(const Case& c, const EngineReply& reply, const CaseResult& r) {
    if (r.accepted != Accepted::No) AcceptOutput(reply.outputWritten, c.expected, r.kept);
    switch (r.codeFile) {
        case CodeFileChange::Written:
            platform::SaveUtf8File(c.codeFile, std::to_wstring(reply.resultCode) + L"\r\n");
            break;
        case CodeFileChange::Removed:
            if (!DeleteFileW(c.codeFile.c_str()))
                platform::RaiseFileError(L"delete", c.codeFile, L"DeleteFileW", GetLastError());
            break;
        case CodeFileChange::None: break;
    }
}

}  // namespace batch
