#pragma once
// Self-registration of a server's classes under HKEY_CLASSES_ROOT, in the
// registry view of the server's own bitness: class, ProgID and the type
// library embedded in the module (resource TYPELIB 1, version 1.0).
#include <windows.h>

#include <string>

namespace comserver {

struct ClassEntry {
    const CLSID* clsid;
    const wchar_t* progId;
    const wchar_t* description;  // of the class and its ProgID
};

enum class ServerKind { InProcess, Local };

std::wstring GuidText(const GUID& guid);

// Writes the keys of `classes` for the server at `modulePath` (InprocServer32,
// apartment threaded, or LocalServer32) and registers the type library, so
// that the dual interfaces marshal. Stops at the first failure.
HRESULT RegisterClasses(const ClassEntry* classes, size_t count, const GUID& libid, const std::wstring& modulePath,
                        ServerKind kind) noexcept;
// Removes them; what is already gone is what we want.
void UnregisterClasses(const ClassEntry* classes, size_t count, const GUID& libid) noexcept;

}  // namespace comserver
