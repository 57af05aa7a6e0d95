// A run's identity: the first field that differs, named with both values,
// letter case aside where Windows ignores it, by group; the pairs and the
// line form read back; a field not yet known differs from any value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/cases/RunSignature.h"

namespace {

using batch::RunSignature;
using batch::SignatureGroup;

// Builds the identity that the tests vary: nine fixed fields, then the changed ones laid over them
// by Add, then a copy without the removed names. Adding a name that is already there replaces its
// value and keeps its place, on which the row with two differences depends; a new name such as
// repeat becomes a further field. Without arguments the result is the same each time, so a
// difference comes from the arguments alone.
RunSignature Signature(std::vector<std::pair<std::wstring, std::wstring>> changed = {},
                       std::vector<std::wstring> removed = {}) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs = {
        {L"engines", L"1"},
        {L"A: ProgID", L"DovReken.DovData"},
        {L"A: DLL", L"C:\\e\\R1.dll"},
        {L"A: content", L"ab12"},
        {L"A: version", L"RekenTest 1.0"},
        {L"folders", L"C:\\cases|C:\\meer"},
        {L"filter", L"a*|b*"},
        {L"tolerance", L""},
        {L"code", L"0"},
    };
    RunSignature s = RunSignature::FromPairs(pairs);
    for (const auto& c : changed) s.Add(c.first, c.second);
    // Nothing is taken out of s: the fields that stay are copied in order to a second signature.
    // Reading *f.value needs a known value, which holds here because the pairs and Add bring only
    // known ones.
    RunSignature kept;
    for (const auto& f : s.Fields())
        if (std::find(removed.begin(), removed.end(), f.name) == removed.end()) kept.Add(f.name, *f.value);
    return kept;
}

// Makes the optional result printable, with a fixed marker for no difference. Each wide character
// is cut to a char, so this suits only plain ASCII texts like the differences expected here.
std::string Text(const std::optional<std::wstring>& text) {
    return text ? std::string(text->begin(), text->end()) : std::string("<same>");
}

TEST(RunSignatureTest, TheFirstDifferenceIsNamedWithBothValues) {
    // This is the left argument in each row, so its value is the one before "here" and the row's
    // is the one before "there". An empty value is shown as (none), an absent field as (not
    // recorded). Either side can lack a field, so the names of both have to be looked at.
    const RunSignature mine = Signature();
    const struct {
        const char* why;
        RunSignature theirs;
        std::string difference;
    } rows[] = {
        {"the same", Signature(), "<same>"},
        {"the engine's own version text", Signature({{L"A: version", L"acc 1.2.3"}}),
         "A: version: RekenTest 1.0 here, acc 1.2.3 there"},
        {"a tolerance only there", Signature({{L"tolerance", L"0.1"}}), "tolerance: (none) here, 0.1 there"},
        {"another code", Signature({{L"code", L"3"}}), "code: 0 here, 3 there"},
        {"the DLL's content", Signature({{L"A: content", L"cd34"}}), "A: content: ab12 here, cd34 there"},
        {"the first of two differences", Signature({{L"code", L"3"}, {L"A: DLL", L"C:\\e\\R2.dll"}}),
         "A: DLL: C:\\e\\R1.dll here, C:\\e\\R2.dll there"},
        {"paths letter case aside", Signature({{L"A: DLL", L"c:\\E\\r1.DLL"}, {L"folders", L"C:\\CASES|c:\\meer"}}),
         "<same>"},
        {"ProgIDs letter case aside", Signature({{L"A: ProgID", L"dovreken.DOVDATA"}}), "<same>"},
        {"filters letter case aside", Signature({{L"filter", L"A*|B*"}}), "<same>"},
        {"a version text's letter case counts", Signature({{L"A: version", L"rekentest 1.0"}}),
         "A: version: RekenTest 1.0 here, rekentest 1.0 there"},
        {"a field it does not record", Signature({}, {L"code"}), "code: 0 here, (not recorded) there"},
        {"a field only it records", Signature({{L"repeat", L"3"}}), "repeat: (not recorded) here, 3 there"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.difference, Text(batch::FirstDifference(mine, row.theirs)));
    }
}

// A name without a rule of its own, such as "a later rule", counts as Judgement, so a new field is
// compared wherever that group is asked for rather than being passed over.
TEST(RunSignatureTest, FieldsAreGroupedAndOnlyTheAskedGroupsCount) {
    const struct {
        const wchar_t* name;
        SignatureGroup group;
    } rows[] = {
        {L"engines", SignatureGroup::Engine},         {L"A: DLL", SignatureGroup::Engine},
        {L"B: version", SignatureGroup::Engine},      {L"folders", SignatureGroup::Folders},
        {L"filter", SignatureGroup::Selection},       {L"accept", SignatureGroup::Selection},
        {L"tolerance", SignatureGroup::Judgement},    {L"code", SignatureGroup::Judgement},
        {L"a later rule", SignatureGroup::Judgement},
    };
    // A failure prints the length of the name, not the name itself: 7 for engines.
    for (const auto& row : rows) EXPECT_EQ(row.group, batch::GroupOf(row.name)) << std::wstring(row.name).size();

    // Selection is not among these groups, so a changed filter alone gives no difference below.
    const std::vector<SignatureGroup> state = {SignatureGroup::Engine, SignatureGroup::Folders,
                                               SignatureGroup::Judgement};
    const RunSignature mine = Signature();
    EXPECT_FALSE(batch::FirstSignatureDifference(mine, Signature({{L"filter", L"c*"}}), state))
        << "the state is of the whole suite";
    // The filter differs too, a*|b* against c*, and stands before the tolerance, yet it is skipped
    // because its group is not asked for. The last two arguments replace the words "here" and
    // "there".
    const auto tolerance = batch::FirstSignatureDifference(mine, Signature({{L"filter", L"c*"}, {L"tolerance", L"1"}}),
                                                           state, L"now", L"in the state");
    ASSERT_TRUE(tolerance);
    EXPECT_EQ(SignatureGroup::Judgement, tolerance->group);
    EXPECT_EQ(L"tolerance", tolerance->field);
    EXPECT_EQ(L"tolerance: (none) now, 1 in the state", tolerance->text);
    const auto folders = batch::FirstSignatureDifference(mine, Signature({{L"folders", L"C:\\x"}}), state);
    ASSERT_TRUE(folders);
    EXPECT_EQ(SignatureGroup::Folders, folders->group);
}

TEST(RunSignatureTest, AFieldNotYetKnownDiffersAndIsCompletedFromAnother) {
    RunSignature mine = Signature();
    // This takes away the value the field had but keeps the field, so it reads (not known) and not
    // (not recorded).
    mine.AddUnknown(L"A: version");
    EXPECT_EQ("A: version: (not known) here, RekenTest 1.0 there", Text(batch::FirstDifference(mine, Signature())));
    // An unknown value differs even from itself: two runs that both lack it must not pass for the
    // same run.
    EXPECT_EQ("A: version: (not known) here, (not known) there", Text(batch::FirstDifference(mine, mine)));
    // The missing value goes into the result only; mine keeps its unknown field, which the loop
    // over its pairs checks.
    const RunSignature completed = mine.CompletedFrom(Signature());
    EXPECT_EQ("<same>", Text(batch::FirstDifference(completed, Signature())));
    // Not known, it is not written: a file records what the run knew.
    for (const auto& pair : mine.Pairs()) EXPECT_NE(L"A: version", pair.first);
    // An empty text is a known value, so the field now reads (none) instead of (not known).
    mine.Add(L"A: version", L"");
    EXPECT_EQ("A: version: (none) here, RekenTest 1.0 there", Text(batch::FirstDifference(mine, Signature())));
}

TEST(RunSignatureTest, PairsAndEscapedValuesReadBack) {
    // An empty tolerance has to come back as an empty value: if it dropped out, the comparison
    // would report it as (not recorded).
    RunSignature s = Signature({{L"A: version", L"tab\there\r\nper %25 cent \u00e9\u4e2d"}, {L"tolerance", L""}});
    const RunSignature back = RunSignature::FromPairs(s.Pairs());
    EXPECT_EQ("<same>", Text(batch::FirstDifference(s, back)));
    // FirstDifference ignores letter case in some fields, so the pairs are compared exactly as
    // well.
    EXPECT_EQ(s.Pairs(), back.Pairs()) << "the order is kept";

    // The text that starts with a literal %09 would read back as a tab if the percent sign were
    // not escaped itself.
    for (const std::wstring& value : {std::wstring(L""), std::wstring(L"C:\\plain\\path"),
                                      std::wstring(L"%09 is not a tab"), std::wstring(L"\t\r\n%")}) {
        const std::wstring line = batch::EscapeSignatureValue(value);
        EXPECT_EQ(std::wstring::npos, line.find_first_of(L"\t\r\n"));
        EXPECT_EQ(value, batch::UnescapeSignatureValue(line));
    }
    EXPECT_EQ(L"C:\\plain\\path", batch::EscapeSignatureValue(L"C:\\plain\\path"));
    // Damaged text gives no value rather than a guess. A percent sign needs two hexadecimal digits
    // after it, and a raw tab is never in what EscapeSignatureValue writes.
    for (const std::wstring& damaged :
         {std::wstring(L"ends in %"), std::wstring(L"ends in %0"), std::wstring(L"%zz"), std::wstring(L"a\tb")})
        EXPECT_FALSE(batch::UnescapeSignatureValue(damaged).has_value());
}

TEST(RunSignatureTest, NumbersReadBackAsTheSameDouble) {
    // Two thirds has no short decimal form: cut to fifteen digits it would read back as another
    // double.
    for (double value : {0.1, 1.0, 1e-300, 2.0 / 3.0, 123456789.125}) {
        const std::wstring text = batch::SignatureNumber(value);
        EXPECT_EQ(value, std::wcstod(text.c_str(), nullptr)) << text.size();
    }
    // Reading back is not enough, the text is short too: 0.1 and not 0.10000000000000001, and no
    // decimal mark for a whole number.
    EXPECT_EQ(L"0.1", batch::SignatureNumber(0.1));
    EXPECT_EQ(L"2", batch::SignatureNumber(2));
}

}  // namespace
