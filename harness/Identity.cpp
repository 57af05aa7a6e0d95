#include "harness/Identity.h"

namespace harness {

const Identity kTestQelReken{L"TestQelReken",         L"QelReken.dll",
                             L"QelReken.QelData",     L"Testen QelReken.dll",
                             L"Kan QelReken.dll niet laden", L"GetUitvoerQel",
                             true,                    true,
                             FirstArgument::IntegerByRef};

const Identity kTestDovReken{L"TestDovReken",         L"DovReken.dll",
                             L"DovReken.DovData",     L"Testen DovReken.dll",
                             L"Kan DovReken.dll niet laden", L"GetUitvoerDov",
                             false,                   true,
                             FirstArgument::ApplicationHandle};

const Identity kTestZepReken{L"TestZepReken",         L"ZepReken.dll",
                             L"ZepReken.ZepData",     L"Testen ZepReken.dll",
                             L"Kan ZepReken.dll niet laden", L"GetUitvoerZep",
                             false,                   false,
                             FirstArgument::ApplicationHandle};

}  // namespace harness
