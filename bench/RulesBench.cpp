// Comparison rules benchmark: what the rules in force cost the comparison of
// two documents of many equal siblings, on trees already read (MSXML's parse
// is not timed; see batch_bench siblings for it). In one run, taking turns,
// best of the repeats:
//  (a) equal documents without rules, against the same under 20 rules (most
//      of them matching nothing in the siblings, a few matching each one);
//  (b) "unordered key @nr" over the siblings shuffled, against the ordered
//      comparison of the same siblings in order without rules;
//  (c) plain "unordered" over the shuffled siblings (informational);
//  and "unordered key @nr" over the siblings in order (informational: the
//  keys' own cost, without reading the actual tree all over memory).
// "rules_bench.exe [siblings [repeats]]" (default 100000 5).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch/judge/Compare.h"
#include "batch/judge/Rules.h"
#include "platform/base/Exception.h"
#include "platform/com/ComInit.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlTree.h"

namespace {

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// A realistic rules file: a date ignored, amounts within a cent or a
// relative margin, patterns with // and *; most of them match none of the
// siblings, the first two and the //@ one are tried on every sibling.
const wchar_t* const kRules =
    L"/uitvoer/regels/regel/@datum ignore\n"
    L"/uitvoer/regels/regel/@bedrag tolerance 0.01\n"
    L"//@tijdstempel ignore\n"
    L"//rente tolerance 0.005\n"
    L"//premie relative 0.0001\n"
    L"//uitkering/@bedrag tolerance 0.01 relative 0.000001\n"
    L"/uitvoer/kop/@aangemaakt ignore\n"
    L"/uitvoer/kop/versie present\n"
    L"/uitvoer/*/totaal tolerance 0.01 relative 1e-9\n"
    L"/uitvoer/regels/regel/toelichting ignore\n"
    L"//adres/@postcode present\n"
    L"/uitvoer/samenvatting unordered\n"
    L"/uitvoer/samenvatting/* tolerance 0.01\n"
    L"//fout ignore\n"
    L"/uitvoer/meldingen/melding/@tekst present\n"
    L"//rekenlog ignore\n"
    L"/uitvoer/regels/*/@saldo tolerance 0.01\n"
    L"/uitvoer/*/@versie present\n"
    L"/uitvoer/regels/regel/*/@id ignore\n"
    L"//berekening/*/waarde relative 0.001\n";

batch::RuleSet Rules(const std::wstring& text) {
    std::vector<std::shared_ptr<const batch::Rule>> rules;
    size_t id = 0;
    for (batch::Rule& r : batch::ParseRules(text, L"rules_bench.rules")) {
        r.id = id++;
        rules.push_back(std::make_shared<const batch::Rule>(std::move(r)));
    }
    return batch::RuleSet(std::move(rules));
}

std::wstring Sibling(int i) {
    wchar_t line[160];
    std::swprintf(line, sizeof line / sizeof line[0],
                  L"    <regel nr=\"%d\" bedrag=\"%d,50\" datum=\"2026-%02d-%02d\" code=\"X\"/>\n", i, i % 1000,
                  i % 12 + 1, i % 28 + 1);
    return line;
}

// The document with the siblings in the given order, white space as written.
platform::XmlElement Document(const std::vector<int>& order) {
    std::wstring text = L"<uitvoer>\n  <kop versie=\"3\"/>\n  <regels>\n";
    for (int i : order) text += Sibling(i);
    text += L"  </regels>\n</uitvoer>\n";
    platform::XmlDocument document;
    document.PreserveWhiteSpace();
    document.LoadFromText(text);
    return platform::ReadElementTree(document);
}

struct Variant {
    const char* name;
    const platform::XmlElement* expected;
    const platform::XmlElement* actual;
    const batch::RuleSet* rules;
    double best = 1e9;
    size_t differences = 0;
    size_t rulesMatched = 0;
};

void Run(Variant& v) {
    batch::CompareOptions options;
    options.rules = v.rules;
    const double t0 = Now();
    const batch::Comparison c = batch::Compare(*v.expected, *v.actual, options);
    const double t1 = Now();
    v.best = std::min(v.best, t1 - t0);
    v.differences = c.total;
    v.rulesMatched = c.rulesMatched.size();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        const int count = argc > 1 ? std::max(1, _wtoi(argv[1])) : 100000;
        const int repeats = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
        platform::ComInit com;
        std::vector<int> order(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
        std::vector<int> shuffled = order;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20261218));
        const platform::XmlElement expected = Document(order), actual = Document(order),
                                   actualShuffled = Document(shuffled);
        const batch::RuleSet mix = Rules(kRules);
        const batch::RuleSet keyed = Rules(L"/uitvoer/regels unordered key @nr\n");
        const batch::RuleSet unkeyed = Rules(L"/uitvoer/regels unordered\n");

        Variant plain{"in order, no rules", &expected, &actual, nullptr};
        Variant ruled{"in order, 20 rules", &expected, &actual, &mix};
        Variant byKey{"shuffled, unordered key @nr", &expected, &actualShuffled, &keyed};
        Variant multiset{"shuffled, unordered", &expected, &actualShuffled, &unkeyed};
        Variant keyedInOrder{"in order, unordered key @nr", &expected, &actual, &keyed};
        std::vector<Variant*> variants{&plain, &ruled, &byKey, &multiset, &keyedInOrder};
        // Taking turns, so that the shared machine's load falls on each alike.
        for (int r = 0; r < repeats; ++r)
            for (Variant* v : variants) Run(*v);

        std::printf("rules_bench: %d equal siblings, best of %d, comparison only (trees read beforehand)\n", count,
                    repeats);
        for (const Variant* v : variants)
            std::printf("  %-30s %8.4f s  (%zu differences, %zu rules matched)\n", v->name, v->best, v->differences,
                        v->rulesMatched);
        const double a = ruled.best / plain.best, b = byKey.best / plain.best, c = multiset.best / plain.best;
        std::printf("  (a) 20 rules / no rules:                %.2fx (target at most 1.5x): %s\n", a,
                    a <= 1.5 ? "met" : "missed");
        std::printf("  (b) unordered key / ordered, no rules:  %.2fx (target at most 2x): %s\n", b,
                    b <= 2.0 ? "met" : "missed");
        std::printf("  (c) unordered / ordered, no rules:      %.2fx (informational)\n", c);
        std::printf("  unordered key in order / ordered:       %.2fx (informational)\n",
                    keyedInOrder.best / plain.best);
        bool wrong = false;
        for (const Variant* v : variants) wrong = wrong || v->differences != 0;
        if (wrong) {
            std::printf("rules_bench: equal documents compared with differences\n");
            return 1;
        }
        return 0;
    } catch (const platform::Exception& e) {
        std::fwprintf(stderr, L"rules_bench: %ls\n", e.Message().c_str());
        return 1;
    }
}
