/*
 * Holds the constant rows that describe the programs and finds one by its short name. A row points
 * to its layout and to a shared list of labels, and the form reads these when it starts. The rows
 * are found through a table of pointers, so a lookup gives the row itself and not a copy.
 */
#include "harness/Identity.h"

#include <cwctype>

namespace harness {
namespace {

// The form walks such a list up to the null entry and uses each component it finds directly, so
// each name must exist in the row's layout.
const wchar_t* const kLabelsWithHistories[] = {L"LblVersie",  L"LblInput",    L"LblHist1", L"LblHist2",
                                               L"LblUitvoer", L"LblFoutcode", L"LblReken", nullptr};
const wchar_t* const kLabelsInputOnly[] = {L"LblVersie",   L"LblInvoer", L"LblUitvoer",
                                           L"LblFoutcode", L"LblReken",  nullptr};

bool SameNoCase(const wchar_t* a, const wchar_t* b) {
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b)
        if (std::towlower(*a) != std::towlower(*b)) return false;
    // Equal only when both texts ended together: "Qe" against "Qel" stops at the terminator and
    // 'l', which differ.
    return *a == *b;
}

}  // namespace

// The values are matched to the fields by position; two neighbouring texts in the wrong order
// would still compile.
const Identity kTestQelReken{
    L"TestQelReken",
    L"Qel",
    L"QelReken.dll",
    L"QelReken.QelData",
    L"Testen QelReken.dll",
    L"Kan QelReken.dll niet laden",
    L"GetUitvoerQel",
    /*hasHistories*/ true,
    /*normalises*/ true,
    FirstArgument::IntegerByRef,
    /*runErrorPrefix*/ L"Fout in aanroep DLL\n",
    &kLayoutWithHistories,
    L"LblInput",
    kLabelsWithHistories,
};

const Identity kTestDovReken{
    L"TestDovReken",        L"Dov",
    L"DovReken.dll",        L"DovReken.DovData",
    L"Testen DovReken.dll", L"Kan DovReken.dll niet laden",
    L"GetUitvoerDov",
    /*hasHistories*/ false,
    /*normalises*/ true,    FirstArgument::WindowHandle,
    /*runErrorPrefix*/ L"", &kLayoutInputOnly,
    L"LblInvoer",           kLabelsInputOnly,
};

// With `normalises` false the texts reach the engine with their decimal marks unchanged.
const Identity kTestZepReken{
    L"TestZepReken",        L"Zep",
    L"ZepReken.dll",        L"ZepReken.ZepData",
    L"Testen ZepReken.dll", L"Kan ZepReken.dll niet laden",
    L"GetUitvoerZep",
    /*hasHistories*/ false,
    /*normalises*/ false,   FirstArgument::WindowHandle,
    /*runErrorPrefix*/ L"", &kLayoutInputOnly,
    L"LblInvoer",           kLabelsInputOnly,
};

const Identity* const kIdentities[] = {&kTestQelReken, &kTestDovReken, &kTestZepReken};
// Counted here because the header declares the array without its size.
const std::size_t kIdentityCount = sizeof kIdentities / sizeof kIdentities[0];

// A linear search; `shortName` must not be null.
const Identity* FindIdentity(const wchar_t* shortName) {
    for (const Identity* identity : kIdentities)
        if (SameNoCase(identity->shortName, shortName)) return identity;
    return nullptr;
}

}  // namespace harness
