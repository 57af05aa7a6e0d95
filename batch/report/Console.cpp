/*
 * Writes text to a standard stream in one of two ways, chosen once in the constructor: as UTF-16
 * to a console, as UTF-8 bytes to a file or pipe. Redraw and ClearLine share drawn_, the length of
 * the line now shown, to wipe what it leaves behind. Write does not touch drawn_, so a redrawn
 * line is to be cleared before other text is written.
 */
#include "batch/report/Console.h"

#include "batch/report/PlainText.h"
#include "platform/base/TextFile.h"
#include "platform/base/Utf8.h"

namespace batch {

ConsoleStream::ConsoleStream(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so its failure marks a redirected stream.
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &mode);
}

void ConsoleStream::Write(const std::wstring& raw) {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE || raw.empty()) return;
    // Whatever an engine or a file put in the text, none of it acts on the terminal.
    const std::wstring text = PrintableText(raw);
    DWORD written = 0;
    if (console_) {
        // Line breaks as the console wants them.
        std::wstring crlf;
        for (wchar_t c : text) {
            if (c == L'\n') crlf += L'\r';
            crlf += c;
        }
        WriteConsoleW(handle_, crlf.data(), static_cast<DWORD>(crlf.size()), &written, nullptr);
        return;
    }
    const std::string bytes = platform::ToUtf8(text);
    WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void ConsoleStream::Redraw(const std::wstring& raw) {
    if (!console_) return;
    const std::wstring line = PrintableLine(raw);
    std::wstring text = L"\r" + line;
    // Spaces cover the rest of a longer earlier line: after 12 characters, a line of 9 gets 3
    // spaces.
    if (line.size() < drawn_) text.append(drawn_ - line.size(), L' ');
    drawn_ = line.size();
    DWORD written = 0;
    WriteConsoleW(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void ConsoleStream::ClearLine() {
    if (!console_ || drawn_ == 0) return;
    // The second carriage return leaves the cursor at the start, ready for the next text.
    const std::wstring text = L"\r" + std::wstring(drawn_, L' ') + L"\r";
    drawn_ = 0;
    DWORD written = 0;
    WriteConsoleW(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The stream is made at the first call, so the standard handle is the one in force then.
ConsoleStream& Out() {
    static ConsoleStream out(STD_OUTPUT_HANDLE);
    return out;
}

ConsoleStream& Err() {
    static ConsoleStream err(STD_ERROR_HANDLE);
    return err;
}

}  // namespace batch
