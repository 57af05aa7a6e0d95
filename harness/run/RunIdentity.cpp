/*
 * Keeps one constant row for each of the three programs and finds a row by its short name. The
 * lookup hands out the address of the row itself, so callers share it and have nothing to free.
 */
#include "harness/run/RunIdentity.h"

#include <cwctype>
#include <initializer_list>

namespace harness {
namespace {

bool SameNoCase(const wchar_t* a, const wchar_t* b) {
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b)
        if (std::towlower(*a) != std::towlower(*b)) return false;
    // The loop stops at the first text that ends, so this last comparison tells a prefix from a
    // full match: "Qe" against "Qel" stops at the terminator against L'l' and gives false.
    return *a == *b;
}

}  // namespace

// Constant-initialised, so the window rows may copy them at start-up.
const RunIdentity kQelRun{
    L"TestQelReken",
    L"Qel",
    L"QelReken.dll",
    L"QelReken.QelData",
    L"Kan QelReken.dll niet laden",
    L"GetUitvoerQel",
    /*hasHistories*/ true,
    /*normalises*/ true,
    FirstArgument::IntegerByRef,
};

const RunIdentity kDovRun{
    L"TestDovReken",
    L"Dov",
    L"DovReken.dll",
    L"DovReken.DovData",
    L"Kan DovReken.dll niet laden",
    L"GetUitvoerDov",
    /*hasHistories*/ false,
    /*normalises*/ true,
    FirstArgument::WindowHandle,
};

const RunIdentity kZepRun{
    L"TestZepReken",
    L"Zep",
    L"ZepReken.dll",
    L"ZepReken.ZepData",
    L"Kan ZepReken.dll niet laden",
    L"GetUitvoerZep",
    /*hasHistories*/ false,
    /*normalises*/ false,
    FirstArgument::WindowHandle,
};

// The name must not be null, as the comparison reads it at once. An empty name matches no row.
const RunIdentity* FindRunIdentity(const wchar_t* shortName) {
    for (const RunIdentity* identity : {&kQelRun, &kDovRun, &kZepRun})
        if (SameNoCase(identity->shortName, shortName)) return identity;
    return nullptr;
}

}  // namespace harness
