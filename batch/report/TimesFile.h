#pragma once
// One engine's times per case, kept (--save-times FILE) to compare a later
// run with (--baseline FILE) without running that engine again: UTF-8, one
// JSON object a line, the engine and the machine first, then a case a line
// with each counted call's microseconds.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace batch {

struct StoredTimes {
    std::wstring progId;   // the engine's ProgID: a baseline is of one kind of engine
    std::wstring engine;   // "DovReken.DovData RekenTest 1.0 from C:\\...\\DovReken.dll 1.0.0.0"
    std::wstring machine;  // where it ran
    unsigned bitness = 0;
    unsigned repeats = 1;
    std::wstring startTime;
    std::vector<std::wstring> names;  // the cases, in the run's order
    std::unordered_map<std::wstring, std::vector<std::uint64_t>> byName;
};

std::wstring StoredTimesText(const StoredTimes& times);

// Throws platform::Exception naming the file and line when `text` is not of this form.
StoredTimes ParseStoredTimes(const std::wstring& text, const std::wstring& path);

// A case's name as kept times are looked up by: letter case aside, / as \.
std::wstring TimesKey(const std::wstring& name);

// The kept calls of each case that has any, by TimesKey.
std::unordered_map<std::wstring, const std::vector<std::uint64_t>*> TimesByKey(const StoredTimes& times);

}  // namespace batch
