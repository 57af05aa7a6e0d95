#pragma once
// Creation of the system's MSXML DOM document, set up so that a document can
// never make us resolve an external entity, fetch a DTD or reach the network.
#include <msxml2.h>

#include "platform/com/ComPtr.h"

namespace platform {

// MSXML 6 where it is installed, else MSXML 3. Synchronous loading, no
// validation, no external resources, DTDs and XSLT scripting prohibited where
// the version supports the setting. Throws EOleSysError when neither version
// can be created.
ComPtr<IXMLDOMDocument2> CreateDomDocument();

// Keeps MSXML's class factory for the calling thread while it lives, so that
// the documents the thread creates meanwhile skip CoCreateInstance's registry
// lookups (each a server round trip under Wine, a dozen per document). Make
// it after COM is initialised on the thread and end it before COM is; scopes
// nest.
class DomFactoryScope {
public:
    DomFactoryScope() noexcept;
    ~DomFactoryScope();
    DomFactoryScope(const DomFactoryScope&) = delete;
    DomFactoryScope& operator=(const DomFactoryScope&) = delete;

    // A new instance of `clsid` through the kept factory (got on first use).
    HRESULT Create(const CLSID& clsid, const IID& iid, void** out);

private:
    DomFactoryScope* outer_;
    ComPtr<IClassFactory> factory_;
    CLSID clsid_{};
};

}  // namespace platform
