/*
 * Finds an interface's type information by opening the type library inside the module's own file
 * and looking the interface up by its GUID; each of the two steps has its own error text.
 */
#include "demo/TypeInfo.h"

#include <windows.h>
#include <oleauto.h>

#include "demo/DemoError.h"
#include "comserver/Module.h"
#include "platform/com/ComPtr.h"

namespace demo {

platform::ComPtr<ITypeInfo> LoadTypeInfo(REFIID iid) {
    // REGKIND_NONE: reading our own resource must not touch the registry.
    platform::ComPtr<ITypeLib> library;
    Check(LoadTypeLibEx(comserver::ModulePath().c_str(), REGKIND_NONE, library.Put()),
          L"De typebibliotheek van de rekenmodule ontbreekt.");
    platform::ComPtr<ITypeInfo> info;
    Check(library->GetTypeInfoOfGuid(iid, info.Put()), L"De typebibliotheek van de rekenmodule is onvolledig.");
    return info;
}

}  // namespace demo
