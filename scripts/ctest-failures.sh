#!/usr/bin/env bash
# Reads ctest's output log (--output-log with --output-on-failure): writes the
# output of every failed try of a test to DIR/NAME.try<K>.log and prints the
# names of the tests that failed a try and passed a later one (--repeat
# until-pass), space-separated. Those passed in the end, so ctest's report
# counts them as passed; their first failure is worth a look all the same.
# Usage: scripts/ctest-failures.sh CTEST_LOG DIR
set -euo pipefail
log=$1 dir=$2
rm -rf "$dir"
[ -f "$log" ] || exit 0
mkdir -p "$dir"
awk -v dir="$dir" '
  function close_out() { if (out != "") { close(out); out = "" } }
  # "3/10 Test #7: Name ......***Failed  1.2 sec", or without the count on a try after the first;
  # "***Skipped" is no failure.
  /^ *([0-9]+\/[0-9]+ +)?Test +#[0-9]+: / {
    close_out()
    name = $0
    sub(/^ *([0-9]+\/[0-9]+ +)?Test +#[0-9]+: /, "", name)
    sub(/ .*$/, "", name)
    if ($0 ~ /\*\*\*/ && $0 !~ /\*\*\*Skipped/) {
      tries[name]++
      file = name; gsub(/[^A-Za-z0-9._-]/, "_", file)  # Variants/ProgramTest.X/TestQelReken: one file
      out = dir "/" file ".try" tries[name] ".log"
      print > out
    } else if ($0 ~ / Passed /) {
      passed[name] = 1
    }
    next
  }
  /^ +Start +[0-9]+: / || /^[0-9]+% tests passed/ { close_out(); next }
  out != "" { print > out }
  END {
    sep = ""
    for (n in tries) if (n in passed) { printf "%s%s", sep, n; sep = " " }
    if (sep != "") print ""
  }
' "$log"
rmdir "$dir" 2>/dev/null || true
