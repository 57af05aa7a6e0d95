/*
 * Joins each run row to its window's texts and layout. The run row is copied into the base part,
 * while the layout is kept by address only.
 */
#include "harness/window/Identity.h"

namespace harness {

const Identity kTestQelReken{
    kQelRun,
    L"Testen QelReken.dll",
    /*runErrorPrefix*/ L"Fout in aanroep DLL\n",
    &kLayoutWithHistories,
};

const Identity kTestDovReken{
    kDovRun,
    L"Testen DovReken.dll",
    /*runErrorPrefix*/ L"",
    &kLayoutInputOnly,
};

const Identity kTestZepReken{
    kZepRun,
    L"Testen ZepReken.dll",
    /*runErrorPrefix*/ L"",
    &kLayoutInputOnly,
};

}  // namespace harness
