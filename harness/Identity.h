#pragma once
// What sets the three deliverables apart: one row per program. Each program
// entry picks its row; the form and its handlers read it.

namespace harness {

// The first argument of the compute call.
enum class FirstArgument {
    IntegerByRef,       // a 32-bit integer variable holding 0, by reference
    ApplicationHandle,  // the application window's handle, 32-bit integer by value
};

struct Identity {
    const wchar_t* deliverable;    // "TestQelReken"
    const wchar_t* library;        // "QelReken.dll", as named in texts
    const wchar_t* progId;         // "QelReken.QelData"
    const wchar_t* caption;        // "Testen QelReken.dll"
    const wchar_t* loadFailure;    // "Kan QelReken.dll niet laden"
    const wchar_t* computeMethod;  // "GetUitvoerQel"
    bool hasHistories;             // the user also chooses history 1 and history 2
    bool normalises;               // XML texts are rewritten to the decimal separator
    FirstArgument firstArgument;
};

extern const Identity kTestQelReken;
extern const Identity kTestDovReken;
extern const Identity kTestZepReken;

}  // namespace harness
