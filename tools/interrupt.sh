#!/usr/bin/env bash
# Interrupts calls of reallocateTime() with SIGINT (tools/interrupt.R, one process per
# case): R-level methods the routine evaluates, and its longest native loops. One case
# takes its signal from outside, through timeout, as a user's Ctrl-C would come.
set -uo pipefail
here=$(dirname "$0")
rscript=${RSCRIPT:-Rscript}
status=0
for case in "as.character" "as.data.frame" "as.list" "condition message" "grid 2^24" "grid 1e-3" "1e8 rows" "2^24 texts"; do
  timeout 300 "$rscript" "$here/interrupt.R" "$case" || status=1
done
delay=3
SIGNAL_AT=$(date -d "now + $delay seconds" +%s.%N) \
  timeout --preserve-status -s INT "$delay" "$rscript" "$here/interrupt.R" "as.character" || status=1
exit $status
