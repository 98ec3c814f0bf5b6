#!/usr/bin/env bash
# Every public header compiles on its own: a header that leans on what its includer happened
# to include first breaks builds that include it in another order.
set -euo pipefail
root="$1"
cxx="${2:-c++}"
includes=()
for d in "$root"/libs/*/include "$root"/libs/platform/fake "$root"; do includes+=("-I$d"); done
for d in $(pkg-config --cflags-only-I gtk+-3.0 webkit2gtk-4.1 2>/dev/null); do includes+=("$d"); done
status=0
headers=$(find "$root"/libs/*/include -name '*.hpp' | sort)
printf '%s\n' $headers | xargs -P "$(nproc)" -I{} sh -c \
  "echo '#include \"{}\"' | $cxx -std=c++23 -fsyntax-only -x c++ ${includes[*]} - || { echo 'not self-contained: {}'; exit 255; }" \
  || status=1
exit $status
