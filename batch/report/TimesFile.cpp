#include "batch/report/TimesFile.h"

#include <cwchar>
#include <optional>

#include "batch/report/JsonReader.h"
#include "batch/report/JsonWriter.h"
#include "platform/base/Exception.h"

namespace batch {
namespace {

const wchar_t kForm[] = L"RekenBatch times 1";

const JsonValue& Member(const JsonValue& v, const wchar_t* name, JsonValue::Type type, const std::wstring& where) {
    const JsonValue* m = v.Find(name);
    if (!m || m->type != type) throw platform::Exception(where + L": \"" + name + L"\" is missing or of another kind");
    return *m;
}

unsigned Count(const JsonValue& v, const wchar_t* name, const std::wstring& where) {
    const std::wstring& text = Member(v, name, JsonValue::Type::Number, where).text;
    const unsigned long n = std::wcstoul(text.c_str(), nullptr, 10);
    return static_cast<unsigned>(n);
}

}  // namespace

std::wstring StoredTimesText(const StoredTimes& t) {
    std::wstring text = JsonObject()
                            .Text(L"times", kForm)
                            .Text(L"engine", t.engine)
                            .Text(L"machine", t.machine)
                            .Number(L"bitness", t.bitness)
                            .Number(L"repeats", t.repeats)
                            .Text(L"start", t.startTime)
                            .Done() +
                        L"\n";
    for (const std::wstring& name : t.names) {
        const auto found = t.byName.find(name);
        if (found == t.byName.end()) continue;
        text += JsonObject().Text(L"case", name).Raw(L"us", NumbersJson(found->second)).Done() + L"\n";
    }
    return text;
}

StoredTimes ParseStoredTimes(const std::wstring& text, const std::wstring& path) {
    StoredTimes t;
    size_t lineNumber = 0;
    bool head = true;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.empty()) continue;
        const std::wstring where = path + L", line " + std::to_wstring(lineNumber);
        std::wstring error;
        const std::optional<JsonValue> v = ParseJson(line, error);
        if (!v || v->type != JsonValue::Type::Object)
            throw platform::Exception(where + L": not a JSON object " + error);
        if (head) {
            const JsonValue* form = v->Find(L"times");
            if (!form || form->text != kForm)
                throw platform::Exception(where +
                                          L": not a times file of this RekenBatch (--save-times FILE writes one)");
            t.engine = Member(*v, L"engine", JsonValue::Type::String, where).text;
            t.machine = Member(*v, L"machine", JsonValue::Type::String, where).text;
            t.bitness = Count(*v, L"bitness", where);
            t.repeats = Count(*v, L"repeats", where);
            t.startTime = Member(*v, L"start", JsonValue::Type::String, where).text;
            head = false;
            continue;
        }
        const std::wstring name = Member(*v, L"case", JsonValue::Type::String, where).text;
        std::vector<std::uint64_t> us;
        for (const JsonValue& n : Member(*v, L"us", JsonValue::Type::Array, where).items) {
            if (n.type != JsonValue::Type::Number) throw platform::Exception(where + L": a time is no number");
            us.push_back(std::wcstoull(n.text.c_str(), nullptr, 10));
        }
        t.names.push_back(name);
        t.byName[name] = std::move(us);
    }
    if (head) throw platform::Exception(path + L": empty, not a times file");
    return t;
}

}  // namespace batch
