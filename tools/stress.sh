#!/usr/bin/env bash
# Interrupts, memory limits and long columns against the installed package:
# tools/interrupt.sh, tools/memory-limit.sh, then tools/long-columns.R. Fails if any does.
set -uo pipefail
here=$(dirname "$0")
status=0
"$here/interrupt.sh" || status=1
"$here/memory-limit.sh" || status=1
"${RSCRIPT:-Rscript}" "$here/long-columns.R" || status=1
exit $status
