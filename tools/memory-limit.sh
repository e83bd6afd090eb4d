#!/usr/bin/env bash
# Runs tools/memory-limit.R in a child whose address space is limited to LIMIT_MB.
#   tools/memory-limit.sh [LIMIT_MB]
set -euo pipefail
limit=${1:-450}
(ulimit -v $((limit * 1024)) && exec "${RSCRIPT:-Rscript}" "$(dirname "$0")/memory-limit.R" "$limit")
