/*
 * Splits a text into lines, parses each line as JSON and hands its fields to a callback, one line
 * at a time. Fields checks a member's kind whenever it is read, and a failed check throws with the
 * path and line number. A Fields only refers to its value and place, so it must not be kept beyond
 * the callback.
 */
#include "batch/report/JsonLines.h"

#include <cerrno>
#include <cwchar>
#include <optional>

#include "platform/base/Exception.h"

namespace batch {
namespace {

// A JSON number's text as a whole number; empty when it has a fraction or
// exponent, or is beyond 64 bits.
std::optional<long long> Whole(const std::wstring& text) {
    // wcstoll stops at the first character it can't use, so "1.5" and "1e3" leave end before the
    // terminator and are refused. It sets errno only on failure, hence the reset first.
    wchar_t* end = nullptr;
    errno = 0;
    const long long n = std::wcstoll(text.c_str(), &end, 10);
    if (text.empty() || *end != L'\0' || errno == ERANGE) return std::nullopt;
    return n;
}

}  // namespace

Fields::Fields(const JsonValue& v, const std::wstring& where) : v_(v), where_(where) {
    if (v.type != JsonValue::Type::Object) Refuse(L"not an object");
}

void Fields::Refuse(const std::wstring& why) const { throw platform::Exception(where_ + L": " + why); }

const JsonValue& Fields::Member(const wchar_t* name, JsonValue::Type type) const {
    const JsonValue* m = v_.Find(name);
    if (!m || m->type != type) Refuse(std::wstring(L"\"") + name + L"\" is missing or of another kind");
    return *m;
}

long long Fields::Number(const wchar_t* name) const {
    const std::optional<long long> n = Whole(Member(name, JsonValue::Type::Number).text);
    if (!n) Refuse(std::wstring(L"\"") + name + L"\" is no whole number");
    return *n;
}

unsigned long long Fields::Count(const wchar_t* name) const {
    const long long n = Number(name);
    if (n < 0) Refuse(std::wstring(L"\"") + name + L"\" is below 0");
    return static_cast<unsigned long long>(n);
}

void Fields::Counts(const wchar_t* name, const std::function<void(unsigned long long)>& each) const {
    for (const JsonValue& item : Array(name).items) {
        const std::optional<long long> n =
            item.type == JsonValue::Type::Number ? Whole(item.text) : std::optional<long long>();
        // Items are passed on as they are checked, so the callback may already have had some when
        // a later one is refused.
        if (!n || *n < 0) Refuse(std::wstring(L"\"") + name + L"\" holds what is no whole number of at least 0");
        each(static_cast<unsigned long long>(*n));
    }
}

void ForEachJsonLine(const std::wstring& text, const std::wstring& path,
                     const std::function<void(const Fields&)>& line) {
    size_t lineNumber = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) end = text.size();
        std::wstring content = text.substr(at, end - at);
        at = end + 1;
        // Blank lines count too, so the number matches what an editor shows.
        ++lineNumber;
        // Lines ending in CR LF are split at the LF, which leaves the CR here.
        if (!content.empty() && content.back() == L'\r') content.pop_back();
        if (content.empty()) continue;
        const std::wstring where = path + L", line " + std::to_wstring(lineNumber);
        std::wstring error;
        const std::optional<JsonValue> value = ParseJson(content, error);
        if (!value) throw platform::Exception(where + L": not JSON (" + error + L")");
        line(Fields(*value, where));
    }
}

}  // namespace batch
