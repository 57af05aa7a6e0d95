#pragma once
// What sets the programs apart: one row per program, with every difference a
// named field. Each program entry picks its row; the form reads it, the run
// core its run part. No code compares rows.
#include "harness/run/RunIdentity.h"
#include "harness/window/UtestLayout.h"

namespace harness {

// A program's row: its run, and what its window adds.
struct Identity : RunIdentity {
    const wchar_t* caption;         // "Testen QelReken.dll"
    const wchar_t* runErrorPrefix;  // put before a failed run's message in the box
    const Layout* layout;           // the window's controls
};

extern const Identity kTestQelReken;
extern const Identity kTestDovReken;
extern const Identity kTestZepReken;

}  // namespace harness
