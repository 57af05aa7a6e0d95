#pragma once
// The common base of the form and its components. Event handlers receive their
// sender as a TObject* and test its class with dynamic_cast.

namespace platform {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

}  // namespace platform
