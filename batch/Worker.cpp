/*
 * Serves one engine object over a pipe: it connects, creates the engine, greets the runner and
 * then answers requests one at a time. The channel is set up before the engine, so that a failure
 * to create the engine can still be told. COM is initialised before the window and the engine. All
 * requests share the one engine and the one settings value, so a request starts with the engine as
 * the one before left it.
 */
#include "batch/Worker.h"

#include <windows.h>

#include "batch/Channel.h"
#include "engine/AutoObject.h"
#include "harness/RunCore.h"
#include "platform/ComInit.h"
#include "platform/Exception.h"
#include "platform/Handles.h"

namespace batch {
namespace {

// A hidden top-level window of the worker's own, as the application's hidden
// window is in the program: the engine gets its handle and may own boxes by it.
platform::UniqueWindow MakeHiddenWindow() {
    return platform::UniqueWindow(CreateWindowExW(0, L"STATIC", L"RekenBatch", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                                  GetModuleHandleW(nullptr), nullptr));
}

// An unreadable version does not stop the worker: HELLO still goes out, with the version empty and
// the reason in the third field.
Message Hello(const engine::AutoObject& engine) {
    try {
        return {L"HELLO", engine::VariantToText(engine.Call(L"GetVersieDll", DISPATCH_METHOD | DISPATCH_PROPERTYGET)),
                L""};
    } catch (const platform::Exception&) {
        return {L"HELLO", L"", L"Kan Versienummer niet uitlezen"};
    }
}

}  // namespace

// Exit codes: 0 after an ordinary end, 2 without a pipe or an engine, 3 after a fault during a
// case.
int RunWorker(const harness::Identity& identity, const std::wstring& pipeName, wchar_t decimalSeparator) {
    HANDLE pipe = CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 2;
    Channel channel(pipe);
    platform::ComInit com;
    const platform::UniqueWindow window = MakeHiddenWindow();
    engine::AutoObject engine;
    try {
        engine = engine::AutoObject::Create(identity.progId);
    } catch (const platform::Exception& e) {
        // The runner may have gone by now; the exit code is 2 either way.
        try {
            channel.Send({L"NOENGINE", std::wstring(identity.loadFailure) + L": " + e.Message()});
        } catch (const platform::Exception&) {
        }
        return 2;
    }
    try {
        channel.Send(Hello(engine));
        harness::RunSettings settings;
        settings.decimalSeparator = decimalSeparator;
        settings.window = window.Get();
        for (;;) {
            Message request;
            if (channel.Receive(request, INFINITE, {}, nullptr, true) != Channel::Got::Message) break;
            // RUN and its four paths make five fields; a history that is not there must still take
            // its place as an empty field.
            if (request.size() < 5 || request[0] != L"RUN") break;
            harness::RunFiles files;
            files.input = request[1];
            files.hist1 = request[2];
            files.hist2 = request[3];
            files.output = request[4];
            try {
                const harness::RunResult r = harness::Run(identity, engine, files, settings);
                channel.Send(
                    {L"DONE", std::to_wstring(r.resultCode), std::to_wstring(r.elapsedMilliseconds), r.outputPath});
            } catch (const platform::EExternalException& e) {
                // Sent first, since TerminateProcess ends the process at once: no destructor runs,
                // nor the Clear below.
                channel.Send({L"FAULT", e.Message()});
                // The engine's state is not to be trusted after a fault: a fresh worker goes on.
                TerminateProcess(GetCurrentProcess(), 3);
            } catch (const platform::Exception& e) {
                // An ordinary error keeps the engine, and the loop waits for the next request.
                channel.Send({L"ERROR", e.Message()});
            }
        }
    } catch (const platform::Exception&) {
        // The runner has gone; nothing to tell anyone.
    }
    // Cleared by hand while the window, COM and the channel, which the return destroys, still
    // exist.
    engine.Clear();
    return 0;
}

}  // namespace batch
