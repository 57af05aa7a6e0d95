#!/usr/bin/env bash
# RekenBatch's HTML reports in a real browser (Debian's Chromium, headless,
# driven by playwright-core from the npm registry, locked beside this script): the
# report of a run with every outcome that the batch test program leaves, and
# the pages that the report's unit test builds from hand-made results (two
# engines, 10,000 cases), the pages of an explored run and of its merged
# shards, each checked by axe-core against WCAG 2.1 A/AA and
# read again with JavaScript off. Screenshots go to SCREENSHOT_DIR. A console
# error fails it, and so a breach of the page's Content-Security-Policy does.
# Usage: html-report.sh WINE_EXEC PREFIX ARCH BIN_DIR WORK_DIR SCREENSHOT_DIR
set -euo pipefail
wine_exec=$1 prefix=$2 arch=$3 bin=$4 work=$5 shots=$6
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib.sh"
rm -rf "$work"
mkdir -p "$work/keep"
command -v chromium >/dev/null || { echo "chromium is missing: scripts/setup.sh installs it"; exit 1; }
# playwright-core with the other host-side checks' npm packages (package-lock.json here).
tools=$(dirname "$bin")/npm-host
"$here/npm-tools.sh" "$tools"
keep=$(winpath "$(cd "$work/keep" && pwd)")
for run in "RekenBatch_test.exe RekenBatchTest.HtmlReport*:RekenBatchTest.ShardsMerge*:RekenBatchTest.TheSpeedGate*" "HtmlReport_test.exe HtmlReportTest.*" \
    "RekenBatchExploreReports_test.exe RekenBatchExploreReportsTest.ThePage*:RekenBatchExploreReportsTest.Shards*"; do
  set -- $run
  REKENBATCH_KEEP_HTML=$keep "$wine_exec" "$prefix" "$arch" "$bin/$1" --gtest_filter="$2" </dev/null \
    >"$work/$1.txt" 2>&1 || { cat "$work/$1.txt"; exit 1; }
done
PLAYWRIGHT_MODULES=$tools/node_modules node "$here/html-report.mjs" "$work/keep" "$shots"
