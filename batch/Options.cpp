/*
 * Turns the words of the command line into one Options value, or refuses them with an exception
 * whose text tells the user why. ParseOptions walks the words once, checking each value by itself
 * as it is stored. Only then does it check the options against each other, so their order on the
 * command line does not matter. The Check functions hold the rules of one mode each and read the
 * filled Options. They tell a given option from an absent one by comparing its field with the
 * default. The help text is kept here too, written by hand beside the parser it describes.
 */
#include "batch/Options.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <optional>
#include <utility>
#include <vector>

#include "batch/judge/Compare.h"
#include "batch/judge/Speed.h"
#include "batch/cases/WholeNumber.h"
#include "platform/base/Exception.h"
#include "platform/base/LetterCase.h"

namespace batch {
namespace {

// Never returns, so the code after a failed check may rely on what was checked: Whole and Number
// dereference their optional right after it.
[[noreturn]] void Usage(const std::wstring& message) { throw platform::Exception(message); }

// The option's name is only for the message. The range is tested before the missing value, so that
// a number too large is answered with the allowed range and not called no number at all.
long Whole(const std::wstring& option, const std::wstring& text) {
    const WholeNumber n = ParseWholeNumber(text);
    if (n.outOfRange) Usage(option + L" needs a whole number " + WholeNumberRange() + L", not \"" + text + L"\"");
    if (!n.value) Usage(option + L" needs a whole number, not \"" + text + L"\"");
    return *n.value;
}

// Zero passes and a negative number does not; isfinite also turns away a NaN. Callers with a
// narrower range test it themselves, as --timeout (more than 0) and --max-slowdown (at least 1)
// do.
double Number(const std::wstring& option, const std::wstring& text) {
    const auto value = ParseDecimal(text);
    // Beyond a double's range ("1e999") it would be an infinity: every number within it.
    if (!value || !std::isfinite(*value) || *value < 0)
        Usage(option + L" needs a number of at least 0, not \"" + text + L"\"");
    return *value;
}

// "--shard K/N".
void TakeShard(const std::wstring& text, Options& o) {
    // Splits at the first slash: anything after it, a second slash included, is N's text and is
    // left for Whole to judge.
    const size_t slash = text.find(L'/');
    if (slash == std::wstring::npos) Usage(L"--shard needs K/N, not \"" + text + L"\"");
    const long k = Whole(L"--shard", text.substr(0, slash)), n = Whole(L"--shard", text.substr(slash + 1));
    // "3/4" gives shard 3 of 4, while "0/4" and "5/4" are refused. With N at least 1, a stored
    // shards of 0 can only mean that --shard was not given, which the checks below and the merge
    // rely on. It also keeps the casts to unsigned from wrapping a negative number.
    if (n < 1 || k < 1 || k > n) Usage(L"--shard needs K/N with 1 <= K <= N, not \"" + text + L"\"");
    o.shard = static_cast<unsigned>(k);
    o.shards = static_cast<unsigned>(n);
}

// What two engines compared cannot do without, or cannot do.
void CheckAgainst(const Options& o) {
    // Accepting writes an expected file from one answer, and here there are two for each case.
    if (o.accept) Usage(L"--accept takes one engine's answers: it cannot be used with --against");
    if (o.outFolder.empty()) Usage(L"--against needs --out DIR: A's outputs go to DIR\\A and B's to DIR\\B");
    // Without --dll, engine A is the registered one, so B must be another. With --dll the
    // registered engine may well be B.
    if (o.dll.empty() && AgainstRegistered(o))
        Usage(L"--against registered compares the registered engine with itself: name a DLL with --dll");
}

// A merge reads results files and writes reports: the options of a run do not apply.
void CheckMerge(Options& o) {
    // ParseOptions takes the first plain word for the engine's name, but a merge has none: that
    // word is the first results file. It goes back to the front, so "--merge a b c" gives the
    // targets a, b, c in the order typed. The merge compares the other shards with the first and
    // names it in its messages.
    if (!o.identity.empty()) o.targets.insert(o.targets.begin(), o.identity);
    o.identity.clear();
    // Asked after the move above, so that a single results file, which had been held as the
    // identity, counts.
    if (o.targets.empty()) Usage(L"--merge needs the results files of the shards (--results FILE of each)");
    // A row is true when the field is no longer at its default. The 600 and the 1 must therefore
    // stay equal to the defaults in Options, or every merge would be refused. An option given with
    // its default value, such as --timeout 600, looks the same as an absent one and passes. A new
    // option that only a run can use needs a row here.
    const std::pair<bool, const wchar_t*> runOnly[] = {
        {o.jobs != 0, L"--jobs"},
        {o.timeoutSeconds != 600, L"--timeout"},
        {o.accept, L"--accept"},
        {!o.outFolder.empty(), L"--out"},
        {o.expectedCode.has_value(), L"--code"},
        {o.tolerance.has_value(), L"--tolerance"},
        {!o.filters.empty(), L"--filter"},
        {!o.rules.empty(), L"--rules"},
        {o.explore != 0, L"--explore"},
        {o.shards != 0, L"--shard"},
        {!o.dll.empty(), L"--dll"},
        {o.bits != 0, L"--bits"},
        {o.rerunFailed, L"--rerun-failed"},
        {o.repeats != 1, L"--repeat"},
        {o.maxSlowdown.has_value(), L"--max-slowdown"},
        {!o.saveTimes.empty(), L"--save-times"},
        {!o.baseline.empty(), L"--baseline"},
        {!o.against.empty(), L"--against"},
        {!o.results.empty(), L"--results"},
    };
    // The first row that holds is the one named, in the table's order and not in that of the
    // command line.
    for (const auto& [given, option] : runOnly)
        if (given) Usage(std::wstring(option) + L" does not go with --merge: the shards' runs took it");
}

// --explore writes only under --out and judges derived inputs, which have
// no expected files, speed or state of their own.
void CheckExplore(const Options& o) {
    if (o.outFolder.empty()) Usage(L"--explore needs --out DIR: derived inputs and what they found go there");
    // The same test against defaults as in CheckMerge: --repeat 1 passes, --repeat 2 does not.
    const std::pair<bool, const wchar_t*> notWith[] = {
        {o.accept, L"--accept"},
        {o.rerunFailed, L"--rerun-failed"},
        {o.repeats != 1, L"--repeat"},
        {o.maxSlowdown.has_value(), L"--max-slowdown"},
        {!o.saveTimes.empty(), L"--save-times"},
        {!o.baseline.empty(), L"--baseline"},
    };
    for (const auto& [given, option] : notWith)
        if (given) Usage(std::wstring(option) + L" does not go with --explore");
    // Each shard derives its own inputs from the run's seed: one chosen per shard would make them no one run.
    if (o.shards != 0 && !o.seed)
        Usage(L"--shard with --explore needs --seed S: the shards of one explored run share its seed");
}

// Every option by its long name, for the nearest one to a mistyped name.
const wchar_t* const kOptionNames[] = {
    L"--help",    L"--version",   L"--jobs",         L"--timeout",      L"--junit",    L"--html",         L"--accept",
    L"--out",     L"--code",      L"--tolerance",    L"--rerun-failed", L"--dll",      L"--against",      L"--bits",
    L"--results", L"--repeat",    L"--max-slowdown", L"--save-times",   L"--baseline", L"--merge",        L"--filter",
    L"--shard",   L"--durations", L"--rules",        L"--explore",      L"--seed",     L"--shrink-calls",
};

// Edits (insert, remove, replace, swap two neighbours) from one text to the other.
size_t EditDistance(const std::wstring& a, const std::wstring& b) {
    // d[i][j] is the number of edits from the first i letters of a to the first j of b. The extra
    // row and column stand for the empty beginnings, so empty texts need no case of their own.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    // To reach an empty text every letter is removed; in the next line, from an empty text every
    // letter is inserted.
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cheapest of removing a letter of a, inserting one of b, and replacing one by the
            // other, which costs nothing when they are alike.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two swapped neighbours cost one edit instead of two replacements: "--jbos" is 1 away
            // from "--jobs", not 2. The tests of i and j come first because the others look two
            // letters back.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// "Unknown option --jbos; did you mean --jobs?" where one option is near enough.
[[noreturn]] void UnknownOption(const std::wstring& given) {
    // Letter case is set aside and a single dash made two, so "-html" is compared as "--html" and
    // found at distance 0. The name must have at least two characters, or the subtraction of 2
    // below would wrap round; ParseOptions calls this only for such words.
    const std::wstring name = platform::LowerCase(given.size() > 1 && given[1] != L'-' ? L"-" + given : given);
    const wchar_t* nearest = nullptr;
    // An edit for every three letters, at least one: more is another word.
    size_t best = std::max<size_t>(1, (name.size() - 2) / 3) + 1;
    // best starts one above the limit and the test is strict, so a distance equal to the limit
    // still counts. "--jbos" has 6 characters: (6 - 2) / 3 is 1, best starts at 2, and --jobs at
    // distance 1 is taken. Of two equally near options the earlier in the table stays.
    for (const wchar_t* option : kOptionNames) {
        const size_t d = EditDistance(name, option);
        if (d < best) {
            best = d;
            nearest = option;
        }
    }
    // The word is shown as it was typed, not in the form used for comparing.
    Usage(L"Unknown option " + given + (nearest ? L"; did you mean " + std::wstring(nearest) + L"?" : L""));
}

}  // namespace

// Expects the words without the program's name. An option given twice keeps its last value, except
// --filter and --rules, which collect theirs in the order given. What is returned has passed the
// checks across options, unless help or version was asked for.
Options ParseOptions(const std::vector<std::wstring>& args) {
    Options o;
    // The value helper below also moves i on when it takes the next word, so an option's value is
    // not read again as a word of its own.
    for (size_t i = 0; i < args.size(); ++i) {
        // "--name=value" is "--name value".
        std::wstring a = args[i];
        std::optional<std::wstring> joined;
        // The first = divides, so "--filter=a=b" has the value "a=b". Words without two leading
        // dashes are left whole: a path may hold an = sign.
        const size_t equals = a.find(L'=');
        if (a.compare(0, 2, L"--") == 0 && equals != std::wstring::npos) {
            joined = a.substr(equals + 1);
            a.resize(equals);
        }
        // An empty value (an unset variable in a script: --save-times="$T")
        // would silently mean the option's absence: no file written, none read.
        auto value = [&](const std::wstring& option) -> std::wstring {
            std::wstring v;
            if (joined) {
                v = *joined;
                // Marks the joined value as used; the check at the end of the loop refuses one
                // that is still there.
                joined.reset();
            } else {
                // The next word is taken whatever it begins with, so that "--code -5" can give a
                // negative code.
                if (i + 1 >= args.size()) Usage(option + L" needs a value");
                v = args[++i];
            }
            if (v.empty()) Usage(option + L" needs a value, not an empty text");
            return v;
        };
        if (a == L"--help" || a == L"-h" || a == L"/?") {
            o.help = true;
        } else if (a == L"--version") {
            o.version = true;
        } else if (a == L"--jobs" || a == L"-j") {
            // The message names the option as it was typed, -j or --jobs.
            const long n = Whole(a, value(a));
            if (n < 1) Usage(a + L" needs at least 1");
            // Since 0 is refused, a jobs of 0 is left to mean that no number was given, as
            // CheckMerge reads it.
            o.jobs = static_cast<unsigned>(n);
        } else if (a.size() > 2 && a.compare(0, 2, L"-j") == 0 && a[2] != L'-') {
            // The number written against the letter: "-j8" gives the text "8". A bare -j was taken
            // by the branch above, and "-j-4" goes on to be an unknown option.
            const long n = Whole(L"-j", a.substr(2));
            if (n < 1) Usage(L"-j needs at least 1");
            o.jobs = static_cast<unsigned>(n);
        } else if (a == L"--timeout") {
            o.timeoutSeconds = Number(a, value(a));
            // Number lets 0 through, and a limit of 0 seconds would leave a case no time to run.
            if (o.timeoutSeconds <= 0) Usage(L"--timeout needs more than 0 seconds");
        } else if (a == L"--junit") {
            o.junit = value(a);
        } else if (a == L"--html") {
            o.html = value(a);
        } else if (a == L"--accept") {
            o.accept = true;
        } else if (a == L"--out") {
            o.outFolder = value(a);
        } else if (a == L"--code") {
            // Kept as an optional because 0 is a real code: "--code 0" must differ from no --code.
            // Negative codes are allowed.
            o.expectedCode = Whole(a, value(a));
        } else if (a == L"--tolerance") {
            o.tolerance = Number(a, value(a));
        } else if (a == L"--rerun-failed") {
            o.rerunFailed = true;
        } else if (a == L"--dll") {
            o.dll = value(a);
        } else if (a == L"--against") {
            o.against = value(a);
            if (o.against.empty()) Usage(L"--against needs a DLL path or \"registered\"");
        } else if (a == L"--bits") {
            const std::wstring bits = value(a);
            // Compared as text, so "032" is refused. A bits of 0 means the option was not given.
            if (bits != L"32" && bits != L"64") Usage(L"--bits needs 32 or 64, not \"" + bits + L"\"");
            o.bits = bits == L"32" ? 32 : 64;
        } else if (a == L"--results") {
            o.results = value(a);
        } else if (a == L"--repeat") {
            const long n = Whole(a, value(a));
            if (n < 1 || n > 1000) Usage(L"--repeat needs a number from 1 to 1000");
            o.repeats = static_cast<unsigned>(n);
        } else if (a == L"--max-slowdown") {
            o.maxSlowdown = Number(a, value(a));
            // 1 means no slower than A; a ratio under 1 would demand that B be faster.
            if (*o.maxSlowdown < 1) Usage(L"--max-slowdown needs a ratio of at least 1 (1.10: 10 % slower)");
        } else if (a == L"--save-times") {
            o.saveTimes = value(a);
        } else if (a == L"--baseline") {
            o.baseline = value(a);
        } else if (a == L"--merge") {
            // Takes no value: the results files are plain words, gathered by the last two
            // branches, and may stand before or after --merge.
            o.merge = true;
        } else if (a == L"--filter") {
            o.filters.push_back(value(a));
        } else if (a == L"--rules") {
            o.rules.push_back(value(a));
        } else if (a == L"--explore") {
            const long n = Whole(a, value(a));
            // 0 is refused because an explore of 0 means a run of the stored cases.
            if (n < 1 || n > 10000000) Usage(L"--explore needs a number of inputs from 1 to 10000000");
            o.explore = static_cast<unsigned long>(n);
        } else if (a == L"--seed") {
            const std::wstring v = value(a);
            // Whole cannot read a seed, as a long has 32 bits on Windows. The largest number of 19
            // digits, 9999999999999999999, is below 2 to the power 64, so the length test alone
            // rules out an overflow. The digit test is needed because wcstoull would skip leading
            // spaces, accept a sign and stop quietly at a letter.
            if (v.empty() || v.size() > 19 || v.find_first_not_of(L"0123456789") != std::wstring::npos)
                Usage(L"--seed needs a whole number from 0 to 9999999999999999999");
            // An optional again: seed 0 is a seed like the others, and CheckExplore must see that
            // it was given.
            o.seed = std::wcstoull(v.c_str(), nullptr, 10);
        } else if (a == L"--shrink-calls") {
            const long n = Whole(a, value(a));
            // 0 is allowed here, unlike for --explore.
            if (n < 0 || n > 1000000) Usage(L"--shrink-calls needs a number from 0 to 1000000");
            o.shrinkCalls = static_cast<unsigned long>(n);
        } else if (a == L"--shard") {
            TakeShard(value(a), o);
        } else if (a == L"--durations") {
            const long n = Whole(a, value(a));
            if (n < 0) Usage(L"--durations needs a number of at least 0");
            o.durations = static_cast<unsigned>(n);
        } else if (a.size() > 1 && a[0] == L'-') {
            // Words with a leading dash end here, so a file of such a name must be given with a
            // path before it, as .\-x.xml. A lone dash is too short for this branch and counts as
            // a plain word.
            UnknownOption(a);
        } else if (o.identity.empty()) {
            // The first plain word is the engine's name and the later ones are targets, wherever
            // options stand between them. The name itself is not checked here.
            o.identity = a;
        } else {
            o.targets.push_back(a);
        }
        // A joined value that no branch took belongs to an option without one, such as
        // "--accept=yes". Ignoring it would hide that "--accept=no" still accepts.
        if (joined) Usage(a + L" takes no value, not \"" + *joined + L"\"");
    }
    // Neither needs an engine or a target, so the checks below are skipped. The words were all
    // parsed first: a mistyped option beside --help is still refused.
    if (o.help || o.version) return o;
    // Before the checks for an engine and targets, since CheckMerge empties the identity on
    // purpose.
    if (o.merge) {
        CheckMerge(o);
        return o;
    }
    if (o.identity.empty()) Usage(L"Name the engine: Qel, Dov or Zep");
    if (o.targets.empty()) Usage(L"Name at least one folder, input file or case list");
    if (!o.against.empty()) CheckAgainst(o);
    // A slowdown is a ratio of two engines' times, so there must be a second set of them.
    if (o.maxSlowdown && o.against.empty() && o.baseline.empty())
        Usage(L"--max-slowdown compares engine B's times with A's: it needs --against or --baseline");
    // Under --against both engines are called --repeat times, so both counts are known now. With
    // --baseline one side's count lies in the kept file, which is not read here.
    if (o.maxSlowdown && !o.against.empty()) CheckGatedRepeats(o.repeats, o.repeats);
    // Each of the two would supply the other side of the comparison.
    if (!o.against.empty() && !o.baseline.empty())
        Usage(L"--baseline stands in for engine A: it does not go with --against");
    if (o.explore != 0) CheckExplore(o);
    // The 500 must stay the default in Options, or every run without --explore would be refused.
    // "--shrink-calls 500" cannot be told from its absence.
    if (o.explore == 0 && (o.seed || o.shrinkCalls != 500)) Usage(L"--seed and --shrink-calls are for --explore");
    if (!o.against.empty() && !o.saveTimes.empty())
        Usage(L"--save-times keeps one engine's times: it does not go with --against");
    if (o.rerunFailed && !o.saveTimes.empty())
        Usage(
            L"--save-times keeps the times of every selected case: --rerun-failed runs only those that did not pass, "
            L"and would replace the kept times of the others");
    // A DLL's own bitness decides its workers'.
    if (o.bits != 0 && !o.dll.empty() && (o.against.empty() || !AgainstRegistered(o)))
        Usage(
            L"--bits chooses the registry view of a registered engine: an engine from a DLL runs in workers of the "
            L"DLL's bitness");
    return o;
}

// Refuses a number of calls so small that even the clearest slowdown could not come out
// significant: the gate would then pass whatever a single case did. A smallest chance equal to the
// limit is refused too. The message gives the limit as the fixed text 0.01, so a change of
// kCaseSignificance must be made there as well.
void CheckGatedRepeats(unsigned callsA, unsigned callsB) {
    const double smallest = SmallestP(callsA, callsB);
    if (smallest < kCaseSignificance) return;
    // Three significant digits with sign, point and exponent stay far below 32 characters.
    wchar_t chance[32];
    std::swprintf(chance, 32, L"%.3g", smallest);
    const std::wstring calls =
        callsA == callsB ? std::to_wstring(callsA) + L" calls a case on each side"
                         : std::to_wstring(callsA) + L" calls a case on A and " + std::to_wstring(callsB) + L" on B";
    // The number of calls to ask for comes from the speed test itself, so this part of the message
    // follows a change there.
    Usage(L"--max-slowdown needs --repeat " + std::to_wstring(FewestGatedCalls()) + L" or more: with " + calls +
          L" no case can be significantly slower (the test's smallest chance is " + chance + L", not under 0.01)");
}

// Letter case is set aside, so "Registered" works too. A DLL file of just that name has to be
// given with a path. Without --against the text is empty and the answer is false.
bool AgainstRegistered(const Options& options) { return platform::LowerCase(options.against) == L"registered"; }

// Nothing ties this text to the parser: a new option, default or range has to be entered here, in
// ParseOptions and, for a name, in kOptionNames.
std::wstring UsageText() {
    // A raw string: line breaks, indents and backslashes are printed as they stand, and the text
    // begins right after the parenthesis so that no empty line comes first. A closing parenthesis
    // directly followed by a double quote would end it early.
    return LR"(Usage: RekenBatch <Qel|Dov|Zep> <folder-or-file>... [options]
       RekenBatch --merge <results-file>... [--junit FILE] [--html FILE]

Examples:
  RekenBatch Dov cases --junit report.xml
      runs every case under the folder cases on the registered engine and
      writes a JUnit report beside the console's
  RekenBatch Dov cases --against new\DovReken.dll --out compared
      compares a new engine (B) with the registered one (A), case by case
  RekenBatch Dov cases --against new\DovReken.dll --out compared
             --repeat 5 --max-slowdown 1.10
      the same, and fails when B is significantly more than 10 % slower

Runs every case through the engine of TestQelReken, TestDovReken or
TestZepReken exactly as that program does, compares each output with the
expected one and reports.

Cases:
  A folder is searched recursively. Each *.xml file in it is an input, except
  outputs (*_out.xml) and companion files:
    <name>.expected.xml   the expected output
    <name>.hist1.xml      history 1 (Qel; a missing one is an empty text)
    <name>.hist2.xml      history 2 (Qel)
    <name>.expected-code  the result code the case must give (one whole
                          number from -2147483648 to 2147483647; without
                          it, and without --code, the code must be 0)
  A single input file may be named instead of a folder.
  A rekenbatch.rules file in a folder holds comparison rules for every case
  under it (see --rules); an expected file may hold placeholders instead of
  values: ${ignore}, ${number}, ${date}, ${regex:PATTERN}.
  A case list (*.tsv) runs exactly the cases it lists, one a line, fields
  separated by tabs, paths relative to the list, empty fields allowed, lines
  starting with # are comments:
    input  history-1  history-2  expected-output  expected-result-code
  Every line is a case. A run is refused before it starts when a file it
  would write (an output, a raw text, with --accept an expected file or code
  file, a report) is a file it reads (an input, history, expected file, code
  file, case list, rules file) or another file it writes.
  Outputs are written beside the inputs (Run.xml gives Run_out.xml), or under
  the --out folder with the inputs' relative paths. An answer that is not XML
  is kept as Run_out.raw.txt. After a case has run, an earlier output or raw
  text that this run did not write is removed.

Options (a value may also follow an = sign: --jobs=4):
  -j, --jobs N         number of worker processes (default: one per processor)
  --timeout SECONDS    ends a case that runs longer (default: 600)
  --junit FILE         also writes a JUnit XML report
  --html FILE          also writes a report as one HTML page (self-contained:
                       summary, a row per case with a filter, the differing
                       documents side by side with the differences marked)
  --accept             takes each output and code as right: writes the
                       expected file and the case's code file (also with
                       --code), and lists them; a list line's code and
                       --code itself are never written
  --out DIR            writes the outputs under DIR
  --code N             the result code of cases whose list line and code
                       file state none (default: 0)
  --tolerance X        numbers may differ by at most X (either decimal mark);
                       the default below every rule
  --rules FILE         comparison rules for every case ("PATTERN RULE"
                       lines: ignore, present, tolerance X, relative R,
                       unordered [key K...]; see the manual), before the
                       rekenbatch.rules files from the argument's folder
                       down to the case's, where a later line wins; may be
                       given more than once
  --dll PATH           takes the engine straight from this DLL, unregistered:
                       the class named as the ProgID's second part in the
                       DLL's type library, made by the DLL's class factory
  --against ENGINE     runs every case on a second engine too, engine B (a
                       DLL path as for --dll, or "registered"), in workers
                       of its own, and compares the two answers with each
                       other instead of with the expected outputs; needs
                       --out DIR: A's outputs go to DIR\A, B's to DIR\B.
                       Each engine runs in workers of its own bitness: a
                       DLL's, or the registered engine's (--bits), so a
                       32-bit engine and its 64-bit port compare in one run
  --bits 32|64         the registered engine as registered for processes of
                       this bitness, where it is registered for both
                       (default: where it is registered; for both, this
                       RekenBatch's own)
  --filter PATTERN     runs only the cases whose name (the path shown in the
                       report) matches; * and ? as wildcards, \ and / alike,
                       letter case aside; may be given more than once
  --shard K/N          runs the K-th of N equal parts of the (filtered,
                       sorted) cases: N runs with K = 1..N run each case once
  --rerun-failed       runs only those of the selected cases that did not
                       pass (or did not run) on this engine, as kept in
                       RekenBatch.failed.txt in the --out folder, else
                       beside the --junit file, where each run updates the
                       entries of its own cases; after a run of another
                       engine (path, file content or version text), other
                       folders or other judgement settings (--tolerance,
                       the rules, --code, ...), or one that could not save
                       the state, every selected case runs
  --durations N        lists the N slowest cases with their engine times
  --repeat N           calls the engine N times per case (after one call per
                       worker that is not counted), each timed in
                       microseconds: a case's time is the median; an
                       answer that changes between calls is a failure
                       (UNSTABLE); --timeout is then per call
  --max-slowdown R     with --against or --baseline: fails the run (exit
                       code 1) when B is slower than R times A,
                       significantly, over the suite or on a case (those
                       cases are named), or when a selected case could not
                       be compared (named, with why); needs --repeat 5 or
                       more; a difference that is not significant never
                       fails it
  --save-times FILE    keeps this engine's times per case (with --repeat:
                       every call's), the engine and the machine; an
                       interrupted run leaves the file as it was
  --baseline FILE      compares this run's times with the kept ones as A,
                       without running that engine: the speed report and,
                       with --max-slowdown, the gate (a baseline of another
                       machine or bitness is said to be a weaker comparison;
                       one of another engine, or without any selected case,
                       is refused)
  --results FILE       also writes the run's results (one JSON object a
                       line) for --merge
  --explore N          instead of the stored cases' run: derives N inputs
                       from the stored ones and keeps each where A and B
                       (--against) disagree, or where the one engine
                       crashes, times out, gives no XML or an error the
                       stored input does not give; each kind of finding is
                       shrunk to a small input and kept as a case under
                       DIR\found (needs --out DIR); exit code 1 on findings
  --seed S             the exploration's seed (default: one is chosen and
                       printed): the same seed, the same inputs; with
                       --shard each shard explores its share of the N
                       inputs, which needs --seed
  --shrink-calls N     candidates tried to shrink each finding (default 500)
  --merge FILE...      instead of running: merges the results files of the
                       N shards of one run (--shard K/N --results FILE each)
                       into one report, as if one run had taken every case:
                       the console report, --junit, --html, --durations and
                       the exit code; refused (exit code 2) when a shard is
                       missing or given twice, a case is in two shards, or
                       the shards ran other engines or other runs
  --version            prints the version
  -h, --help           prints this text

Exit codes:
  0  all cases passed (--against: both engines gave the same answer to
     every case)
  1  a case failed or ran into an error (or the run was interrupted)
  2  usage error, no cases found, a code that is no whole number or out of
     range, a rules file that cannot be read or holds a line that is no
     rule, a file the run would write that it reads or writes twice, or
     the engine cannot be created
)";
}

}  // namespace batch
