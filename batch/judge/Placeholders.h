#pragma once
// Placeholders of an expected file: an attribute value or an element's whole
// text that is exactly "${ignore}" (any value; for an element, any content),
// "${number}" (any decimal number), "${date}" (an ISO 8601 date or
// date-time) or "${regex:PATTERN}" (the whole value matches the ECMAScript
// expression) stands for every actual value of that kind.
#include <map>
#include <memory>
#include <regex>
#include <string>

namespace batch {

enum class PlaceholderKind { None, Ignore, Number, Date, Regex };

// What an expected value (trimmed) is; None for a value of its own.
PlaceholderKind PlaceholderOf(const std::wstring& expected);

// "2027-01-04", "2027-01-04T10:15:30", "2027-01-04T10:15:30.125+01:00", "...Z".
bool IsIsoDate(const std::wstring& text);

// Matches actual values against placeholders; keeps each regular expression
// it compiled. One per comparison: not shared between threads.
class PlaceholderMatcher {
public:
    // Whether `actual` (trimmed) is of the kind `placeholder` asks for. An
    // invalid regular expression matches nothing and says why in `why`.
    bool Matches(const std::wstring& placeholder, const std::wstring& actual, std::wstring& why);

private:
    std::map<std::wstring, std::shared_ptr<std::wregex>> compiled_;  // null: invalid
    std::map<std::wstring, std::wstring> invalid_;
};

// Checks a regular expression of "${regex:...}"; empty when it is valid, else why not.
std::wstring RegexProblem(const std::wstring& pattern);

}  // namespace batch
