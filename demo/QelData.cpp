// The QelReken demo engine: "QelReken.QelData" in QelReken.dll.
#include "demo/Arguments.h"
#include "demo/Calculation.h"
#include "demo/DispatchObject.h"
#include "demo/EngineIdentity.h"
#include "demo/ErrorInfo.h"
#include "demo/Numbers.h"
#include "demo/RekenDemo.h"

namespace demo {
namespace {

class QelData final : public DispatchObject<IQelData> {
public:
    explicit QelData(platform::ComPtr<ITypeInfo> typeInfo) : DispatchObject(std::move(typeInfo)) {}

    STDMETHODIMP GetVersieDll(VARIANT* versie) override {
        return Guarded([&] {
            RequireSlot(versie, L"versie");
            PutResult(versie, std::wstring(ThisEngine().version));
        });
    }

    // A and S (the input's folder) play no part in the comparison; A is left as it is.
    STDMETHODIMP GetUitvoerQel(long*, BSTR, BSTR* invoer, BSTR* hist1, BSTR* hist2, BSTR* uitvoer,
                               VARIANT* code) override {
        return Guarded([&] {
            RequireSlot(uitvoer, L"uitvoer");
            RequireSlot(code, L"code");
            // TestQelReken has rewritten every number to the user's decimal separator.
            const Outcome outcome = CompareWithHistories(ThisEngine().version, InText(invoer, L"invoer"),
                                                         InText(hist1, L"hist1"), InText(hist2, L"hist2"),
                                                         UserDecimalSeparator());
            PutText(uitvoer, outcome.output);
            PutResult(code, outcome.code);
        });
    }
};

}  // namespace

const EngineIdentity& ThisEngine() {
    static const EngineIdentity identity{
        L"QelReken", L"QelReken.QelData", L"QelReken demo 1.0", L"QelReken demo engine",
        {0xedccb064, 0xb5f9, 0x4c76, {0x92, 0x86, 0x87, 0xdb, 0x30, 0xde, 0xbf, 0x21}},
        {0xeb08595e, 0x1b11, 0x44f3, {0x83, 0xb4, 0x20, 0xee, 0x21, 0xa4, 0x51, 0xc0}}};
    return identity;
}

HRESULT CreateEngineObject(REFIID riid, void** object) noexcept {
    return QelData::Create<QelData>(riid, object);
}

}  // namespace demo
