#include "batch/judge/Placeholders.h"

#include "batch/judge/Rules.h"
#include "platform/base/Utf8.h"

namespace batch {
namespace {

const std::wstring kRegex = L"${regex:";
constexpr size_t kLongestForRegex = 2000;
// The library compiles an expression by recursion per character and group:
// a far longer one exhausts the stack.
constexpr size_t kLongestRegex = 1000;

// libstdc++'s default matcher backtracks: "(a*)*b" against thirty "a"s runs
// for hours. Its polynomial one takes every expression but back-references.
// MSVC's matcher stops with error_complexity past a limit of its own.
#if defined(__GLIBCXX__)
constexpr auto kSyntax = std::regex_constants::ECMAScript | std::regex_constants::__polynomial;
#else
constexpr auto kSyntax = std::regex_constants::ECMAScript;
#endif

// Why an expression cannot be taken; empty when it can. Throws nothing.
std::wstring Compiled(const std::wstring& pattern, std::shared_ptr<std::wregex>& out) {
    if (pattern.size() > kLongestRegex)
        return L"the regular expression is too long (" + std::to_wstring(pattern.size()) + L" characters, at most " +
               std::to_wstring(kLongestRegex) + L")";
    try {
        out = std::make_shared<std::wregex>(pattern, kSyntax);
        return std::wstring();
    } catch (const std::regex_error& e) {
        return platform::FromUtf8(e.what());
    }
}

bool Digits(const std::wstring& s, size_t at, size_t count) {
    if (at + count > s.size()) return false;
    for (size_t i = at; i < at + count; ++i)
        if (s[i] < L'0' || s[i] > L'9') return false;
    return true;
}

int Number(const std::wstring& s, size_t at, size_t count) {
    int n = 0;
    for (size_t i = at; i < at + count; ++i) n = n * 10 + (s[i] - L'0');
    return n;
}

int DaysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// An offset's hours and minutes ("01:00", "0500"), from `at` to the end.
bool IsOffset(const std::wstring& s, size_t at) {
    if (!Digits(s, at, 2) || Number(s, at, 2) > 23) return false;
    at += 2;
    if (at == s.size()) return true;
    if (s[at] == L':') ++at;
    return Digits(s, at, 2) && at + 2 == s.size() && Number(s, at, 2) <= 59;
}

}  // namespace

PlaceholderKind PlaceholderOf(const std::wstring& v) {
    if (v.size() < 4 || v[0] != L'$' || v[1] != L'{' || v.back() != L'}') return PlaceholderKind::None;
    if (v == L"${ignore}") return PlaceholderKind::Ignore;
    if (v == L"${number}") return PlaceholderKind::Number;
    if (v == L"${date}") return PlaceholderKind::Date;
    if (v.compare(0, kRegex.size(), kRegex) == 0) return PlaceholderKind::Regex;
    return PlaceholderKind::None;
}

bool IsIsoDate(const std::wstring& s) {
    // YYYY-MM-DD
    if (!Digits(s, 0, 4) || s.size() < 10 || s[4] != L'-' || !Digits(s, 5, 2) || s[7] != L'-' || !Digits(s, 8, 2))
        return false;
    // A day of the calendar: no 30 February, 29 February in leap years only.
    const int month = Number(s, 5, 2), day = Number(s, 8, 2);
    if (month < 1 || month > 12 || day < 1 || day > DaysIn(Number(s, 0, 4), month)) return false;
    if (s.size() == 10) return true;
    // Thh:mm[:ss[.f...]][Z|+hh:mm|-hh:mm|+hhmm]; 24:00 is the day's end, 60 a leap second.
    if (s[10] != L'T' || !Digits(s, 11, 2) || s.size() < 16 || s[13] != L':' || !Digits(s, 14, 2)) return false;
    const int hour = Number(s, 11, 2);
    bool zero = Number(s, 14, 2) == 0;
    if (hour > 24 || Number(s, 14, 2) > 59) return false;
    size_t i = 16;
    if (i < s.size() && s[i] == L':') {
        if (!Digits(s, i + 1, 2) || Number(s, i + 1, 2) > 60) return false;
        zero = zero && Number(s, i + 1, 2) == 0;
        i += 3;
        if (i < s.size() && (s[i] == L'.' || s[i] == L',')) {
            const size_t start = ++i;
            for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) zero = zero && s[i] == L'0';
            if (i == start) return false;
        }
    }
    if (hour == 24 && !zero) return false;
    if (i == s.size()) return true;
    if (s[i] == L'Z') return i + 1 == s.size();
    if (s[i] != L'+' && s[i] != L'-') return false;
    return IsOffset(s, i + 1);
}

std::wstring RegexProblem(const std::wstring& pattern) {
    std::shared_ptr<std::wregex> compiled;
    return Compiled(pattern, compiled);
}

bool PlaceholderMatcher::Matches(const std::wstring& placeholder, const std::wstring& actual, std::wstring& why) {
    switch (PlaceholderOf(placeholder)) {
        case PlaceholderKind::None: return false;
        case PlaceholderKind::Ignore: return true;
        case PlaceholderKind::Number: return ParseNumber(actual).has_value();
        case PlaceholderKind::Date: return IsIsoDate(actual);
        case PlaceholderKind::Regex: break;
    }
    auto found = compiled_.find(placeholder);
    if (found == compiled_.end()) {
        const std::wstring pattern = placeholder.substr(kRegex.size(), placeholder.size() - kRegex.size() - 1);
        std::shared_ptr<std::wregex> compiled;
        const std::wstring problem = Compiled(pattern, compiled);
        if (!problem.empty()) invalid_[placeholder] = L"invalid regular expression: " + problem;
        found = compiled_.emplace(placeholder, compiled).first;
    }
    if (!found->second) {
        why = invalid_[placeholder];
        return false;
    }
    // The library's matcher recurses per character: a long value would
    // exhaust the stack, so such a value matches no expression.
    if (actual.size() > kLongestForRegex) {
        why = L"the value is too long (" + std::to_wstring(actual.size()) + L" characters) for a regular expression";
        return false;
    }
    try {
        return std::regex_match(actual, *found->second);
    } catch (const std::regex_error& e) {
        why = L"the regular expression could not be matched: " + platform::FromUtf8(e.what());
        return false;
    }
}

}  // namespace batch
