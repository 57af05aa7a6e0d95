#include "batch/run/Worker.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/run/Channel.h"
#include "batch/run/Protocol.h"
#include "platform/base/TextFile.h"
#include "engine/AutoObject.h"
#include "engine/DllEngine.h"
#include "engine/FaultGuard.h"
#include "harness/run/Elapsed.h"
#include "harness/run/OpenEngine.h"
#include "harness/run/RunCore.h"
#include "platform/com/ComInit.h"
#include "platform/xml/Msxml.h"
#include "platform/base/Exception.h"
#include "platform/base/Handles.h"
#include "platform/xml/XmlDocument.h"

namespace batch {
namespace {

// A hidden top-level window of the worker's own, as the application's hidden
// window is in the program: the engine gets its handle and may own boxes by it.
platform::UniqueWindow MakeHiddenWindow(std::wstring& failure) {
    platform::UniqueWindow window(CreateWindowExW(0, L"STATIC", L"RekenBatch", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                                  GetModuleHandleW(nullptr), nullptr));
    if (!window.Get())
        failure = L"the worker could not create its hidden window, so the engine got 0 as its window handle: " +
                  platform::SysErrorMessage(GetLastError());
    return window;
}

Hello Greeting(const engine::AutoObject& engine, const std::wstring& windowFailure) {
    Hello hello;
    hello.windowFailure = windowFailure;
    try {
        hello.version = harness::EngineVersion(engine);
    } catch (const platform::Exception& e) {
        hello.versionFailure = e.Message();
    }
    return hello;
}

// An engine's failure with its HRESULT in hex and the system's text for it,
// so that a bare "Call failed." still says what came back.
std::wstring EngineFailureText(const platform::Exception& e) {
    const auto* ole = dynamic_cast<const platform::EOleSysError*>(&e);
    if (!ole || ole->ErrorCode() == 0) return e.Message();
    wchar_t hex[16];
    std::swprintf(hex, 16, L"0x%08X", static_cast<unsigned>(ole->ErrorCode()));
    const std::wstring system = platform::OleErrorMessage(ole->ErrorCode());
    std::wstring text = e.Message() + L" (HRESULT " + hex;
    if (system != e.Message() && system.find(hex) == std::wstring::npos) text += L": " + system;
    return text + L")";
}

// Which of a case's files a failure to read names.
std::wstring Unreadable(const wchar_t* which, const std::wstring& path, const platform::Exception& e) {
    return std::wstring(which) + L" \"" + path + L"\" cannot be read: " + platform::XmlFailureText(e);
}

// Loads the case's texts; false, with the reply, when one cannot be read.
bool LoadTexts(const harness::RunIdentity& identity, const harness::RunFiles& files, wchar_t separator,
               harness::RunTexts& texts, EngineReply& reply) {
    reply.kind = EngineReply::Kind::InputUnreadable;
    try {
        texts.input = harness::LoadRunText(files.input, identity, separator);
    } catch (const platform::Exception& e) {
        reply.message = Unreadable(L"the input", files.input, e);
        return false;
    }
    if (!identity.hasHistories) return true;
    const std::wstring* paths[] = {&files.hist1, &files.hist2};
    std::wstring* slots[] = {&texts.hist1, &texts.hist2};
    for (int i = 0; i < 2; ++i) {
        try {
            *slots[i] = harness::LoadHistoryText(*paths[i], identity, separator);
        } catch (const platform::Exception& e) {
            reply.message = Unreadable(i == 0 ? L"history 1" : L"history 2", *paths[i], e);
            return false;
        }
    }
    return true;
}

// The engine's answer as a document saved at the output path. An answer
// that is no XML is kept as it came beside it, so that it can be looked at.
EngineReply SaveAnswer(const harness::EngineAnswer& answer, const std::wstring& output) {
    EngineReply reply;
    reply.resultCode = answer.resultCode;
    reply.elapsedMilliseconds = answer.elapsedMilliseconds;
    if (answer.outputText.empty()) return reply;
    const std::wstring raw = RawOutputPath(output);
    platform::XmlDocument document;
    try {
        document.LoadFromText(answer.outputText);
    } catch (const platform::Exception& e) {
        reply.kind = EngineReply::Kind::OutputNotXml;
        reply.message = L"the output is not XML: " + platform::XmlFailureText(e);
        try {
            platform::SaveUtf8File(raw, answer.outputText);
            reply.rawOutput = raw;
        } catch (const platform::Exception& k) {
            reply.message += L"; its text could not be kept: " + k.Message();
        }
        return reply;
    } catch (const std::bad_alloc&) {
        reply.kind = EngineReply::Kind::OutputNotXml;
        reply.message = L"the output is too large for the XML parser";
        return reply;
    }
    try {
        document.SaveToFile(output);
    } catch (const platform::Exception& e) {
        reply.kind = EngineReply::Kind::OutputNotSaved;
        reply.message = L"the output could not be saved: " + e.Message();
        return reply;
    }
    reply.outputWritten = output;  // the runner removes an earlier run's raw text
    return reply;
}

// The answers of a case's further calls (--repeat), each timed: every one
// must be the first's; how one is not ends them.
std::wstring Repeat(const harness::RunIdentity& identity, const engine::AutoObject& engine,
                    const harness::RunFiles& files, const harness::RunSettings& settings,
                    const harness::RunTexts& texts, const harness::EngineAnswer& first, unsigned repeats,
                    std::vector<std::uint64_t>& microseconds) {
    for (unsigned k = 2; k <= repeats; ++k) {
        const std::wstring call = L"call " + std::to_wstring(k) + L" of " + std::to_wstring(repeats);
        const harness::Stopwatch stopwatch;
        harness::EngineAnswer answer;
        try {
            answer = harness::CallEngineOn(identity, engine, files, settings, harness::RunTexts(texts));
        } catch (const platform::EExternalException&) {
            throw;
        } catch (const platform::Exception& e) {
            return call + L" failed: " + EngineFailureText(e);
        }
        microseconds.push_back(stopwatch.ElapsedMicroseconds());
        if (answer.resultCode != first.resultCode)
            return call + L" gave result code " + std::to_wstring(answer.resultCode) + L", call 1 " +
                   std::to_wstring(first.resultCode);
        if (answer.outputText != first.outputText) return call + L" gave another output than call 1";
    }
    return std::wstring();
}

// One case, from reading its files to saving the engine's answer. With
// repeats the engine is called that many times, each call timed; a worker's
// first such case has one call before them that is not counted (loading,
// caches warming up).
EngineReply RunCase(const harness::RunIdentity& identity, const engine::AutoObject& engine, const RunRequest& request,
                    const harness::RunSettings& settings, bool& warmedUp) {
    harness::RunFiles files;
    files.input = request.input;
    files.hist1 = request.hist1;
    files.hist2 = request.hist2;
    files.output = request.output;
    harness::RunTexts texts;
    EngineReply reply;
    if (!LoadTexts(identity, files, settings.decimalSeparator, texts, reply)) return reply;
    const unsigned repeats = request.repeats;
    if (repeats > 1 && !warmedUp) {
        warmedUp = true;
        try {
            harness::CallEngineOn(identity, engine, files, settings, harness::RunTexts(texts));
        } catch (const platform::EExternalException&) {
            throw;
        } catch (const platform::Exception&) {
            // A failure shows again in the counted call.
        }
    }
    const harness::Stopwatch stopwatch;
    harness::EngineAnswer answer;
    std::uint64_t firstCall = 0;
    try {
        answer = harness::CallEngineOn(identity, engine, files, settings,
                                       repeats > 1 ? harness::RunTexts(texts) : std::move(texts));
        firstCall = stopwatch.ElapsedMicroseconds();
    } catch (const platform::EExternalException&) {
        throw;
    } catch (const platform::Exception& e) {
        reply.kind = EngineReply::Kind::EngineError;
        reply.elapsedMilliseconds = stopwatch.ElapsedMilliseconds();
        reply.message = EngineFailureText(e);
        return reply;
    }
    std::vector<std::uint64_t> microseconds = {firstCall};
    const std::wstring unstable =
        repeats > 1 ? Repeat(identity, engine, files, settings, texts, answer, repeats, microseconds) : std::wstring();
    reply = SaveAnswer(answer, files.output);
    reply.microseconds = std::move(microseconds);
    reply.unstable = unstable;
    return reply;
}

// What the last-resort report needs: the pipe to the runner and when the case began.
Channel* g_channel = nullptr;
std::uint64_t g_caseBegan = 0;

// After a fault the worker cannot survive (a stack overflow whose guard page
// cannot be put back): tell the runner, as for any fault, and end at once.
// No box: nobody would answer it.
void TellRunnerAndEnd(const std::wstring& text) {
    if (g_channel) {
        EngineReply fault;
        fault.kind = EngineReply::Kind::Crashed;
        fault.elapsedMilliseconds = GetTickCount64() - g_caseBegan;
        fault.message = text;
        try {
            g_channel->Send(EncodeReply(fault));
        } catch (...) {
        }
    }
    ExitProcess(3);
}

// The last-resort report goes to the runner while the channel lives.
class ReportThrough {
public:
    explicit ReportThrough(Channel& channel) {
        g_channel = &channel;
        engine::SetLastResortReport(&TellRunnerAndEnd);
    }
    ~ReportThrough() {
        engine::SetLastResortReport(nullptr);
        g_channel = nullptr;
    }
    ReportThrough(const ReportThrough&) = delete;
    ReportThrough& operator=(const ReportThrough&) = delete;
};

}  // namespace

int RunWorker(const harness::RunIdentity& identity, const std::wstring& pipeName, wchar_t decimalSeparator,
              const std::wstring& dll) {
    platform::UniqueFileHandle pipe(CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!pipe) return 2;
    Channel channel(std::move(pipe));
    const ReportThrough report(channel);
    platform::ComInit com;
    platform::DomFactoryScope documents;  // every case's documents: one class lookup
    std::wstring windowFailure;
    const platform::UniqueWindow window = MakeHiddenWindow(windowFailure);
    engine::AutoObject engine;
    try {
        engine = dll.empty() ? harness::CreateEngine(identity) : engine::CreateFromDll(dll, identity.progId);
    } catch (const platform::Exception& e) {
        try {
            channel.Send(EncodeNoEngine(harness::WithReason(e)));
        } catch (const platform::Exception&) {
        }
        return 2;
    }
    try {
        channel.Send(EncodeHello(Greeting(engine, windowFailure)));
        harness::RunSettings settings;
        settings.decimalSeparator = decimalSeparator;
        settings.window = window.Get();
        bool warmedUp = false;
        for (;;) {
            Message message;
            if (channel.Receive(message, INFINITE, {}, nullptr, true) != Channel::Got::Message) break;
            const std::optional<RunRequest> request = DecodeRun(message);
            if (!request) break;
            const harness::Stopwatch stopwatch;
            g_caseBegan = GetTickCount64();
            try {
                channel.Send(EncodeReply(RunCase(identity, engine, *request, settings, warmedUp)));
            } catch (const platform::EExternalException& e) {
                EngineReply fault;
                fault.kind = EngineReply::Kind::Crashed;
                fault.elapsedMilliseconds = stopwatch.ElapsedMilliseconds();
                fault.message = e.Message();
                channel.Send(EncodeReply(fault));
                // The engine's state is not to be trusted after a fault: a fresh worker goes on.
                TerminateProcess(GetCurrentProcess(), 3);
            }
        }
    } catch (const platform::Exception&) {
        // The runner has gone; nothing to tell anyone.
    } catch (const std::exception&) {
        // Out of memory between cases: the runner sees the worker end and goes on with a fresh one.
        return 3;
    }
    engine.Clear();
    return 0;
}

}  // namespace batch
