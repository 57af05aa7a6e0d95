#pragma once
// JSON written a member at a time, for the files RekenBatch writes for itself.
#include <cstdint>
#include <string>
#include <vector>

#include "batch/report/Escape.h"

namespace batch {

// One JSON object, its members in the order added.
class JsonObject {
public:
    JsonObject& Text(const wchar_t* name, const std::wstring& value) { return Raw(name, JsonString(value)); }
    JsonObject& Number(const wchar_t* name, long long value) { return Raw(name, std::to_wstring(value)); }
    JsonObject& Flag(const wchar_t* name, bool value) { return Raw(name, value ? L"true" : L"false"); }
    JsonObject& Raw(const wchar_t* name, const std::wstring& json) {
        s_ += (s_.size() > 1 ? L"," : L"") + JsonString(name) + L":" + json;
        return *this;
    }
    std::wstring Done() const { return s_ + L"}"; }

private:
    std::wstring s_ = L"{";
};

// [1,2,3]
inline std::wstring NumbersJson(const std::vector<std::uint64_t>& numbers) {
    std::wstring s = L"[";
    for (std::uint64_t n : numbers) s += (s.size() > 1 ? L"," : L"") + std::to_wstring(n);
    return s + L"]";
}

}  // namespace batch
