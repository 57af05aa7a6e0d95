#pragma once
// What makes two runs comparable, in one place: the engine (ProgID, where it
// comes from, its file's content, its own version text, its bitness), the
// folders, the selection and the judgement's settings, as an ordered list of
// named fields. The results file, the merge of shards and the rerun state
// all keep and compare this one list, so that a setting added to it is
// compared everywhere; a refusal names the field that differs with both values.
// The fields (built in one place, batch/RunSignatureOf.cpp): "engines" (1 or
// 2); per engine, "A: " or "B: " before each: "ProgID", "DLL" (the full path,
// or "registered"), "server" (the registered engine's server file),
// "file version", "content" (SHA-256 of the DLL or server file), "version"
// (the engine's own version text), "bitness"; "folders", "filter", "accept",
// "tolerance", "code", "repeat", "max slowdown", "baseline content",
// "decimal separator", "rules" (each rules file in force with its rules);
// an explored run adds "explore" (N) and "seed".
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace batch {

// What a field tells of a run. The rerun state says "another engine" and
// "other folders" apart from "other judgement settings", and takes no
// account of the selection (a filtered run or a shard updates the state of
// the whole suite); shards of one run have every group the same.
enum class SignatureGroup {
    Engine,     // "engines", "A: ..." and "B: ..."
    Folders,    // "folders"
    Selection,  // "filter", "accept"
    Judgement,  // every other field: tolerance, code, repeat, the gate, the baseline ...
};

// The group of a field by its name; a name not listed is of the judgement.
SignatureGroup GroupOf(const std::wstring& name);

struct SignatureField {
    std::wstring name;  // "A: DLL", "tolerance"
    // Empty text: none ("(none)" when shown). No value: not known to this
    // run yet (the engine's own version text before the engine is created).
    std::optional<std::wstring> value;
};

class RunSignature {
public:
    // Sets a field: in place where the name is there already, else at the end.
    void Add(const std::wstring& name, const std::wstring& value);
    // A field this run learns later (the engine's version text); it differs
    // from any value until it is known.
    void AddUnknown(const std::wstring& name);

    // The field of the name; null when there is none.
    const SignatureField* Find(const std::wstring& name) const;
    const std::vector<SignatureField>& Fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }

    // The known fields in order, as a file keeps them; back from them.
    std::vector<std::pair<std::wstring, std::wstring>> Pairs() const;
    static RunSignature FromPairs(const std::vector<std::pair<std::wstring, std::wstring>>& pairs);

    // Each unknown field of this signature takes the value `other` has for it.
    RunSignature CompletedFrom(const RunSignature& other) const;

private:
    std::vector<SignatureField> fields_;
};

// A field's value as shown: "(none)" for the empty text, "(not known)" for none.
std::wstring ShownValue(const std::optional<std::wstring>& value);

struct SignatureDifference {
    std::wstring field;  // "tolerance"
    SignatureGroup group = SignatureGroup::Judgement;
    std::wstring text;  // "tolerance: 0.1 here, (none) in the state"
};

// Where the two lists name the same fields with the same values (a field
// only one of them has differs; a path or a filter letter case aside), none;
// else the first field that differs, in `mine`'s order, then the fields only
// `theirs` has. Only the fields of `groups` count; none given: every field.
// `mineWhere` and `theirsWhere` name the two in the text ("here", "in the state").
std::optional<SignatureDifference> FirstSignatureDifference(const RunSignature& mine, const RunSignature& theirs,
                                                            const std::vector<SignatureGroup>& groups = {},
                                                            const std::wstring& mineWhere = L"here",
                                                            const std::wstring& theirsWhere = L"there");

// The text of the first difference over every field ("tolerance: 0.1 here, (none) there").
std::optional<std::wstring> FirstDifference(const RunSignature& mine, const RunSignature& theirs);

// A value in one line of a file and back: per cent, tab, CR and LF escaped
// ("%25", "%09", "%0D", "%0A"; a Windows path stays as it is). Unescape gives
// no value for a text that no Escape made.
std::wstring EscapeSignatureValue(const std::wstring& value);
std::optional<std::wstring> UnescapeSignatureValue(const std::wstring& text);

// A number as the signature holds it: the shortest text that reads back as the same double.
std::wstring SignatureNumber(double value);

}  // namespace batch
