#!/usr/bin/env bash
# Runs the test suite under valgrind's memcheck against the installed package (make
# valgrind installs a private build first); fails on a failed test and on any error
# valgrind reports.
set -uo pipefail
log=$(mktemp "${TMPDIR:-/tmp}/plovra-valgrind.XXXXXX")
trap 'rm -f "$log"' EXIT
started=$SECONDS
NOT_CRAN=true "${R:-R}" -d "valgrind --error-exitcode=1 --track-origins=yes" --vanilla --no-echo \
  -f tools/run-tests.R --args tests/testthat 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
echo "valgrind: $(grep -E 'ERROR SUMMARY' "$log" | tail -n 1) ($((SECONDS - started)) s)"
exit $status
