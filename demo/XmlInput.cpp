/*
 * Parses a text into an MSXML document or throws an error carrying MSXML's own reason. ParseXml
 * takes a configured document from NewDocument, loads the text, and on failure asks
 * ParseErrorReason for the explanation.
 */
#include "demo/XmlInput.h"

#include "demo/DemoError.h"
#include "platform/com/Bstr.h"

namespace demo {
namespace {

platform::ComPtr<IXMLDOMDocument> NewDocument() {
    platform::ComPtr<IXMLDOMDocument> document;
    // Holds the result of the latest attempt, so the check after the loop fails only when neither
    // version could be created.
    HRESULT hr = E_FAIL;
    for (const wchar_t* progId : {L"Msxml2.DOMDocument.6.0", L"Msxml2.DOMDocument.3.0"}) {
        CLSID clsid;
        hr = CLSIDFromProgID(progId, &clsid);
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, document.PutVoid());
        if (SUCCEEDED(hr)) break;
    }
    Check(hr, L"MSXML (Msxml2.DOMDocument 6.0 of 3.0) is niet beschikbaar.");
    // Loading must be synchronous, because ParseXml uses the result straight after loadXML.
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    // MSXML 3 on Windows resolves external entities unless told not to.
    Check(document->put_resolveExternals(VARIANT_FALSE), L"Kan MSXML niet instellen.");
    return document;
}

// A failure to fetch the reason gives an empty text instead of a second error; ParseXml then ends
// its message with a full stop.
std::wstring ParseErrorReason(IXMLDOMDocument* document) {
    platform::ComPtr<IXMLDOMParseError> error;
    platform::Bstr reason;
    if (SUCCEEDED(document->get_parseError(error.Put())) && error) error->get_reason(reason.Put());
    std::wstring text = reason.Text();
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    return text;
}

}  // namespace

platform::ComPtr<IXMLDOMDocument> ParseXml(const std::wstring& text, const std::wstring& what) {
    platform::ComPtr<IXMLDOMDocument> document = NewDocument();
    platform::Bstr source(text);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT hr = document->loadXML(source.Get(), &loaded);
    // Malformed text comes back as S_FALSE, which FAILED does not catch, so loaded is tested too.
    if (FAILED(hr) || loaded != VARIANT_TRUE) {
        std::wstring reason = ParseErrorReason(document.Get());
        throw DemoError(E_INVALIDARG, what + L" is geen geldige XML" + (reason.empty() ? L"." : L": " + reason));
    }
    return document;
}

}  // namespace demo
