#pragma once
// The test engine object: IRekenTest, a dual interface whose IDispatch side is
// the system's standard dispatch over the embedded type library.
#include <windows.h>
#include <ole2.h>

#include "rekentest.h"

namespace rekentest {

// Creates an engine object and hands out the interface `iid`.
HRESULT CreateEngine(REFIID iid, void** object);

}  // namespace rekentest
