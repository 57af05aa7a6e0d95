#pragma once
// What sets the programs apart: one row per program, with every difference a
// named field. Each program entry picks its row; the form, the run core and
// the batch runner read it. No code compares rows.
#include <cstddef>

#include "harness/UtestLayout.h"

namespace harness {

// The first argument of the compute call.
enum class FirstArgument {
    IntegerByRef,  // a 32-bit integer variable holding 0, by reference
    WindowHandle,  // a window's handle, 32-bit integer by value
};

struct Identity {
    const wchar_t* deliverable;    // "TestQelReken"
    const wchar_t* shortName;      // "Qel", as the batch runner names it
    const wchar_t* library;        // "QelReken.dll", as named in texts
    const wchar_t* progId;         // "QelReken.QelData"
    const wchar_t* caption;        // "Testen QelReken.dll"
    const wchar_t* loadFailure;    // "Kan QelReken.dll niet laden"
    const wchar_t* computeMethod;  // "GetUitvoerQel"
    bool hasHistories;             // the user also chooses history 1 and history 2
    bool normalises;               // XML texts are rewritten to the decimal separator
    FirstArgument firstArgument;
    const wchar_t* runErrorPrefix;  // put before a failed run's message in the box
    const Layout* layout;           // the window's controls
    const wchar_t* inputLabel;      // the value label that shows the input path
    // The value labels that start-up empties, in this order; null-terminated.
    const wchar_t* const* startupLabels;
};

extern const Identity kTestQelReken;
extern const Identity kTestDovReken;
extern const Identity kTestZepReken;

// Every row, for lookups by short name (the batch runner).
extern const Identity* const kIdentities[];
extern const std::size_t kIdentityCount;

// The row with this short name (letter case aside), or null.
const Identity* FindIdentity(const wchar_t* shortName);

}  // namespace harness
