#pragma once
// Sets (or removes) an environment variable of this process for a scope and
// puts the old state back afterwards. Child processes started meanwhile
// inherit the new value.
#include <string>

namespace testsupport {

class ScopedEnv {
public:
    // value == nullptr removes the variable for the scope.
    ScopedEnv(const wchar_t* name, const wchar_t* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::wstring name_;
    std::wstring old_;
    bool hadOld_ = false;
};

}  // namespace testsupport
