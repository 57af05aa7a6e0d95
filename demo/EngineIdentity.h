#pragma once
// What tells the three demo engines apart. The shared core asks for the
// identity of the engine it is linked into; each engine's own source file
// defines ThisEngine() and CreateEngineObject() once.
#include <windows.h>

namespace demo {

struct EngineIdentity {
    const wchar_t* name;         // "QelReken"
    const wchar_t* progId;       // "QelReken.QelData"
    const wchar_t* version;      // what GetVersieDll returns
    const wchar_t* description;  // class and ProgID description in the registry
    CLSID clsid;
    GUID libid;  // the type library embedded in the DLL, version 1.0
};

const EngineIdentity& ThisEngine();

// A new engine object, asked for riid. Reports failures as an HRESULT.
HRESULT CreateEngineObject(REFIID riid, void** object) noexcept;

}  // namespace demo
