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
exit $status
