/*
 * Writes text to a standard stream, as UTF-16 on a console and as UTF-8 elsewhere. WriteReport
 * splits a report into lines and picks their colours, WriteColoured sets the console's attributes
 * around a Write, and Write makes the text printable first. Redraw and ClearLine keep one changing
 * line, whose length is in `drawn_`. Write does not look at `drawn_`, so a line still shown should
 * be cleared before other text is written.
 */
#include "batch/report/Console.h"

#include "batch/report/PlainText.h"
#include "platform/base/TextFile.h"
#include "platform/base/Utf8.h"

namespace batch {

ConsoleStream::ConsoleStream(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode = 0;
    // GetConsoleMode fails for a file or pipe, which is how redirection is told; `mode` itself is
    // not used.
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
    // Line breaks go out as they are here, without an added carriage return.
    const std::string bytes = platform::ToUtf8(text);
    WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void ConsoleStream::Redraw(const std::wstring& raw) {
    if (!console_) return;
    std::wstring line = PrintableLine(raw);
    // A line as wide as the window would wrap, and every redraw would then scroll.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(handle_, &info)) {
        const SHORT columns = info.srWindow.Right - info.srWindow.Left + 1;
        // In a window of 80 columns at most 79 characters are kept.
        if (columns > 1 && line.size() >= static_cast<size_t>(columns)) line.resize(static_cast<size_t>(columns) - 1);
    }
    std::wstring text = L"\r" + line;
    // Blanks cover the rest of a longer line before: 12 characters after 20 get 8 blanks. `drawn_`
    // then takes the 12, without the padding.
    if (line.size() < drawn_) text.append(drawn_ - line.size(), L' ');
    drawn_ = line.size();
    DWORD written = 0;
    WriteConsoleW(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void ConsoleStream::ClearLine() {
    if (!console_ || drawn_ == 0) return;
    const std::wstring text = L"\r" + std::wstring(drawn_, L' ') + L"\r";
    drawn_ = 0;
    DWORD written = 0;
    WriteConsoleW(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool ConsoleStream::Colours() const {
    if (!console_) return false;
    // https://no-color.org: set to anything but empty, no colours.
    wchar_t value[2];
    // The result is 0 for a variable that is unset or empty. A value too long for the buffer gives
    // the size it needs, which is not 0 either, so two characters are enough.
    const DWORD n = GetEnvironmentVariableW(L"NO_COLOR", value, 2);
    return n == 0;
}

void ConsoleStream::WriteColoured(const std::wstring& text, Colour colour) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (colour == Colour::Plain || !Colours() || !GetConsoleScreenBufferInfo(handle_, &info)) {
        Write(text);
        return;
    }
    // Only the foreground changes: the user's background stays.
    const WORD fore = colour == Colour::Good  ? FOREGROUND_GREEN
                      : colour == Colour::Bad ? FOREGROUND_RED
                                              : FOREGROUND_RED | FOREGROUND_GREEN;
    const WORD kept = info.wAttributes;
    // The line break goes out in the user's colours, so that a scrolled line is not painted.
    const bool lineEnd = !text.empty() && text.back() == L'\n';
    // Clears the four foreground bits and keeps the rest: 0x17, grey on blue, becomes 0x1A for
    // Good.
    SetConsoleTextAttribute(handle_, static_cast<WORD>((kept & ~0x0F) | fore | FOREGROUND_INTENSITY));
    Write(lineEnd ? text.substr(0, text.size() - 1) : text);
    SetConsoleTextAttribute(handle_, kept);
    if (lineEnd) Write(L"\n");
}

void ConsoleStream::WriteReport(const std::wstring& text, bool passed) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        // The line keeps its break, which is why the headings below are compared with `\n` at
        // their end.
        end = end == std::wstring::npos ? text.size() : end + 1;
        const std::wstring line = text.substr(start, end - start);
        // True for the verdict's line whether or not the text ends in a break.
        const bool last = end >= text.size();
        Colour colour = Colour::Plain;
        if (last)
            colour = passed ? Colour::Good : Colour::Bad;
        else if (line == L"Failures:\n" || line == L"Errors:\n" || line == L"Not the same:\n")
            colour = Colour::Bad;
        else if (line.compare(0, 26, L"Significantly slower than ") == 0 || line.compare(0, 11, L"Speed gate ") == 0 ||
                 line.compare(0, 15, L"Not compared (") == 0)
            colour = line.find(L": passed") != std::wstring::npos ? Colour::Good : Colour::Bad;
        WriteColoured(line, colour);
        start = end;
    }
}

ConsoleStream& Out() {
    // Made on the first call and then shared, so all callers work with the same `drawn_`.
    static ConsoleStream out(STD_OUTPUT_HANDLE);
    return out;
}

ConsoleStream& Err() {
    static ConsoleStream err(STD_ERROR_HANDLE);
    return err;
}

}  // namespace batch
