#pragma once
// Class, ProgID and type library keys of the test engine under
// HKEY_CLASSES_ROOT (HKLM\Software\Classes).
#include <windows.h>

#include <string>

namespace rekentest {

struct ClassEntry {
    const CLSID* clsid;
    const wchar_t* progId;
    const wchar_t* description;
};

// Writes the keys of `classes` for the server at `modulePath` (InprocServer32
// for a DLL, LocalServer32 for an EXE) and registers the embedded type library.
HRESULT RegisterClasses(const ClassEntry* classes, size_t count, const std::wstring& modulePath, bool localServer);
HRESULT UnregisterClasses(const ClassEntry* classes, size_t count);

}  // namespace rekentest
