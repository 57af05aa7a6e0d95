#pragma once
// The test engine object: IRekenTest, a dual interface whose IDispatch side is
// the system's standard dispatch over the embedded type library.
#include <windows.h>
#include <ole2.h>

#include "rekentest.h"

namespace rekentest {

// Creates an engine object and hands out the interface `iid`.
HRESULT CreateEngine(REFIID iid, void** object);

// Class factory for the engine object.
class EngineFactory : public IClassFactory {
public:
    // A DLL's factory keeps the module loaded; the EXE's registered one must not
    // keep the server alive.
    explicit EngineFactory(bool locksModule);
    virtual ~EngineFactory();
    EngineFactory(const EngineFactory&) = delete;
    EngineFactory& operator=(const EngineFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    LONG refs_ = 1;
    bool locksModule_;
};

}  // namespace rekentest
