#pragma once
// What the three demo engine objects share: GetVersieDll, and the frame of a
// calculation method (check the output slots, run the calculation, hand out
// its output text and result code, report a failure through the error
// object). Each engine's own file adds only its calculation method.
#include <utility>

#include "demo/Arguments.h"
#include "demo/Calculation.h"
#include "demo/DispatchObject.h"
#include "demo/EngineIdentity.h"
#include "demo/ErrorInfo.h"

namespace demo {

template <class Itf>
class EngineObject : public DispatchObject<Itf> {
public:
    STDMETHODIMP GetVersieDll(VARIANT* versie) override {
        return Guarded([&] {
            RequireSlot(versie, L"versie");
            PutResult(versie, std::wstring(ThisEngine().version));
        });
    }

protected:
    explicit EngineObject(platform::ComPtr<ITypeInfo> typeInfo) : DispatchObject<Itf>(std::move(typeInfo)) {}

    // `calculate` gives the Outcome; it runs only when both slots are there.
    template <class Calculate>
    static HRESULT Calculation(BSTR* uitvoer, VARIANT* code, Calculate&& calculate) noexcept {
        return Guarded([&] {
            RequireSlot(uitvoer, L"uitvoer");
            RequireSlot(code, L"code");
            const Outcome outcome = calculate();
            PutText(uitvoer, outcome.output);
            PutResult(code, outcome.code);
        });
    }
};

}  // namespace demo
