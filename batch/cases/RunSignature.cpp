/*
 * Keeps a run's identity as an ordered list of named fields, compares two such lists and turns
 * values into text and back. Add and AddUnknown keep each name once, so Find and the comparison
 * can stop at the first match. FirstSignatureDifference walks both lists, leaves out the groups
 * not asked for and returns at the first field that differs, with SameValue deciding by name
 * whether letter case counts. Pairs and FromPairs carry only the known fields, so an unknown one
 * is lost on that trip unless Add or CompletedFrom fills it in first.
 */
#include "batch/cases/RunSignature.h"

#include <cwchar>
#include <cwctype>

#include "platform/base/LetterCase.h"

namespace batch {
namespace {

// The name without its engine's side ("A: DLL" -> "DLL").
std::wstring BareName(const std::wstring& name) {
    // The length must exceed 3, so "A: " with nothing after it stays whole and GroupOf does not
    // take it for an engine's field.
    if (name.size() > 3 && (name[0] == L'A' || name[0] == L'B') && name.compare(1, 2, L": ") == 0)
        return name.substr(3);
    return name;
}

// Windows paths, ProgIDs and --filter patterns are the same letter case aside.
bool LetterCaseAside(const std::wstring& name) {
    // Without its side, one list of names serves both engines: "A: DLL" and "B: DLL" are both
    // looked up as "DLL".
    const std::wstring bare = BareName(name);
    for (const wchar_t* n : {L"ProgID", L"DLL", L"server", L"folders", L"filter", L"baseline"})
        if (bare == n) return true;
    return false;
}

bool SameValue(const std::wstring& name, const std::optional<std::wstring>& a, const std::optional<std::wstring>& b) {
    // Two unknown values differ as well, so a field neither run knows cannot make their signatures
    // match.
    if (!a || !b) return false;  // what is not known is the same as nothing
    if (LetterCaseAside(name)) return platform::LowerCase(*a) == platform::LowerCase(*b);
    return *a == *b;
}

bool Counts(SignatureGroup group, const std::vector<SignatureGroup>& groups) {
    if (groups.empty()) return true;
    for (SignatureGroup g : groups)
        if (g == group) return true;
    return false;
}

}  // namespace

SignatureGroup GroupOf(const std::wstring& name) {
    // The prefix alone makes a field the engine's: BareName turns "A: content" into "content",
    // which is unequal to the name.
    if (name == L"engines" || BareName(name) != name) return SignatureGroup::Engine;
    if (name == L"folders") return SignatureGroup::Folders;
    if (name == L"filter" || name == L"accept") return SignatureGroup::Selection;
    return SignatureGroup::Judgement;
}

void RunSignature::Add(const std::wstring& name, const std::wstring& value) {
    for (SignatureField& f : fields_)
        if (f.name == name) {
            // The field keeps its place, so a value set again does not change which difference is
            // found first.
            f.value = value;
            return;
        }
    fields_.push_back({name, value});
}

void RunSignature::AddUnknown(const std::wstring& name) {
    for (SignatureField& f : fields_)
        if (f.name == name) {
            f.value.reset();
            return;
        }
    fields_.push_back({name, std::nullopt});
}

// The pointer leads into the list itself; adding a new field may move the list and leave it
// dangling.
const SignatureField* RunSignature::Find(const std::wstring& name) const {
    for (const SignatureField& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

std::vector<std::pair<std::wstring, std::wstring>> RunSignature::Pairs() const {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    // A pair cannot say "not known", so such a field is left out, while an empty text is kept.
    // Read back, the field is absent and compares as "(not recorded)".
    for (const SignatureField& f : fields_)
        if (f.value) pairs.emplace_back(f.name, *f.value);
    return pairs;
}

RunSignature RunSignature::FromPairs(const std::vector<std::pair<std::wstring, std::wstring>>& pairs) {
    RunSignature signature;
    // Going through Add, a name given twice keeps its first place and its last value.
    for (const auto& p : pairs) signature.Add(p.first, p.second);
    return signature;
}

RunSignature RunSignature::CompletedFrom(const RunSignature& other) const {
    RunSignature completed = *this;
    // Known values are left alone and fields only `other` has are not added. A field unknown in
    // both stays unknown.
    for (SignatureField& f : completed.fields_)
        if (!f.value)
            if (const SignatureField* theirs = other.Find(f.name)) f.value = theirs->value;
    return completed;
}

std::wstring ShownValue(const std::optional<std::wstring>& value) {
    if (!value) return L"(not known)";
    return value->empty() ? L"(none)" : *value;
}

std::optional<SignatureDifference> FirstSignatureDifference(const RunSignature& mine, const RunSignature& theirs,
                                                            const std::vector<SignatureGroup>& groups,
                                                            const std::wstring& mineWhere,
                                                            const std::wstring& theirsWhere) {
    auto differs = [&](const std::wstring& name, const std::wstring& a, const std::wstring& b) {
        return SignatureDifference{name, GroupOf(name),
                                   name + L": " + a + L" " + mineWhere + L", " + b + L" " + theirsWhere};
    };
    for (const SignatureField& f : mine.Fields()) {
        const SignatureGroup group = GroupOf(f.name);
        if (!Counts(group, groups)) continue;
        const SignatureField* other = theirs.Find(f.name);
        if (!other) return differs(f.name, ShownValue(f.value), L"(not recorded)");
        if (!SameValue(f.name, f.value, other->value))
            return differs(f.name, ShownValue(f.value), ShownValue(other->value));
    }
    // The loop above has compared every counted field of `mine`, so only names it lacks can still
    // differ.
    for (const SignatureField& f : theirs.Fields())
        if (Counts(GroupOf(f.name), groups) && !mine.Find(f.name))
            return differs(f.name, L"(not recorded)", ShownValue(f.value));
    return std::nullopt;
}

std::optional<std::wstring> FirstDifference(const RunSignature& mine, const RunSignature& theirs) {
    const std::optional<SignatureDifference> d = FirstSignatureDifference(mine, theirs);
    if (!d) return std::nullopt;
    return d->text;
}

// The backslash is doubled so that one already in the value cannot be read back as the start of an
// escape: C:\temp is written C:\\temp, otherwise its \t would come back as a tab.
std::wstring EscapeSignatureValue(const std::wstring& value) {
    std::wstring text;
    text.reserve(value.size());
    for (wchar_t c : value) {
        switch (c) {
            case L'\\': text += L"\\\\"; break;
            case L'\t': text += L"\\t"; break;
            case L'\r': text += L"\\r"; break;
            case L'\n': text += L"\\n"; break;
            default: text += c;
        }
    }
    return text;
}

std::optional<std::wstring> UnescapeSignatureValue(const std::wstring& text) {
    std::wstring value;
    value.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // Escaping leaves no raw tab, CR or LF, so one found here means the text was not made by
        // it.
        if (c == L'\t' || c == L'\r' || c == L'\n') return std::nullopt;
        if (c != L'\\') {
            value += c;
            continue;
        }
        // Steps on to the letter after the backslash; a text that ends in a single backslash has
        // none and is refused.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case L'\\': value += L'\\'; break;
            case L't': value += L'\t'; break;
            case L'r': value += L'\r'; break;
            case L'n': value += L'\n'; break;
            default: return std::nullopt;
        }
    }
    return value;
}

std::wstring SignatureNumber(double value) {
    wchar_t text[64];
    // 0.1 reads back already at 15 digits and stays "0.1", as %g drops trailing zeros; 0.1 + 0.2
    // needs 17, "0.30000000000000004". Seventeen digits tell any two doubles apart, so the last
    // text stands even without the break.
    for (int digits = 15; digits <= 17; ++digits) {
        std::swprintf(text, 64, L"%.*g", digits, value);
        if (std::wcstod(text, nullptr) == value) break;
    }
    return text;
}

}  // namespace batch
