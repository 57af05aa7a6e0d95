#pragma once
// The files RekenBatch keeps as one JSON object a line (results, times),
// through nlohmann/json: UTF-16 texts here, UTF-8 in the file; a line that is
// no JSON object of the form, or a field that is missing, of another kind or
// out of range, is refused naming the file, the line and the field.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace batch {

// Members in the order written, so that a file reads as its lines always did.
using Json = nlohmann::ordered_json;

// A text for a member: UTF-8.
std::string JsonText(const std::wstring& text);

// One object on one line, with its line end.
std::wstring JsonLine(const Json& object);

// One line's object and what it holds.
class Fields {
public:
    Fields(const Json& v, const std::wstring& where);

    [[noreturn]] void Refuse(const std::wstring& why) const;
    const std::wstring& Where() const { return where_; }

    bool Has(const wchar_t* name) const;
    std::wstring Text(const wchar_t* name) const;
    bool Flag(const wchar_t* name) const;
    // A whole number from `least` to `most`.
    long long Number(const wchar_t* name, long long least, long long most) const;
    // A whole number of at least 0, at most `most`.
    std::uint64_t Count(const wchar_t* name, std::uint64_t most = UINT64_MAX) const;
    double Real(const wchar_t* name) const;  // any number
    Fields Object(const wchar_t* name) const { return Fields(Member(name, Json::value_t::object), where_); }
    const Json& Array(const wchar_t* name) const { return Member(name, Json::value_t::array); }
    // Each item of an array of whole numbers of at least 0.
    void Counts(const wchar_t* name, const std::function<void(std::uint64_t)>& each) const;
    // Each item of an array of texts.
    void Texts(const wchar_t* name, const std::function<void(const std::wstring&)>& each) const;

private:
    const Json& Member(const wchar_t* name, Json::value_t type) const;

    const Json& v_;
    std::wstring where_;
};

// A member that is a text, as UTF-16; refused (by `f`) when it is none.
std::wstring TextOf(const Fields& f, const Json& item, const std::wstring& what);

// Calls `line` with each line's fields and its number, in order; blank lines
// are skipped, a line that is no JSON object is refused ("PATH, line N: ...").
void ForEachJsonLine(const std::wstring& text, const std::wstring& path,
                     const std::function<void(const Fields&, size_t)>& line);

}  // namespace batch
