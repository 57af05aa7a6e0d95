/*
 * Throws a DemoError for failed codes; success codes, S_FALSE included, pass.
 */
#include "demo/DemoError.h"

namespace demo {

void Check(HRESULT hr, const std::wstring& description) {
    if (FAILED(hr)) throw DemoError(hr, description);
}

}  // namespace demo
