#!/usr/bin/env bash
# Installs the working tree of the package into DIR/lib from a copy in DIR/pkg, so that
# no object file is ever written into the tree itself. Further arguments go to
# R CMD INSTALL (R_MAKEVARS_USER in the environment picks the compiler flags).
#   tools/private-install.sh DIR [R CMD INSTALL options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
rm -rf "$dir/pkg" "$dir/lib"
mkdir -p "$dir/pkg" "$dir/lib"
tar -C "$root" --exclude=./.git --exclude=./.lib --exclude=./.check \
  --exclude='*.o' --exclude='*.so' --exclude='*.tar.gz' -cf - . | tar -C "$dir/pkg" -xf -
"${R:-R}" CMD INSTALL --preclean --no-test-load "$@" -l "$dir/lib" "$dir/pkg" > "$dir/install.log" 2>&1 || {
  cat "$dir/install.log"
  exit 1
}
