#!/usr/bin/env bash
# Reads the results of the 32-bit checks (steps.tsv, NAME.xml, job.env in
# RESULTS) and prints one line per check for the table of scripts/test.sh:
#   i686 <TAB> check <TAB> tests run <TAB> passed <TAB> failed <TAB> seconds <TAB> note
# Exit code 0 when every check that was due ran and passed (a test program
# left out because the time budget was spent is listed, not failed).
set -uo pipefail
results=$1
. "$results/job.env"
status=0
row() { printf 'i686\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@"; }
code_of() { awk -F'\t' -v n="$1" '$1 == n { c = $2 } END { print c }' "$results/steps.tsv" 2>/dev/null; }
secs_of() { awk -F'\t' -v n="$1" '$1 == n { s = $3 } END { print s }' "$results/steps.tsv" 2>/dev/null; }

code=$(code_of prefix)
if [ "$code" = 0 ]; then
  row "new win32 prefix (made once, copied where a fresh one is needed)" - - - "$(secs_of prefix)" ""
else
  row "new win32 prefix" - - - "$(secs_of prefix)" "FAILED (exit code ${code:-none}): nothing else could run"
  status=1
fi
if [ -n "$ZIP" ]; then
  code=$(code_of e2e-zip)
  if [ "$code" = 0 ]; then row "32-bit zip end to end" 1 1 0 "$(secs_of e2e-zip)" ""
  else row "32-bit zip end to end" 1 0 1 "$(secs_of e2e-zip)" "FAILED (exit code ${code:-none}; e2e-zip.log)"; status=1; fi
fi
for t in $TESTS; do
  code=$(code_of "$t") secs=$(secs_of "$t") xml=$results/$t.xml
  if [ "$code" = - ]; then row "$t" - - - - "not run: time budget spent"; continue; fi
  if [ -z "$code" ]; then row "$t" - - 1 - "NOT RUN: the machine stopped before it"; status=1; continue; fi
  if [ -f "$xml" ]; then
    read -r n f d < <(grep -o '<testsuites [^>]*>' "$xml" | head -1 |
      sed -n 's/.*tests="\([0-9]*\)".*failures="\([0-9]*\)".*disabled="\([0-9]*\)".*/\1 \2 \3/p')
    n=$(( ${n:-0} - ${d:-0} )) f=${f:-0}
    note=""
    [ "$code" != 0 ] && { note="FAILED (exit code $code; $t.log)"; status=1; [ "$f" = 0 ] && f=1; }
    row "$t" "$n" $((n - f)) "$f" "$secs" "$note"
  else
    row "$t" - - 1 "$secs" "FAILED: no result (exit code $code; $t.log)"; status=1
  fi
done
if [ -n "${CROSS:-}" ]; then
  code=$(code_of prefix64)
  if [ -n "$code" ] && [ "$code" != 0 ] && [ "$code" != - ]; then
    row "new win64 prefix for the cross-bitness checks" - - 1 "$(secs_of prefix64)" "FAILED (exit code $code)"
    status=1
  fi
  if [ -n "${ZIP64:-}" ] && [ -n "$ZIP" ] && [ "$code" = 0 ]; then
    c=$(code_of cross-zips)
    if [ "$c" = 0 ]; then row "both zips crosswise: each RekenBatch with the other bitness's engine" 1 1 0 "$(secs_of cross-zips)" ""
    else row "both zips crosswise" 1 0 1 "$(secs_of cross-zips)" "FAILED (exit code ${c:-none}; cross-zips.log)"; status=1; fi
  fi
  t=CrossBitness_test c=$(code_of CrossBitness_test) xml=$results/CrossBitness_test.xml
  label="CrossBitness_test (x86_64 RekenBatch, 32-bit workers)"
  if [ "$c" = - ]; then row "$label" - - - - "not run: time budget spent"
  elif [ -z "$c" ]; then row "$label" - - 1 - "NOT RUN (win64 prefix: exit code ${code:-none})"; status=1
  elif [ -f "$xml" ]; then
    # One suite; its element, not the document's, counts the skipped ones.
    read -r n f s < <(grep -o '<testsuite [^>]*>' "$xml" | head -1 |
      sed -n 's/.*tests="\([0-9]*\)".*failures="\([0-9]*\)".*skipped="\([0-9]*\)".*/\1 \2 \3/p')
    n=${n:-0} f=${f:-0} s=${s:-0}
    note=""
    [ "$s" != 0 ] && note="$s skipped"
    [ "$c" != 0 ] && { note="FAILED (exit code $c; $t.log)"; status=1; [ "$f" = 0 ] && f=1; }
    row "$label" $((n - s)) $((n - s - f)) "$f" "$(secs_of $t)" "$note"
  else
    row "$label" - - 1 "$(secs_of $t)" "FAILED: no result (exit code $c; $t.log)"; status=1
  fi
fi
exit $status
