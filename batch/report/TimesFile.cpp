/*
 * Writes one engine's kept call times as JSON lines, reads them back and indexes them for lookup
 * under a normalised case name. The writer puts the head line first and the cases after it; the
 * parser relies on that order, taking its first line as the head and each later one as a case.
 * Parser and index share one key function, so names the parser accepts cannot collide in the
 * index.
 */
#include "batch/report/TimesFile.h"

#include <utility>

#include "batch/report/JsonLines.h"
#include "platform/base/Exception.h"
#include "platform/base/LetterCase.h"

namespace batch {
namespace {

// Compared as a whole when parsing, so a change here makes files already saved unreadable.
const wchar_t kForm[] = L"RekenBatch times 1";

}  // namespace

std::wstring StoredTimesText(const StoredTimes& t) {
    Json head;
    head["times"] = JsonText(kForm);
    head["engine"] = JsonText(t.engine);
    head["progid"] = JsonText(t.progId);
    head["machine"] = JsonText(t.machine);
    head["bitness"] = t.bitness;
    head["repeats"] = t.repeats;
    head["start"] = JsonText(t.startTime);
    std::wstring text = JsonLine(head);
    // Goes by `names` because byName has no order of its own; a name without an entry there gets
    // no line.
    for (const std::wstring& name : t.names) {
        const auto found = t.byName.find(name);
        if (found == t.byName.end()) continue;
        Json line;
        line["case"] = JsonText(name);
        line["us"] = found->second;
        text += JsonLine(line);
    }
    return text;
}

StoredTimes ParseStoredTimes(const std::wstring& text, const std::wstring& path) {
    StoredTimes t;
    bool head = true;
    // A case is looked up by its key: two lines of one key would leave it to
    // chance whose times are compared.
    std::unordered_map<std::wstring, std::pair<std::wstring, size_t>> seen;
    ForEachJsonLine(text, path, [&](const Fields& f, size_t lineNumber) {
        if (head) {
            if (!f.Has(L"times") || f.Text(L"times") != kForm)
                f.Refuse(L"not a times file of this RekenBatch (--save-times FILE writes one)");
            t.engine = f.Text(L"engine");
            // Files of before the ProgID had a field of its own start their engine with it.
            t.progId = f.Has(L"progid") ? f.Text(L"progid") : t.engine.substr(0, t.engine.find(L' '));
            t.machine = f.Text(L"machine");
            t.bitness = static_cast<unsigned>(f.Count(L"bitness", 64));
            // As --repeat takes it: a larger count is no run's, and would only slow the gate's check.
            t.repeats = static_cast<unsigned>(f.Count(L"repeats", 1000));
            if (t.repeats == 0) f.Refuse(L"\"repeats\" is 0");
            t.startTime = f.Text(L"start");
            head = false;
            return;
        }
        const std::wstring name = f.Text(L"case");
        // emplace leaves an existing entry alone, so a repeat finds the first one's name and line:
        // Map/A.xml and map\a.xml share the key map\a.xml.
        const auto [earlier, first] = seen.emplace(TimesKey(name), std::make_pair(name, lineNumber));
        if (!first)
            f.Refuse(L"the case " + name + L" again (line " + std::to_wstring(earlier->second.second) + L": " +
                     earlier->second.first + L"): a case's times are kept once");
        std::vector<std::uint64_t> us;
        f.Counts(L"us", [&us](std::uint64_t n) { us.push_back(n); });
        t.names.push_back(name);
        t.byName[name] = std::move(us);
    });
    // Still set when the callback never ran, so no head line was read.
    if (head) throw platform::Exception(path + L": empty, not a times file");
    return t;
}

std::wstring TimesKey(const std::wstring& name) {
    std::wstring key = platform::LowerCase(name);
    for (wchar_t& c : key)
        if (c == L'/') c = L'\\';
    return key;
}

// The pointers lead into times.byName, so the result must not be used once `times` is gone or its
// entries are replaced. A case with an empty list is left out, so a lookup misses it like one
// never saved.
std::unordered_map<std::wstring, const std::vector<std::uint64_t>*> TimesByKey(const StoredTimes& times) {
    std::unordered_map<std::wstring, const std::vector<std::uint64_t>*> byKey;
    for (const auto& [name, us] : times.byName)
        if (!us.empty()) byKey[TimesKey(name)] = &us;
    return byKey;
}

}  // namespace batch
