#!/usr/bin/env bash
# Runs the test suite, the gctorture calls and a fuzz batch with the AddressSanitizer
# and UBSan runtime preloaded into R, against a build of the package made with
# tools/sanitize.Makevars (make sanitize arranges both). Fails on any failed test or
# check and on any sanitizer report.
#   tools/sanitize.sh [FUZZ_SEED [FUZZ_CALLS]]
set -uo pipefail
seed=${1:-1}
calls=${2:-5000}
rscript=${RSCRIPT:-Rscript}
library=$("$rscript" -e 'cat(system.file("libs", "plovra.so", package = "plovra"))')
if ! ldd "$library" 2>/dev/null | grep -q libasan; then
  echo "sanitize: plovra at '$library' is not built with the sanitizers"
  exit 1
fi

log=$(mktemp "${TMPDIR:-/tmp}/plovra-sanitize.XXXXXX")
trap 'rm -f "$log"' EXIT
status=0
step() {
  local started=$SECONDS
  (
    export LD_PRELOAD="$(gcc -print-file-name=libasan.so)"
    export ASAN_OPTIONS=detect_leaks=0
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    export NOT_CRAN=true
    "$rscript" "$@"
  ) 2>&1 | tee -a "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  echo "sanitize: $1 took $((SECONDS - started)) s"
}
step tools/run-tests.R tests/testthat
step tools/gctorture.R
step tools/fuzz.R "$seed" "$calls"

reports=$(grep -Ec "runtime error|ERROR: AddressSanitizer" "$log")
echo "sanitize: $reports sanitizer reports"
[ "$reports" -eq 0 ] || status=1
exit $status
