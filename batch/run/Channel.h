#pragma once
// One end of the pipe between the runner and a worker. Messages are lines of
// tab-separated UTF-8 fields; a field's backslashes, tabs and line breaks are
// escaped. The pipe is overlapped so that a wait can also watch a process, a
// cancel event or the thread's messages, and give up after a time.
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Handles.h"

namespace batch {

using Message = std::vector<std::wstring>;

class Channel {
public:
    // Takes the pipe (opened for overlapped use). Throws platform::EOSError.
    explicit Channel(platform::UniqueFileHandle pipe);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Throws platform::EInOutError when the other end is gone.
    void Send(const Message& message);

    enum class Got { Message, Closed, TimedOut, Signalled };
    // Waits for the next message, at most `timeoutMs` (INFINITE: no limit).
    // Signalled: one of `others` was signalled (its index in `*which`). With
    // `pump`, the thread's window messages are dispatched while waiting.
    Got Receive(Message& message, DWORD timeoutMs, const std::vector<HANDLE>& others, DWORD* which, bool pump);

private:
    bool TakeLine(Message& message);

    platform::UniqueFileHandle pipe_;
    platform::UniqueKernelHandle event_;
    platform::UniqueKernelHandle sent_;  // a write's end: one for all, as each is a round trip under Wine
    std::mutex sending_;                 // a last report may come from another thread
    OVERLAPPED overlapped_{};
    bool pending_ = false;
    char chunk_[4096];
    std::string buffer_;
};

}  // namespace batch
