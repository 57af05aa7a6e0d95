#!/usr/bin/env bash
# RekenBatch's JUnit reports read by a JUnit reader that we did not write
# (junit-to-ctrf, from the npm registry, locked beside this script): the
# report of a run with every outcome, that of an interrupted run and that of
# two engines compared, as the batch test program leaves them. A CI system must count what RekenBatch
# counts.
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
  --gtest_filter='RekenBatchTest.EveryOutcome*:RekenBatchTest.CtrlC*:RekenBatchTest.TwoEngines*' </dev/null >"$work/gtest.txt" 2>&1 ||
  { cat "$work/gtest.txt"; exit 1; }
status=0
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
TABLE
exit $status
