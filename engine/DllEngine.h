#pragma once
// An engine taken straight from its DLL, without registration: the DLL's own
// type library names the class, and the DLL's own class factory makes it. The
// machine's registry is neither read for it nor written.
#include <string>

#include "engine/AutoObject.h"

namespace engine {

struct DllFacts {
    unsigned bits = 0;         // 32 or 64
    std::wstring fileVersion;  // "1.2.0.4"; empty when the DLL has none
};

// Reads the file's headers; the facts without the file version. Throws
// platform::Exception with a text for the user when it is missing, not a DLL
// (a program is an engine that exists only as a local server, which needs
// registration) or of the other bitness, which this process cannot load.
DllFacts CheckDll(const std::wstring& path);

// CheckDll's checks but the bitness (a process of the DLL's own bitness may
// load it), and the file version. Reading the version maps the file once more
// (a few milliseconds under Wine): only where it is shown.
DllFacts InspectDll(const std::wstring& path);

// The file version of any file, a DLL or a program ("1.2.0.4"); empty when it has none.
std::wstring FileVersion(const std::wstring& path);

// Loads the DLL (its own folder searched first for the DLLs it needs), finds
// the coclass named as the ProgID's second part ("DovData" of
// "DovReken.DovData") in its type library and creates it through the DLL's
// DllGetClassObject. The DLL stays loaded for the life of the process.
// Throws platform::Exception with a text for the user.
AutoObject CreateFromDll(const std::wstring& path, const std::wstring& progId);

}  // namespace engine
