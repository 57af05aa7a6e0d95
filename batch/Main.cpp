// RekenBatch: runs folders of cases through an engine as the window programs
// do, compares the outputs with the expected ones and reports. Started with
// --worker it is one of its own worker processes.
#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "batch/Merge.h"
#include "batch/Plan.h"
#include "batch/Runs.h"
#include "batch/report/Console.h"
#include "batch/run/Cancel.h"
#include "batch/run/Protocol.h"
#include "batch/run/Session.h"
#include "batch/run/Worker.h"
#include "harness/run/RunIdentity.h"
#include "platform/base/Exception.h"
#include "platform/base/FormatSettings.h"
#include "platform/base/Handles.h"
#include "platform/base/Utf8.h"
#include "platform/com/ComInit.h"

namespace {

int Worker(const std::vector<std::wstring>& args) {
    const std::optional<batch::WorkerArguments> worker = batch::DecodeWorkerArguments(args);
    if (!worker) return batch::kUsage;
    const harness::RunIdentity* identity = harness::FindRunIdentity(worker->identity.c_str());
    if (!identity) return batch::kUsage;
    return batch::RunWorker(*identity, worker->pipe, worker->decimalSeparator, worker->dll);
}

// Nothing the runner starts may keep its standard handles open: a caller (a
// CI job) waits for the end of that output.
void KeepStandardHandlesPrivate() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE h = GetStdHandle(which);
        if (h && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    }
}

int Runner(const std::vector<std::wstring>& args) {
    KeepStandardHandlesPrivate();
    batch::Plan plan;
    if (const std::optional<int> early = batch::Prepare(args, plan)) return *early;
    if (plan.options.merge) {
        platform::ComInit com;
        return batch::MergeShards(plan.options);
    }

    platform::LoadFormatSettings();
    const batch::CancelOnConsoleControl cancel;
    const platform::UniqueKernelHandle job = batch::MakeWorkerJob();  // closing it ends any worker still alive
    platform::ComInit com;
    return batch::RunPlan(plan, cancel.Event(), job.Get());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        std::vector<std::wstring> args(argv + 1, argv + argc);
        if (!args.empty() && args[0] == L"--worker") return Worker(args);
        return Runner(args);
    } catch (const platform::Exception& e) {
        batch::Err().Write(L"RekenBatch: " + platform::DescribeWithCauses(e) + L"\n");
    } catch (const std::exception& e) {
        batch::Err().Write(L"RekenBatch: " + platform::FromUtf8(e.what()) + L"\n");
    }
    return batch::kUsage;
}
