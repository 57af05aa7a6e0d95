#include "platform/xml/Msxml.h"

#include <objbase.h>

#include "platform/com/Bstr.h"
#include "platform/base/Exception.h"
#include "platform/com/Variant.h"

namespace platform {
namespace {

// Not exported by the MinGW import libraries.
const IID kIidDomDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// A ProgID's class, looked up once per process: a run creates several
// documents, and every lookup is a registry read.
struct ProgIdClass {
    HRESULT hr;
    CLSID clsid;
};

ProgIdClass Lookup(const wchar_t* progId) {
    ProgIdClass found{E_FAIL, CLSID{}};
    found.hr = CLSIDFromProgID(progId, &found.clsid);
    return found;
}

// The innermost scope of the thread, if any.
thread_local DomFactoryScope* t_scope = nullptr;

HRESULT CreateByClass(const ProgIdClass& cls, ComPtr<IXMLDOMDocument2>& out) {
    if (FAILED(cls.hr)) return cls.hr;
    if (t_scope) return t_scope->Create(cls.clsid, kIidDomDocument2, out.PutVoid());
    return CoCreateInstance(cls.clsid, nullptr, CLSCTX_INPROC_SERVER, kIidDomDocument2, out.PutVoid());
}

// Optional hardening: older versions reject properties they do not know.
void TrySetBoolProperty(IXMLDOMDocument2* doc, const wchar_t* name, bool value) {
    Variant v;
    V_VT(v.Get()) = VT_BOOL;
    V_BOOL(v.Get()) = value ? VARIANT_TRUE : VARIANT_FALSE;
    Bstr property(name, wcslen(name));
    doc->setProperty(property.Get(), *v.Get());
}

}  // namespace

DomFactoryScope::DomFactoryScope() noexcept : outer_(t_scope) { t_scope = this; }

DomFactoryScope::~DomFactoryScope() {
    factory_.Reset();
    t_scope = outer_;
}

HRESULT DomFactoryScope::Create(const CLSID& clsid, const IID& iid, void** out) {
    if (!factory_ || !IsEqualCLSID(clsid, clsid_)) {
        factory_.Reset();
        const HRESULT got =
            CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory_.PutVoid());
        if (FAILED(got)) return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
        clsid_ = clsid;
    }
    return factory_->CreateInstance(nullptr, iid, out);
}

ComPtr<IXMLDOMDocument2> CreateDomDocument() {
    ComPtr<IXMLDOMDocument2> doc;
    static const ProgIdClass six = Lookup(L"Msxml2.DOMDocument.6.0");
    HRESULT hr = CreateByClass(six, doc);
    if (FAILED(hr)) {
        static const ProgIdClass three = Lookup(L"Msxml2.DOMDocument.3.0");
        hr = CreateByClass(three, doc);
    }
    OleCheck(hr);

    OleCheck(doc->put_async(VARIANT_FALSE));
    OleCheck(doc->put_validateOnParse(VARIANT_FALSE));
    // MSXML 3 resolves externals by default.
    OleCheck(doc->put_resolveExternals(VARIANT_FALSE));
    TrySetBoolProperty(doc.Get(), L"ProhibitDTD", true);
    TrySetBoolProperty(doc.Get(), L"AllowXsltScript", false);
    TrySetBoolProperty(doc.Get(), L"AllowDocumentFunction", false);
    TrySetBoolProperty(doc.Get(), L"ServerHTTPRequest", false);
    return doc;
}

}  // namespace platform
