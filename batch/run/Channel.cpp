/*
 * Carries messages over an overlapped pipe. Send escapes and joins the fields into one line and
 * waits until it is written. Receive keeps at most one read pending, gathers its bytes in buffer_
 * and hands out a message once a whole line is there. The pending read outlives a call that timed
 * out or was signalled, and the next call picks it up, so overlapped_, chunk_ and event_ belong to
 * that read until it ends.
 */
#include "batch/run/Channel.h"

#include <cwchar>
#include <optional>

#include "platform/base/TextFile.h"
#include "platform/base/Exception.h"
#include "platform/base/Utf8.h"

namespace batch {
namespace {

bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A lone half of a surrogate pair would not survive UTF-8: it goes as \uXXXX.
std::wstring Escape(const std::wstring& field) {
    std::wstring out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const wchar_t c = field[i];
        // A complete pair is copied as it stands and the loop steps over its second half, so what
        // reaches the next test is a lone half.
        if (IsHigh(c) && i + 1 < field.size() && IsLow(field[i + 1])) {
            out += c;
            out += field[++i];
            continue;
        }
        if (IsHigh(c) || IsLow(c)) {
            wchar_t unit[8];
            std::swprintf(unit, 8, L"\\u%04X", static_cast<unsigned>(c));
            out += unit;
            continue;
        }
        switch (c) {
            case L'\\': out += L"\\\\"; break;
            case L'\t': out += L"\\t"; break;
            case L'\n': out += L"\\n"; break;
            case L'\r': out += L"\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// The code unit of "\uXXXX" at `at` (just after the backslash); none if it is not one.
std::optional<wchar_t> Unit(const std::wstring& line, size_t at) {
    // Needs the u and four digits within the line. Digits are taken in upper case, as Escape
    // writes them: D83D runs 13, 216, 3459, 55357.
    if (at + 5 > line.size() || line[at] != L'u') return std::nullopt;
    unsigned value = 0;
    for (size_t k = at + 1; k < at + 5; ++k) {
        const wchar_t h = line[k];
        const int digit = h >= L'0' && h <= L'9' ? h - L'0' : h >= L'A' && h <= L'F' ? h - L'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<wchar_t>(value);
}

Message Parse(const std::wstring& line) {
    Message fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const wchar_t c = line[i];
        if (c == L'\t') {
            fields.emplace_back();
        } else if (c == L'\\' && i + 1 < line.size()) {
            if (const std::optional<wchar_t> unit = Unit(line, i + 1)) {
                fields.back() += *unit;
                // Skips the u and four digits; the loop's own step accounts for the backslash.
                i += 5;
                continue;
            }
            const wchar_t n = line[++i];
            fields.back() += n == L't' ? L'\t' : n == L'n' ? L'\n' : n == L'r' ? L'\r' : n;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

platform::UniqueKernelHandle NewEvent() {
    platform::UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) throw platform::OSError(L"Cannot wait on a worker's pipe", L"CreateEventW", GetLastError());
    return event;
}

}  // namespace

Channel::Channel(platform::UniqueFileHandle pipe) : pipe_(std::move(pipe)), event_(NewEvent()), sent_(NewEvent()) {
    overlapped_.hEvent = event_.Get();
}

Channel::~Channel() {
    // The pending read writes into this object: let it end first.
    if (pending_ && CancelIo(pipe_.Get())) {
        DWORD n = 0;
        GetOverlappedResult(pipe_.Get(), &overlapped_, &n, TRUE);
    }
}

void Channel::Send(const Message& message) {
    std::wstring line;
    for (size_t i = 0; i < message.size(); ++i) {
        if (i) line += L'\t';
        line += Escape(message[i]);
    }
    line += L'\n';
    const std::string bytes = platform::ToUtf8(line);
    // Held until the write has ended, because sent_ is shared by all writes and lines of two
    // threads must not mix.
    const std::lock_guard<std::mutex> guard(sending_);
    OVERLAPPED o{};
    o.hEvent = sent_.Get();  // reset by the write itself
    DWORD written = 0;
    BOOL ok = WriteFile(pipe_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &o);
    // A pending write has not failed. The waiting call below gives its outcome, and must return
    // before o and bytes go out of scope.
    if (!ok && GetLastError() == ERROR_IO_PENDING) ok = TRUE;
    if (ok) ok = GetOverlappedResult(pipe_.Get(), &o, &written, TRUE);
    const DWORD error = GetLastError();
    if (!ok || written != bytes.size())
        throw platform::EInOutError(L"The worker's pipe is closed. " + platform::SysErrorMessage(error));
}

bool Channel::TakeLine(Message& message) {
    // Splits bytes before decoding: a chunk may end inside a UTF-8 character, but a line feed byte
    // is never part of a longer one.
    const size_t end = buffer_.find('\n');
    if (end == std::string::npos) return false;
    message = Parse(platform::FromUtf8(buffer_.substr(0, end)));
    buffer_.erase(0, end + 1);
    return true;
}

Channel::Got Channel::Receive(Message& message, DWORD timeoutMs, const std::vector<HANDLE>& others, DWORD* which,
                              bool pump) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        // Comes before any wait, since one read can bring several lines; a message already
        // buffered is returned even with a timeout of 0.
        if (TakeLine(message)) return Got::Message;
        if (!pending_) {
            DWORD got = 0;
            if (ReadFile(pipe_.Get(), chunk_, sizeof chunk_, &got, &overlapped_)) {
                if (!GetOverlappedResult(pipe_.Get(), &overlapped_, &got, FALSE)) return Got::Closed;
                buffer_.append(chunk_, got);
                continue;
            }
            if (GetLastError() != ERROR_IO_PENDING) return Got::Closed;
            // Stays set when this call returns without data, so that the next one waits for the
            // same read and does not start a second into chunk_.
            pending_ = true;
        }
        std::vector<HANDLE> handles{event_.Get()};
        handles.insert(handles.end(), others.begin(), others.end());
        DWORD wait = INFINITE;
        if (timeoutMs != INFINITE) {
            // The limit covers the whole call, not one wait: of 1000 ms with 300 spent, 700 are
            // left for this round.
            const ULONGLONG spent = GetTickCount64() - start;
            if (spent >= timeoutMs) return Got::TimedOut;
            wait = static_cast<DWORD>(timeoutMs - spent);
        }
        const DWORD count = static_cast<DWORD>(handles.size());
        const DWORD r = pump ? MsgWaitForMultipleObjects(count, handles.data(), FALSE, wait, QS_ALLINPUT)
                             : WaitForMultipleObjects(count, handles.data(), FALSE, wait);
        if (r == WAIT_TIMEOUT) return Got::TimedOut;
        if (r == WAIT_OBJECT_0) {
            DWORD got = 0;
            pending_ = false;
            if (!GetOverlappedResult(pipe_.Get(), &overlapped_, &got, FALSE)) return Got::Closed;
            buffer_.append(chunk_, got);
            continue;
        }
        // Handle 0 is the pipe's own event, so others[0] is reported by the wait as 1 and stored
        // as 0. With several signalled the lowest wins, which puts pipe data before the others.
        if (r > WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + count) {
            if (which) *which = r - WAIT_OBJECT_0 - 1;
            return Got::Signalled;
        }
        if (pump && r == WAIT_OBJECT_0 + count) {
            MSG msg;
            // Emptied completely, because the next wait does not wake for messages that were
            // already seen in the queue.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            continue;
        }
        return Got::Closed;
    }
}

}  // namespace batch
