#!/usr/bin/env bash
# RekenBatch's JUnit reports read by JUnit readers that we did not write
# (junit-to-ctrf and test-results-parser, from the npm registry, locked beside
# this script): the report of a run with every outcome, that of an interrupted
# run, that of two engines compared, and the shards of a run of one engine and
# of two, merged by RekenBatch --merge and by another merger
# (junit-report-merger), as the batch test program leaves them. A CI system
# must count what RekenBatch counts, and show each failure's reason.
# Usage: junit-readers.sh WINE_EXEC PREFIX ARCH BIN_DIR WORK_DIR
set -euo pipefail
wine_exec=$1 prefix=$2 arch=$3 bin=$4 work=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib.sh"
rm -rf "$work"
mkdir -p "$work/keep"
# junit-to-ctrf with the other host-side checks' npm packages (package-lock.json here).
tools=$(dirname "$bin")/npm-host
"$here/npm-tools.sh" "$tools"
keep=$(winpath "$(cd "$work/keep" && pwd)")
REKENBATCH_KEEP_JUNIT=$keep "$wine_exec" "$prefix" "$arch" "$bin/RekenBatch_test.exe" \
  --gtest_filter='RekenBatchTest.EveryOutcome*:RekenBatchTest.CtrlC*:RekenBatchTest.TwoEngines*:RekenBatchTest.ShardsMerge*' </dev/null >"$work/gtest.txt" 2>&1 ||
  { cat "$work/gtest.txt"; exit 1; }
# The shards' own files merged by a merger we did not write.
for run in one two; do
  "$tools/node_modules/.bin/jrm" "$work/keep/$run-jrm.junit" "$work/keep/$run-shard*.junit" >/dev/null
done
status=0
# Each file through test-results-parser: its counts, every suite's start, and
# every failure's message a reason rather than the case's name.
while read -r file tests passed failed; do
  node -e '
    const [modules, file, tests, passed, failed] = process.argv.slice(1);
    const { parse } = require(modules + "/test-results-parser");
    let say, ok;
    try {
      const r = parse({ type: "junit", files: [file] });
      // It counts failures and errors apart; the table counts both as failed.
      const got = [r.total, r.passed, Number(r.failed) + Number(r.errors || 0)].join(" ");
      const bad = [];
      for (const s of r.suites) {
        if (!s.startTime) bad.push(`suite ${s.name} has no start`);
        for (const c of s.cases)
          if (c.status === "FAIL" && (!c.failure || c.failure.startsWith(c.name))) bad.push(`${c.name}: message ${c.failure}`);
      }
      ok = got === [tests, passed, failed].join(" ") && bad.length === 0;
      say = `tests passed failed: ${got}, expected ${tests} ${passed} ${failed}` + (bad.length ? "; " + bad.join("; ") : "");
    } catch (e) {
      ok = false;
      say = "the reader threw: " + e.message;
    }
    console.log((ok ? "ok   " : "FAIL ") + "test-results-parser " + file.split("/").pop() + ": " + say);
    process.exit(ok ? 0 : 1);
  ' "$tools/node_modules" "$work/keep/$file" "$tests" "$passed" "$failed" || status=1
done <<'TABLE'
outcomes.junit 9 1 8
interrupted.junit 4 2 2
against.junit 7 2 5
one-merged.junit 7 2 5
two-merged.junit 5 1 4
one-jrm.junit 7 2 5
two-jrm.junit 5 1 4
TABLE
# file, then what the reader must count: tests passed failed, then a case that must take
# at least some milliseconds ("-" for none)
while read -r file tests passed failed slow minimum; do
  "$tools/node_modules/.bin/junit-to-ctrf" "$work/keep/$file" -o "$work/$file.json" >/dev/null
  node -e '
    const [json, tests, passed, failed, slow, minimum] = process.argv.slice(1);
    const r = require(json).results;
    const got = [r.summary.tests, r.summary.passed, r.summary.failed].join(" ");
    let ok = got === [tests, passed, failed].join(" ");
    let say = `tests passed failed: ${got}, expected ${tests} ${passed} ${failed}`;
    if (slow !== "-") {
      const t = r.tests.find(t => t.name.endsWith(": " + slow));
      const ms = t ? t.duration : -1;
      ok = ok && ms >= Number(minimum);
      say += `; ${slow} took ${ms} ms`;
    }
    console.log((ok ? "ok   " : "FAIL ") + json.split("/").pop() + ": " + say);
    process.exit(ok ? 0 : 1);
  ' "$work/$file.json" "$tests" "$passed" "$failed" "$slow" "$minimum" || status=1
done <<'TABLE'
outcomes.junit 9 1 8 g_slaap.xml 1900
interrupted.junit 4 2 2 - -
against.junit 7 2 5 traag.xml 140
one-merged.junit 7 2 5 - -
two-merged.junit 5 1 4 - -
TABLE
exit $status
