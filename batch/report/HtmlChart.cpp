/*
 * Draws the time chart of a two-engine report as inline SVG. Chart first collects the pairs timed
 * on both engines and the longest time, which sets how many decades both axes span. It then draws
 * the grid, axes and diagonal, and the points last so that they lie on top. SVG's y grows
 * downwards, so heights are subtracted from the bottom edge.
 */
#include "batch/report/HtmlChart.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "batch/report/HtmlPage.h"
#include "batch/report/ReportText.h"

namespace batch::html {

namespace {

// One decimal is enough for a coordinate and keeps the SVG short.
std::wstring Number(double v) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%.1f", v);
    return text;
}

// The decade is the power of ten in milliseconds: 3 gives "1 s", and 8, past the table, gives "1e8
// ms".
std::wstring TimeLabel(int decade) {
    static const wchar_t* const labels[] = {L"1 ms", L"10 ms", L"100 ms", L"1 s",
                                            L"10 s", L"100 s", L"1000 s", L"10000 s"};
    if (decade >= 0 && decade < 8) return labels[decade];
    return L"1e" + std::to_wstring(decade) + L" ms";
}

}  // namespace

// B's time against A's, each case a point, on logarithmic axes from 1 ms,
// with the diagonal where both take as long.
std::wstring Chart(const std::vector<Case>& cases, const std::vector<PairResult>& pairs, const SuiteSpeed* speed) {
    std::vector<size_t> timed;
    // Starting at 1 keeps the logarithm below at 0 or more, even when no case was timed or all
    // took 0 ms.
    std::uint64_t most = 1;
    for (size_t i = 0; i < pairs.size() && i < cases.size(); ++i) {
        if (!Timed(pairs[i].a) || !Timed(pairs[i].b)) continue;
        timed.push_back(i);
        most = std::max({most, pairs[i].a.elapsedMilliseconds, pairs[i].b.elapsedMilliseconds});
    }
    // Rounded up to whole decades: 1000 ms gives 3 and 1001 ms gives 4. The small subtraction
    // keeps a rounding error at an exact power of ten from adding an empty decade. At least 1,
    // because pos divides by it.
    const int decades = std::max(1, static_cast<int>(std::ceil(std::log10(static_cast<double>(most)) - 1e-9)));
    const double size = 360, left = 56, top = 12;
    auto pos = [&](std::uint64_t ms) {
        // Times of 0 ms are placed at 1 ms, as zero has no logarithm. With 3 decades, 100 ms lies
        // at 360 * 2 / 3 = 240.
        const double v = std::log10(std::max<double>(1.0, static_cast<double>(ms)));
        return size * v / decades;
    };
    std::wstring s = L"<svg class=\"chart\" id=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                     Number(size + left + 20) + L"\" height=\"" + Number(size + top + 44) + L"\" role=\"img\">\n";
    s += L"<title>Engine time per case: B against A</title>\n";
    for (int d = 0; d <= decades; ++d) {
        const double p = size * d / decades;
        s += L"<line class=\"grid\" x1=\"" + Number(left + p) + L"\" y1=\"" + Number(top) + L"\" x2=\"" +
             Number(left + p) + L"\" y2=\"" + Number(top + size) + L"\"/>";
        s += L"<line class=\"grid\" x1=\"" + Number(left) + L"\" y1=\"" + Number(top + size - p) + L"\" x2=\"" +
             Number(left + size) + L"\" y2=\"" + Number(top + size - p) + L"\"/>\n";
        s += L"<text x=\"" + Number(left + p) + L"\" y=\"" + Number(top + size + 14) + L"\" text-anchor=\"middle\">" +
             TimeLabel(d) + L"</text>";
        s += L"<text x=\"" + Number(left - 4) + L"\" y=\"" + Number(top + size - p + 3) + L"\" text-anchor=\"end\">" +
             TimeLabel(d) + L"</text>\n";
    }
    s += L"<line class=\"axis\" x1=\"" + Number(left) + L"\" y1=\"" + Number(top + size) + L"\" x2=\"" +
         Number(left + size) + L"\" y2=\"" + Number(top + size) + L"\"/>";
    s += L"<line class=\"axis\" x1=\"" + Number(left) + L"\" y1=\"" + Number(top) + L"\" x2=\"" + Number(left) +
         L"\" y2=\"" + Number(top + size) + L"\"/>\n";
    // Points above the diagonal are cases where B took longer, those below where A did.
    s += L"<line class=\"diag\" id=\"diagonal\" x1=\"" + Number(left) + L"\" y1=\"" + Number(top + size) + L"\" x2=\"" +
         Number(left + size) + L"\" y2=\"" + Number(top) + L"\"/>\n";
    s += L"<text x=\"" + Number(left + size / 2) + L"\" y=\"" + Number(top + size + 30) +
         L"\" text-anchor=\"middle\">engine A</text>";
    s += L"<text x=\"12\" y=\"" + Number(top + size / 2) + L"\" text-anchor=\"middle\" transform=\"rotate(-90 12 " +
         Number(top + size / 2) + L")\">engine B</text>\n";
    for (size_t i : timed) {
        const PairResult& p = pairs[i];
        // No gate is asked for here: without one the limit is 1, and a case significantly slower
        // than A is still marked.
        const bool slower = speed && i < speed->cases.size() && speed->cases[i].slower;
        // With 3 decades, A at 100 ms and B at 10 ms give cx = 56 + 240 = 296 and cy = 12 + 360 -
        // 120 = 252. The nested title is what a browser shows as the point's tooltip.
        s += L"<circle class=\"p-" + std::wstring(RowOf(p.outcome).key) + (slower ? L" slow" : L"") + L"\" cx=\"" +
             Number(left + pos(p.a.elapsedMilliseconds)) + L"\" cy=\"" +
             Number(top + size - pos(p.b.elapsedMilliseconds)) + L"\" r=\"3\"><title>" + HtmlEscape(cases[i].name) +
             L": A " + Seconds(p.a.elapsedMilliseconds) + L", B " + Seconds(p.b.elapsedMilliseconds) +
             L"</title></circle>\n";
    }
    s += L"</svg>\n";
    return s;
}

}  // namespace batch::html
