#!/usr/bin/env bash
# Runs the test suite under valgrind's memcheck against the installed package (make
# valgrind installs a private build first); fails on a failed test and on any error
# valgrind reports.
set -uo pipefail
log=$(mktemp "${TMPDIR:-/tmp}/plovra-valgrind.XXXXXX")
trap 'rm -f "$log"' EXIT
started=$SECONDS
# The script comes through a pipe, not -f: the demo test forks workers, and with a file
# the R under valgrind was seen to read parts of the script a second time.
cat tools/run-tests.R | NOT_CRAN=true "${R:-R}" -d "valgrind --error-exitcode=1 --track-origins=yes" \
  --vanilla --no-echo --args tests/testthat 2>&1 | tee "$log"
status=${PIPESTATUS[1]}
echo "valgrind: $(grep -E 'ERROR SUMMARY' "$log" | tail -n 1) ($((SECONDS - started)) s)"
exit $status
