/*
 * Translates between the structs of the protocol and the word lists that Channel carries, and does
 * the same for a worker's command line. Encoders put a keyword first and the values at fixed
 * places after it; decoders check keyword and field count, then read the same places. A message
 * that does not fit gives an empty optional, so a caller can try one decoder after another. A
 * change of field order has to be made on both sides.
 */
#include "batch/run/Protocol.h"

#include <cwchar>

#include "batch/cases/WholeNumber.h"

namespace batch {
namespace {

const wchar_t kHello[] = L"HELLO";
const wchar_t kNoEngine[] = L"NOENGINE";
const wchar_t kRun[] = L"RUN";
const wchar_t kDone[] = L"DONE";
const wchar_t kInput[] = L"INPUT";
const wchar_t kError[] = L"ERROR";
const wchar_t kNotXml[] = L"NOTXML";
const wchar_t kNotSaved[] = L"NOTSAVED";
const wchar_t kFault[] = L"FAULT";

// Extra fields at the end are accepted. The size test comes first, so m[0] is not read from an
// empty message when fields is at least 1.
bool Is(const Message& m, const wchar_t* word, size_t fields) { return m.size() >= fields && m[0] == word; }

std::wstring Number(std::uint64_t n) { return std::to_wstring(n); }

const wchar_t kWorker[] = L"--worker";
const wchar_t kPipe[] = L"--pipe";
const wchar_t kSeparator[] = L"--separator";
const wchar_t kDll[] = L"--dll";

}  // namespace

std::vector<std::wstring> EncodeWorkerArguments(const WorkerArguments& a) {
    std::vector<std::wstring> args = {kWorker, a.identity, kPipe,
                                      a.pipe,  kSeparator, std::wstring(1, a.decimalSeparator)};
    // Comes last because it is optional: the decoder finds flags at 0, 2, 4 and, with eight
    // arguments, 6.
    if (!a.dll.empty()) args.insert(args.end(), {kDll, a.dll});
    return args;
}

std::optional<WorkerArguments> DecodeWorkerArguments(const std::vector<std::wstring>& args) {
    if (args.size() < 6 || args[0] != kWorker || args[2] != kPipe || args[4] != kSeparator) return std::nullopt;
    WorkerArguments a;
    a.identity = args[1];
    a.pipe = args[3];
    // An empty separator argument falls back to the point; of a longer one the first character
    // counts.
    a.decimalSeparator = args[5].empty() ? L'.' : args[5][0];
    if (args.size() >= 8 && args[6] == kDll) a.dll = args[7];
    return a;
}

Message EncodeHello(const Hello& hello) { return {kHello, hello.version, hello.versionFailure, hello.windowFailure}; }

std::optional<Hello> DecodeHello(const Message& m) {
    if (!Is(m, kHello, 4)) return std::nullopt;
    return Hello{m[1], m[2], m[3]};
}

Message EncodeNoEngine(const std::wstring& why) { return {kNoEngine, why}; }

std::optional<std::wstring> DecodeNoEngine(const Message& m) {
    if (!Is(m, kNoEngine, 2)) return std::nullopt;
    return m[1];
}

Message EncodeRun(const RunRequest& r) {
    return {kRun, r.input, r.hist1, r.hist2, r.output, std::to_wstring(r.repeats)};
}

std::optional<RunRequest> DecodeRun(const Message& m) {
    if (!Is(m, kRun, 6)) return std::nullopt;
    const WholeNumber repeats = ParseWholeNumber(m[5]);
    // Refuses text that is no whole number as well as 0, so a decoded request asks for at least
    // one call.
    if (!repeats.value || *repeats.value < 1) return std::nullopt;
    return RunRequest{m[1], m[2], m[3], m[4], static_cast<unsigned>(*repeats.value)};
}

Message EncodeReply(const EngineReply& r) {
    const std::wstring code = std::to_wstring(r.resultCode), ms = Number(r.elapsedMilliseconds);
    switch (r.kind) {
        case EngineReply::Kind::Done: {
            std::wstring times;
            // Times 120 and 95 become "120,95"; no times give an empty field, which reads back as
            // none.
            for (std::uint64_t us : r.microseconds) times += (times.empty() ? L"" : L",") + Number(us);
            return {kDone, code, ms, r.outputWritten, times, r.unstable};
        }
        case EngineReply::Kind::InputUnreadable: return {kInput, r.message};
        case EngineReply::Kind::EngineError: return {kError, ms, r.message};
        case EngineReply::Kind::OutputNotXml: return {kNotXml, code, ms, r.rawOutput, r.message};
        case EngineReply::Kind::OutputNotSaved: return {kNotSaved, code, ms, r.message};
        // These three share the FAULT message below, and DecodeReply turns that into Crashed, so
        // the difference between them does not cross the pipe.
        case EngineReply::Kind::Crashed:
        case EngineReply::Kind::TimedOut:
        case EngineReply::Kind::Cancelled: break;
    }
    return {kFault, ms, r.message};
}

std::optional<EngineReply> DecodeReply(const Message& m) {
    EngineReply r;
    // A code that does not read back as it was sent is no reply: never a code near it.
    bool garbled = false;
    // Notes a failure in garbled and returns 0 for the moment, so the branches need no check of
    // their own; the test after them drops the whole reply.
    auto code = [&m, &garbled](size_t i) {
        const WholeNumber n = ParseWholeNumber(m[i]);
        garbled = garbled || !n.value;
        return n.value.value_or(0);
    };
    // Unlike a code, a time that is no number reads as 0 and does not spoil the reply.
    auto ms = [&m](size_t i) { return std::wcstoull(m[i].c_str(), nullptr, 10); };
    // Sets no kind, so the reply keeps the one a new EngineReply starts with.
    if (Is(m, kDone, 6)) {
        r.resultCode = code(1);
        r.elapsedMilliseconds = ms(2);
        r.outputWritten = m[3];
        // For "120,95" end is 3, then 6; at goes from 0 to 4 to 7, past the size, which ends the
        // loop.
        for (size_t at = 0; at < m[4].size();) {
            size_t end = m[4].find(L',', at);
            if (end == std::wstring::npos) end = m[4].size();
            r.microseconds.push_back(std::wcstoull(m[4].substr(at, end - at).c_str(), nullptr, 10));
            at = end + 1;
        }
        r.unstable = m[5];
    } else if (Is(m, kInput, 2)) {
        r.kind = EngineReply::Kind::InputUnreadable;
        r.message = m[1];
    } else if (Is(m, kError, 3)) {
        r.kind = EngineReply::Kind::EngineError;
        r.elapsedMilliseconds = ms(1);
        r.message = m[2];
    } else if (Is(m, kNotXml, 5)) {
        r.kind = EngineReply::Kind::OutputNotXml;
        r.resultCode = code(1);
        r.elapsedMilliseconds = ms(2);
        r.rawOutput = m[3];
        r.message = m[4];
    } else if (Is(m, kNotSaved, 4)) {
        r.kind = EngineReply::Kind::OutputNotSaved;
        r.resultCode = code(1);
        r.elapsedMilliseconds = ms(2);
        r.message = m[3];
    } else if (Is(m, kFault, 3)) {
        r.kind = EngineReply::Kind::Crashed;
        r.elapsedMilliseconds = ms(1);
        r.message = m[2];
    } else {
        return std::nullopt;
    }
    if (garbled) return std::nullopt;
    return r;
}

}  // namespace batch
