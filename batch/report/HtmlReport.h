#pragma once
// The run as one self-contained HTML page (--html): the summary, a row per
// case with a filter by outcome and by name, and for the cases whose outputs
// differ the two documents side by side with the differing lines marked.
// Everything is inline (CSS, script, the chart); the page loads nothing.
// The style and script are batch/report/page.css and page.js, built in, with
// noscript.css for a browser that runs no script; the page's policy allows
// those three by their hashes and nothing else inline.
// Reading the documents needs COM on the calling thread (MSXML); a document
// that cannot be read or parsed is shown as its text, or as the reason.
#include <cstddef>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/report/Escape.h"
#include "batch/judge/Pairs.h"
#include "batch/judge/Speed.h"
#include "batch/report/Report.h"
#include "batch/judge/Results.h"

namespace batch {

struct HtmlOptions {
    // Side by side documents for the first this many differing cases only.
    std::size_t maxDocuments = 50;
    // A document is cut after this many lines ...
    std::size_t maxDocumentLines = 2000;
    // ... and one larger than this many bytes is not read at all.
    std::size_t maxDocumentBytes = 1024 * 1024;
};

// The page of a run on one engine. `results` go with `cases` by index; an
// unfinished result is a case that did not run.
std::wstring HtmlReport(const std::vector<Case>& cases, const std::vector<CaseResult>& results, const RunFacts& facts,
                        const HtmlOptions& options = {});

// The page of a run on two engines (--against): engine A's facts `a`, B's `b`;
// `cases` are A's (their outputs A's outputs), `casesB` the same cases in the
// same order with B's outputs; `pairs` go with them by index. With `speed`
// (--repeat, --max-slowdown) the facts give B/A over the suite and the gate's
// verdict, and the cases significantly slower on B are marked in their rows
// and the chart, with a filter of their own.
std::wstring HtmlAgainstReport(const std::vector<Case>& cases, const std::vector<PairResult>& pairs, const RunFacts& a,
                               const RunFacts& b, const std::vector<Case>& casesB, const HtmlOptions& options = {},
                               const SuiteSpeed* speed = nullptr);

}  // namespace batch
