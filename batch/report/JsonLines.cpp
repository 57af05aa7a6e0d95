/*
 * Writes and reads text that holds one JSON object a line, turning UTF-16 into UTF-8 for nlohmann
 * and back. ForEachJsonLine splits the text, parses each line that is not blank and hands it to
 * the caller wrapped in Fields, whose getters check a member's kind before giving its value.
 * Failures leave as platform::Exception with the path and line in front, whether Fields refused a
 * value or nlohmann threw.
 */
#include "batch/report/JsonLines.h"

#include <cstring>

#include "platform/base/Exception.h"
#include "platform/base/Utf8.h"

namespace batch {
namespace {

std::wstring Quoted(const wchar_t* name) { return std::wstring(L"\"") + name + L"\""; }

// nlohmann's reason without its own tag ("[json.exception.parse_error.101] ").
std::wstring Reason(const nlohmann::json::exception& e) {
    const char* what = e.what();
    const char* close = std::strchr(what, ']');
    std::wstring reason = platform::FromUtf8(close && close[1] == ' ' ? close + 2 : what);
    // The text parsed is one line: its column is what tells.
    const std::wstring oneLine = L"at line 1, column ";
    const size_t at = reason.find(oneLine);
    if (at != std::wstring::npos) reason.replace(at, oneLine.size(), L"at column ");
    return reason;
}

}  // namespace

std::string JsonText(const std::wstring& text) { return platform::ToUtf8(text); }

// An indent of -1 keeps the object on one line, and JSON escapes line breaks inside texts, so the
// end added here is the only one. Other characters beyond ASCII are written as they are.
std::wstring JsonLine(const Json& object) {
    // A text that is no UTF-8 (a lone surrogate made it so) keeps its place as U+FFFD.
    return platform::FromUtf8(object.dump(-1, ' ', false, Json::error_handler_t::replace)) + L"\n";
}

// `v_` is a reference: the JSON value must outlive this object and those that Object makes from
// its members. The place is copied.
Fields::Fields(const Json& v, const std::wstring& where) : v_(v), where_(where) {
    if (!v.is_object()) Refuse(L"not an object");
}

void Fields::Refuse(const std::wstring& why) const { throw platform::Exception(where_ + L": " + why); }

// Tells only that the member is there; it may still be null or of another kind.
bool Fields::Has(const wchar_t* name) const { return v_.contains(platform::ToUtf8(name)); }

const Json& Fields::Member(const wchar_t* name, Json::value_t type) const {
    const auto m = v_.find(platform::ToUtf8(name));
    // Refuse does not return, so the iterator is read below only when it points to a member.
    if (m == v_.end() || m->type() != type) Refuse(Quoted(name) + L" is missing or of another kind");
    return *m;
}

std::wstring Fields::Text(const wchar_t* name) const {
    return platform::FromUtf8(Member(name, Json::value_t::string).get_ref<const std::string&>());
}

bool Fields::Flag(const wchar_t* name) const { return Member(name, Json::value_t::boolean).get<bool>(); }

// Does not go through Member, which compares one exact kind: the parser stores a whole number as
// unsigned, or as signed when it has a minus sign, and both are accepted here.
long long Fields::Number(const wchar_t* name, long long least, long long most) const {
    const auto m = v_.find(platform::ToUtf8(name));
    if (m == v_.end() || !m->is_number()) Refuse(Quoted(name) + L" is missing or of another kind");
    // A fraction, an exponent or more than 64 bits read as a floating number.
    if (!m->is_number_integer()) Refuse(Quoted(name) + L" is no whole number");
    const bool inRange = m->is_number_unsigned() ? m->get<std::uint64_t>() <= static_cast<std::uint64_t>(most)
                                                 : m->get<std::int64_t>() >= least && m->get<std::int64_t>() <= most;
    if (!inRange)
        Refuse(Quoted(name) + L" is out of range: " + platform::FromUtf8(m->dump()) + L" is not from " +
               std::to_wstring(least) + L" to " + std::to_wstring(most));
    return m->is_number_unsigned() ? static_cast<long long>(m->get<std::uint64_t>()) : m->get<std::int64_t>();
}

std::uint64_t Fields::Count(const wchar_t* name, std::uint64_t most) const {
    const auto m = v_.find(platform::ToUtf8(name));
    if (m == v_.end() || !m->is_number()) Refuse(Quoted(name) + L" is missing or of another kind");
    if (!m->is_number_integer()) Refuse(Quoted(name) + L" is no whole number");
    // In parsed text only a number with a minus sign is stored as signed, so -3 ends here.
    // 20000000000000000000 is beyond 64 bits, was read as floating and is refused one step
    // earlier.
    if (!m->is_number_unsigned()) Refuse(Quoted(name) + L" is below 0");
    const std::uint64_t n = m->get<std::uint64_t>();
    if (n > most) Refuse(Quoted(name) + L" is beyond " + std::to_wstring(most) + L": " + std::to_wstring(n));
    return n;
}

// A whole number is taken too and converted: 3 gives 3.0. Beyond 2^53 the conversion can round.
double Fields::Real(const wchar_t* name) const {
    const auto m = v_.find(platform::ToUtf8(name));
    if (m == v_.end() || !m->is_number()) Refuse(Quoted(name) + L" is missing or of another kind");
    return m->get<double>();
}

// Items are handed over as they are checked: for [1, 2, -3] the callback has already had 1 and 2
// when the third is refused.
void Fields::Counts(const wchar_t* name, const std::function<void(std::uint64_t)>& each) const {
    for (const Json& item : Array(name)) {
        if (!item.is_number_unsigned()) Refuse(Quoted(name) + L" holds what is no whole number of at least 0");
        each(item.get<std::uint64_t>());
    }
}

void Fields::Texts(const wchar_t* name, const std::function<void(const std::wstring&)>& each) const {
    for (const Json& item : Array(name)) each(TextOf(*this, item, Quoted(name) + L" holds what is no text"));
}

// `f` serves only to name the place in the refusal; the item need not be a member of its object.
std::wstring TextOf(const Fields& f, const Json& item, const std::wstring& what) {
    if (!item.is_string()) f.Refuse(what);
    return platform::FromUtf8(item.get_ref<const std::string&>());
}

void ForEachJsonLine(const std::wstring& text, const std::wstring& path,
                     const std::function<void(const Fields&, size_t)>& line) {
    size_t lineNumber = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(L'\n', at);
        // A last line without a line end runs to the end of the text; `at` then lies past it and
        // the loop stops. A line end that closes the text starts no further line.
        if (end == std::wstring::npos) end = text.size();
        std::wstring content = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // Takes off the rest of a Windows line end, so that such a blank line counts as empty. A
        // line of spaces does not, and is refused as no JSON.
        if (!content.empty() && content.back() == L'\r') content.pop_back();
        if (content.empty()) continue;
        const std::wstring where = path + L", line " + std::to_wstring(lineNumber);
        // Lives for this turn of the loop only, and Fields refers to it, so the callback must not
        // keep the Fields it gets.
        Json value;
        try {
            value = Json::parse(platform::ToUtf8(content));
        } catch (const nlohmann::json::exception& e) {
            throw platform::Exception(where + L": not JSON (" + Reason(e) + L")");
        }
        // What nlohmann says of a value of another kind is ours to refuse, named.
        try {
            // A refusal by Fields already names its place and passes the handler below unchanged;
            // only nlohmann's own exceptions get the place added there.
            line(Fields(value, where), lineNumber);
        } catch (const nlohmann::json::exception& e) {
            throw platform::Exception(where + L": " + Reason(e));
        }
    }
}

}  // namespace batch
