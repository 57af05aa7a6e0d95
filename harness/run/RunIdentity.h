#pragma once
// What sets the programs' runs apart: one row per program, with every
// difference of the run a named field. The window rows (harness/window/
// Identity.h) add what the window needs; the batch runner reads these alone.
// No code compares rows.

namespace harness {

// The first argument of the compute call.
enum class FirstArgument {
    IntegerByRef,  // a 32-bit integer variable holding 0, by reference
    WindowHandle,  // a window's handle, 32-bit integer by value
};

struct RunIdentity {
    const wchar_t* deliverable;    // "TestQelReken"
    const wchar_t* shortName;      // "Qel", as the batch runner names it
    const wchar_t* library;        // "QelReken.dll", as named in texts
    const wchar_t* progId;         // "QelReken.QelData"
    const wchar_t* loadFailure;    // "Kan QelReken.dll niet laden"
    const wchar_t* computeMethod;  // "GetUitvoerQel"
    bool hasHistories;             // the user also chooses history 1 and history 2
    bool normalises;               // XML texts are rewritten to the decimal separator
    FirstArgument firstArgument;
};

extern const RunIdentity kQelRun;
extern const RunIdentity kDovRun;
extern const RunIdentity kZepRun;

// The row with this short name (letter case aside), or null.
const RunIdentity* FindRunIdentity(const wchar_t* shortName);

}  // namespace harness
