// Which cases a run takes: wildcard filters on the case names, and shards
// that split the sorted cases for a CI system's job matrix.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "batch/cases/Selection.h"

namespace {

TEST(SelectionTest, Wildcards) {
    // The pattern must cover the whole name: "q?.xml" misses "kwartaal\q1.xml" but "*q?.xml" takes
    // it. Letter case is ignored, a slash matches a backslash, * may stand for nothing and crosses
    // folders, and ? needs exactly one character. The row with many stars on a long run of a's
    // would cost a naively backtracking matcher very many tries.
    const struct {
        const wchar_t* pattern;
        const wchar_t* name;
        bool match;
    } rows[] = {
        {L"*", L"a\\b.xml", true},
        {L"*.xml", L"kwartaal\\q1.xml", true},
        {L"kwartaal/*", L"kwartaal\\q1.xml", true},
        {L"KWARTAAL\\Q?.XML", L"kwartaal\\q1.xml", true},
        {L"q?.xml", L"kwartaal\\q1.xml", false},
        {L"*q?.xml", L"kwartaal\\q1.xml", true},
        {L"a*b*c", L"axxbyyc", true},
        {L"a*b*c", L"axxbyy", false},
        {L"a*b", L"ab", true},
        {L"", L"", true},
        {L"", L"a", false},
        {L"?", L"", false},
        {L"*a*a*a*a*b", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {L"gr\u00fc\u00dfe*", L"GR\u00dc\u00dfe_\u20ac.xml", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.match, batch::WildcardMatch(row.pattern, row.name))
            << testing::PrintToString(std::wstring(row.pattern)) << " "
            << testing::PrintToString(std::wstring(row.name));
}

// Numbers from 1000 keep the width equal, so name order is number order: Named(3) gives c1000.xml,
// c1001.xml and c1002.xml.
std::vector<batch::Case> Named(size_t count) {
    std::vector<batch::Case> cases(count);
    for (size_t i = 0; i < count; ++i) cases[i].name = L"c" + std::to_wstring(1000 + i) + L".xml";
    return cases;
}

// For every count and number of shards: the shards hold every case once, in
// order, and differ in size by one at most.
TEST(SelectionTest, ShardsTogetherHoldEveryCaseOnce) {
    for (size_t count : {0u, 1u, 2u, 5u, 7u, 100u, 101u})
        for (unsigned shards : {1u, 2u, 3u, 4u, 8u}) {
            SCOPED_TRACE(std::to_string(count) + " cases, " + std::to_string(shards) + " shards");
            std::vector<std::wstring> all;
            size_t smallest = count, largest = 0;
            for (unsigned k = 1; k <= shards; ++k) {
                // Shards count from 1, and an empty filter list takes every case.
                const auto part = batch::SelectCases(Named(count), {}, k, shards);
                smallest = std::min(smallest, part.size());
                largest = std::max(largest, part.size());
                for (const auto& c : part) all.push_back(c.name);
            }
            std::vector<std::wstring> expected;
            for (const auto& c : Named(count)) expected.push_back(c.name);
            // Holds only if shards are consecutive blocks: dealing five cases out in turn to two
            // shards would give c1000, c1002, c1004, c1001, c1003.
            EXPECT_EQ(expected, all);
            EXPECT_LE(largest - smallest, 1u);
        }
}

TEST(SelectionTest, FiltersComeBeforeShards) {
    std::vector<batch::Case> cases = Named(10);
    // Shard 0 of 0 means no split.
    const auto odd = batch::SelectCases(cases, {L"*1.xml", L"*3.xml", L"*5.xml", L"*7.xml", L"*9.xml"}, 0, 0);
    ASSERT_EQ(5u, odd.size());
    // The five matches split into two and three, so the second shard has c1005.xml, c1007.xml and
    // c1009.xml.
    const auto second = batch::SelectCases(cases, {L"*1.xml", L"*3.xml", L"*5.xml", L"*7.xml", L"*9.xml"}, 2, 2);
    ASSERT_EQ(3u, second.size());
    EXPECT_EQ(L"c1005.xml", second[0].name);
    EXPECT_EQ(L"c1009.xml", second[2].name);
}

}  // namespace
