#pragma once
// A JSON reader for the files RekenBatch writes itself (the results of a
// run): the whole of JSON's syntax, numbers kept as their text.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace batch {

struct JsonValue {
    enum class Type { Null, Boolean, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    std::wstring text;  // a string's value, a number's text
    std::vector<JsonValue> items;
    std::vector<std::pair<std::wstring, JsonValue>> members;  // in the order written

    // The member of that name; null when there is none.
    const JsonValue* Find(const std::wstring& name) const;
};

// Empty, with `error` saying where and why, when `text` is not one JSON value.
std::optional<JsonValue> ParseJson(const std::wstring& text, std::wstring& error);

}  // namespace batch
