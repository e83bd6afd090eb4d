#!/usr/bin/env bash
# Installs the working tree of the package into a private library, from a copy in a
# temporary directory (so that no object file is written into the tree), and runs the
# command given with that library first on R_LIBS. R_MAKEVARS_USER, when set, picks the
# compiler flags of the build.
#   tools/with-build.sh COMMAND [ARGUMENTS]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/plovra-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pkg" "$work/lib"
tar -C "$root" --exclude=./.git --exclude=./.lib --exclude=./.check \
  --exclude='*.o' --exclude='*.so' --exclude='*.tar.gz' -cf - . | tar -C "$work/pkg" -xf -
if ! "${R:-R}" CMD INSTALL --preclean --no-test-load -l "$work/lib" "$work/pkg" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  exit 1
fi
cd "$root" && R_LIBS="$work/lib${R_LIBS:+:$R_LIBS}" "$@"
