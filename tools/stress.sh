#!/usr/bin/env bash
# Interrupts and memory limits against the installed package: tools/interrupt.sh, then
# tools/memory-limit.sh. Fails if either does.
set -uo pipefail
here=$(dirname "$0")
status=0
"$here/interrupt.sh" || status=1
"$here/memory-limit.sh" || status=1
exit $status
