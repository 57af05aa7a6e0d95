// The DovReken demo engine: "DovReken.DovData" in DovReken.dll.
#include "demo/Arguments.h"
#include "demo/Calculation.h"
#include "demo/EngineObject.h"
#include "demo/Numbers.h"
#include "demo/RekenDemo.h"

namespace demo {
namespace {

class DovData final : public EngineObject<IDovData> {
public:
    explicit DovData(platform::ComPtr<ITypeInfo> typeInfo) : EngineObject(std::move(typeInfo)) {}

    // H (the caller's window) and S (the input's folder) play no part in the summary.
    STDMETHODIMP GetUitvoerDov(long, BSTR, BSTR* invoer, BSTR* uitvoer, VARIANT* code) override {
        // TestDovReken has rewritten every number to the user's decimal separator.
        return Calculation(uitvoer, code, [&] {
            return Summarise(ThisEngine().version, InText(invoer, L"invoer"), UserDecimalSeparator());
        });
    }
};

}  // namespace

const EngineIdentity& ThisEngine() {
    static const EngineIdentity identity{
        L"DovReken",
        L"DovReken.DovData",
        L"DovReken demo 1.0",
        L"DovReken demo engine",
        {0x550e622c, 0x375a, 0x4b5b, {0x9f, 0xf1, 0x5e, 0x49, 0x43, 0xbd, 0xfe, 0xf0}},
        {0x2ea5f372, 0xf975, 0x4141, {0xac, 0xb5, 0x3d, 0xea, 0xb0, 0x18, 0xe6, 0x9e}}};
    return identity;
}

HRESULT CreateEngineObject(REFIID riid, void** object) noexcept { return DovData::Create<DovData>(riid, object); }

}  // namespace demo
