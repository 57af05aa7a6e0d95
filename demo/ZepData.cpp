// The ZepReken demo engine: "ZepReken.ZepData" in ZepReken.dll.
#include "demo/Arguments.h"
#include "demo/Calculation.h"
#include "demo/EngineObject.h"
#include "demo/RekenDemo.h"

namespace demo {
namespace {

class ZepData final : public EngineObject<IZepData> {
public:
    explicit ZepData(platform::ComPtr<ITypeInfo> typeInfo) : EngineObject(std::move(typeInfo)) {}

    // H (the caller's window) and S (the input's folder) play no part in the summary.
    STDMETHODIMP GetUitvoerZep(long, BSTR, BSTR* invoer, BSTR* uitvoer, VARIANT* code) override {
        // TestZepReken passes the file's text as it is: numbers keep their full stop.
        return Calculation(uitvoer, code,
                           [&] { return Summarise(ThisEngine().version, InText(invoer, L"invoer"), L'.'); });
    }
};

}  // namespace

const EngineIdentity& ThisEngine() {
    static const EngineIdentity identity{
        L"ZepReken",
        L"ZepReken.ZepData",
        L"ZepReken demo 1.0",
        L"ZepReken demo engine",
        {0x575f5371, 0xe84d, 0x4004, {0xa0, 0x6a, 0xb3, 0xb7, 0x11, 0x5b, 0x08, 0x4b}},
        {0xa31b080d, 0x95bc, 0x4446, {0xa4, 0x12, 0x3a, 0x54, 0x6a, 0xa7, 0x95, 0xfd}}};
    return identity;
}

HRESULT CreateEngineObject(REFIID riid, void** object) noexcept { return ZepData::Create<ZepData>(riid, object); }

}  // namespace demo
