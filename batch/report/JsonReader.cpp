/*
 * Reads JSON by recursive descent, with one position moving forward through the text. Value looks
 * at the next character and picks the method for that kind; arrays and objects call Value again
 * for what they hold. Each method that succeeds leaves the position just after what it read. A
 * failure stores its reason and returns false through all the callers, and ParseJson then reports
 * the reason with the position reached.
 */
#include "batch/report/JsonReader.h"

namespace batch {
namespace {

// Made for one text and one call of Document: position and error are never reset. It refers to the
// text, which must outlive it.
class Reader {
public:
    explicit Reader(const std::wstring& text) : s_(text) {}

    bool Document(JsonValue& v) {
        Space();
        if (!Value(v, 0)) return false;
        Space();
        // Only white space may follow the value: "1 2" is refused at the 2.
        return at_ == s_.size() || Fail(L"more after the value");
    }
    // The position counts from 0 but the message from 1, so text that fails at once says
    // "character 1".
    std::wstring Error() const { return error_ + L" at character " + std::to_wstring(at_ + 1); }

private:
    // Deep enough for any file of ours, shallow enough for the stack.
    static constexpr int kMaxDepth = 64;

    bool Fail(const wchar_t* why) {
        if (error_.empty()) error_ = why;
        return false;
    }
    void Space() {
        while (at_ < s_.size() && (s_[at_] == L' ' || s_[at_] == L'\t' || s_[at_] == L'\r' || s_[at_] == L'\n')) ++at_;
    }
    bool Take(wchar_t c) {
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Word(const wchar_t* word) {
        const std::wstring w(word);
        // compare takes what is left when that is shorter than the word, so "tru" at the end is a
        // mismatch and not a read past the text. Letters after the word are left for the caller to
        // refuse.
        if (s_.compare(at_, w.size(), w) != 0) return Fail(L"not a JSON value");
        at_ += w.size();
        return true;
    }

    bool Value(JsonValue& v, int depth) {
        // The outermost value has depth 0, so 65 arrays may be nested and a value inside the
        // innermost is refused. Without the limit a long run of "[" would use up the stack.
        if (depth > kMaxDepth) return Fail(L"nested too deeply");
        if (at_ >= s_.size()) return Fail(L"a value is missing");
        const wchar_t c = s_[at_];
        if (c == L'{') return Object(v, depth);
        if (c == L'[') return Array(v, depth);
        if (c == L'"') {
            v.type = JsonValue::Type::String;
            return String(v.text);
        }
        if (c == L't' || c == L'f') {
            v.type = JsonValue::Type::Boolean;
            v.boolean = c == L't';
            return Word(v.boolean ? L"true" : L"false");
        }
        // The type isn't set because callers pass a fresh value, whose type is already Null.
        if (c == L'n') return Word(L"null");
        return Number(v);
    }

    bool Number(JsonValue& v) {
        const size_t begin = at_;
        Take(L'-');
        auto digits = [this] {
            const size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= L'0' && s_[at_] <= L'9') ++at_;
            return at_ > from;
        };
        if (!digits()) return Fail(L"not a JSON value");
        // The digits are asked for only when there is a point, so "12" passes and "12." fails.
        if (Take(L'.') && !digits()) return Fail(L"a number without digits after its point");
        if (Take(L'e') || Take(L'E')) {
            if (!Take(L'+')) Take(L'-');
            if (!digits()) return Fail(L"a number without digits in its exponent");
        }
        v.type = JsonValue::Type::Number;
        // The text is kept as written, "-12.5e+3" for one, so that no digits are lost before the
        // user of the value converts it.
        v.text = s_.substr(begin, at_ - begin);
        return true;
    }

    bool Hex4(unsigned& unit) {
        // Checked once here so that the loop can read four characters without looking at the end
        // again.
        if (at_ + 4 > s_.size()) return Fail(L"a \\u escape cut short");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const wchar_t h = s_[at_++];
            // Each digit adds four bits: "00e9" goes through 0, 0, 0xE to 0xE9.
            unit <<= 4;
            if (h >= L'0' && h <= L'9')
                unit |= h - L'0';
            else if (h >= L'a' && h <= L'f')
                unit |= h - L'a' + 10;
            else if (h >= L'A' && h <= L'F')
                unit |= h - L'A' + 10;
            else
                return Fail(L"a \\u escape that is not hexadecimal");
        }
        return true;
    }

    bool String(std::wstring& out) {
        ++at_;  // the opening quote
        out.clear();
        while (at_ < s_.size()) {
            const wchar_t c = s_[at_++];
            if (c == L'"') return true;
            // Applies to raw characters only; a line break written as the escape \n goes through
            // the switch below.
            if (c < 0x20) return Fail(L"a control character inside a string");
            if (c != L'\\') {
                out += c;
                continue;
            }
            // A backslash as the very last character ends up as a missing closing quote.
            if (at_ >= s_.size()) break;
            switch (s_[at_++]) {
                case L'"': out += L'"'; break;
                case L'\\': out += L'\\'; break;
                case L'/': out += L'/'; break;
                case L'b': out += L'\b'; break;
                case L'f': out += L'\f'; break;
                case L'n': out += L'\n'; break;
                case L'r': out += L'\r'; break;
                case L't': out += L'\t'; break;
                case L'u': {
                    unsigned unit = 0;
                    if (!Hex4(unit)) return false;
                    out += static_cast<wchar_t>(unit);  // a pair comes as two escapes, each a half
                    break;
                }
                default: return Fail(L"an unknown escape inside a string");
            }
        }
        return Fail(L"a string without its closing quote");
    }

    bool Array(JsonValue& v, int depth) {
        ++at_;
        v.type = JsonValue::Type::Array;
        Space();
        if (Take(L']')) return true;
        for (;;) {
            // The item is made first and filled in place. The reference stays valid because
            // reading it grows only the item's own vectors.
            v.items.emplace_back();
            Space();
            if (!Value(v.items.back(), depth + 1)) return false;
            Space();
            if (Take(L']')) return true;
            // After a comma a value must follow, so "[1,]" fails in Value at the bracket.
            if (!Take(L',')) return Fail(L"a comma or ] is missing");
        }
    }

    bool Object(JsonValue& v, int depth) {
        ++at_;
        v.type = JsonValue::Type::Object;
        Space();
        if (Take(L'}')) return true;
        for (;;) {
            Space();
            // This also refuses a comma before the closing brace, as in {"a":1,}.
            if (at_ >= s_.size() || s_[at_] != L'"') return Fail(L"a member's name is missing");
            std::wstring name;
            if (!String(name)) return false;
            Space();
            if (!Take(L':')) return Fail(L"a colon is missing");
            Space();
            // A repeated name is not refused: both members are kept, and Find returns the first.
            v.members.emplace_back(std::move(name), JsonValue());
            if (!Value(v.members.back().second, depth + 1)) return false;
            Space();
            if (Take(L'}')) return true;
            if (!Take(L',')) return Fail(L"a comma or } is missing");
        }
    }

    const std::wstring& s_;
    size_t at_ = 0;
    std::wstring error_;
};

}  // namespace

const JsonValue* JsonValue::Find(const std::wstring& name) const {
    for (const auto& m : members)
        if (m.first == name) return &m.second;
    return nullptr;
}

std::optional<JsonValue> ParseJson(const std::wstring& text, std::wstring& error) {
    Reader reader(text);
    JsonValue v;
    if (reader.Document(v)) return v;
    // Set on failure only; after a success the caller's string is as it was.
    error = reader.Error();
    return std::nullopt;
}

}  // namespace batch
