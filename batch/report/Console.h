#pragma once
// Text to the standard output or error: UTF-16 through WriteConsoleW on a
// console, UTF-8 when redirected to a file or pipe. Control characters in it
// are shown as escapes (PlainText.h); line breaks and tabs stay.
#include <windows.h>

#include <string>

namespace batch {

// How a part of the report stands out on a console: passed, failed, warned.
enum class Colour { Plain, Good, Bad, Warning };

class ConsoleStream {
public:
    explicit ConsoleStream(DWORD which);  // STD_OUTPUT_HANDLE or STD_ERROR_HANDLE
    bool IsConsole() const { return console_; }
    void Write(const std::wstring& text);
    // On a console and without NO_COLOR in the environment, in `colour`;
    // otherwise as Write.
    void WriteColoured(const std::wstring& text, Colour colour);
    // A closing report: its headings of failures and errors and the gate's
    // failure in red, its last line (the verdict) green when `passed`, else red.
    void WriteReport(const std::wstring& text, bool passed);
    // Whether WriteColoured colours.
    bool Colours() const;
    // Console only: shows `line` in place of the current line.
    void Redraw(const std::wstring& line);
    // Console only: empties the current line again.
    void ClearLine();

private:
    HANDLE handle_;
    bool console_;
    size_t drawn_ = 0;
};

ConsoleStream& Out();
ConsoleStream& Err();

}  // namespace batch
