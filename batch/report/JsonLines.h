#pragma once
// Reading the files RekenBatch writes as one JSON object a line (results,
// times): each line's fields, and the file's place named in every refusal.
#include <cstddef>
#include <functional>
#include <string>

#include "batch/report/JsonReader.h"

namespace batch {

// One line's object and what it holds; a field that is missing, of another
// kind or out of range is refused naming the file, the line and the field.
class Fields {
public:
    Fields(const JsonValue& v, const std::wstring& where);

    [[noreturn]] void Refuse(const std::wstring& why) const;

    const JsonValue& Member(const wchar_t* name, JsonValue::Type type) const;
    bool Has(const wchar_t* name) const { return v_.Find(name) != nullptr; }
    std::wstring Text(const wchar_t* name) const { return Member(name, JsonValue::Type::String).text; }
    bool Flag(const wchar_t* name) const { return Member(name, JsonValue::Type::Boolean).boolean; }
    long long Number(const wchar_t* name) const;          // a whole number
    unsigned long long Count(const wchar_t* name) const;  // a whole number of at least 0
    Fields Object(const wchar_t* name) const { return Fields(Member(name, JsonValue::Type::Object), where_); }
    const JsonValue& Array(const wchar_t* name) const { return Member(name, JsonValue::Type::Array); }
    // Each item of an array of whole numbers of at least 0.
    void Counts(const wchar_t* name, const std::function<void(unsigned long long)>& each) const;

private:
    const JsonValue& v_;
    const std::wstring& where_;
};

// Calls `line` with each line's fields, in order; blank lines are skipped,
// a line that is no JSON object is refused ("PATH, line N: ...").
void ForEachJsonLine(const std::wstring& text, const std::wstring& path,
                     const std::function<void(const Fields&)>& line);

}  // namespace batch
