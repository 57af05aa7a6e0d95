#pragma once
// Type information from the type library embedded in this DLL.
#include <windows.h>
#include <oaidl.h>

#include "platform/com/ComPtr.h"

namespace demo {

// The interface iid's type information; throws DemoError when it is missing.
platform::ComPtr<ITypeInfo> LoadTypeInfo(REFIID iid);

}  // namespace demo
