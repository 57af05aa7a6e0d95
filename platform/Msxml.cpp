/*
 * Creates an XML document object, preferring MSXML 6 and falling back to version 3, and configures
 * it before anyone can load into it. Settings that must hold are checked and throw on failure; the
 * named properties are attempted and their result is ignored. COM must already be initialised on
 * the calling thread.
 */
#include "platform/Msxml.h"

#include <objbase.h>

#include "platform/Bstr.h"
#include "platform/Exception.h"
#include "platform/Variant.h"

namespace platform {
namespace {

// Not exported by the MinGW import libraries.
const IID kIidDomDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// Returns the failure instead of throwing, so that the caller can try another version.
HRESULT CreateByProgId(const wchar_t* progId, ComPtr<IXMLDOMDocument2>& out) {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kIidDomDocument2, out.PutVoid());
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

ComPtr<IXMLDOMDocument2> CreateDomDocument() {
    ComPtr<IXMLDOMDocument2> doc;
    HRESULT hr = CreateByProgId(L"Msxml2.DOMDocument.6.0", doc);
    if (FAILED(hr)) hr = CreateByProgId(L"Msxml2.DOMDocument.3.0", doc);
    // Reports the result of the last attempt, so when both fail the error is the one from version
    // 3.
    OleCheck(hr);

    // With async off, a load call returns only once the document has been parsed.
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
