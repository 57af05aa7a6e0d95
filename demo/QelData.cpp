// The QelReken demo engine: "QelReken.QelData" in QelReken.dll.
#include "demo/Arguments.h"
#include "demo/Calculation.h"
#include "demo/EngineObject.h"
#include "demo/Numbers.h"
#include "demo/RekenDemo.h"

namespace demo {
namespace {

class QelData final : public EngineObject<IQelData> {
public:
    explicit QelData(platform::ComPtr<ITypeInfo> typeInfo) : EngineObject(std::move(typeInfo)) {}

    // A and S (the input's folder) play no part in the comparison; A is left as it is.
    STDMETHODIMP GetUitvoerQel(long*, BSTR, BSTR* invoer, BSTR* hist1, BSTR* hist2, BSTR* uitvoer,
                               VARIANT* code) override {
        // TestQelReken has rewritten every number to the user's decimal separator.
        return Calculation(uitvoer, code, [&] {
            return CompareWithHistories(ThisEngine().version, InText(invoer, L"invoer"), InText(hist1, L"hist1"),
                                        InText(hist2, L"hist2"), UserDecimalSeparator());
        });
    }
};

}  // namespace

const EngineIdentity& ThisEngine() {
    static const EngineIdentity identity{
        L"QelReken",
        L"QelReken.QelData",
        L"QelReken demo 1.0",
        L"QelReken demo engine",
        {0xedccb064, 0xb5f9, 0x4c76, {0x92, 0x86, 0x87, 0xdb, 0x30, 0xde, 0xbf, 0x21}},
        {0xeb08595e, 0x1b11, 0x44f3, {0x83, 0xb4, 0x20, 0xee, 0x21, 0xa4, 0x51, 0xc0}}};
    return identity;
}

HRESULT CreateEngineObject(REFIID riid, void** object) noexcept { return QelData::Create<QelData>(riid, object); }

}  // namespace demo
