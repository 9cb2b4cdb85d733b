#!/usr/bin/env bash
# The long check of the single-precision functions (numeric/single.h)
# against MPFR, on demand: builds single_probe in build/ (with the tests)
# and runs it. With no arguments: for each function the edge cases, a
# million random arguments, 20 000 results next to float midpoints, the
# arguments among 2^26 candidates that the fast evaluation leaves open, and
# every float argument of log and exp (a few minutes in all). Ends with the
# count of mismatches; the status is 0 only when there are none.
#
#   scripts/single_probe.sh [--random N] [--hard N] [--open N] [--every-float] [--seed S] [function...]
#
# The functions are sqrt, log, exp, atan2, sin and cos. Needs MPFR (Debian:
# libmpfr-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f /usr/include/mpfr.h ] || { echo "single_probe: MPFR not found; install it with:  apt-get install libmpfr-dev" >&2; exit 1; }
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DSORV_BENCH=OFF >/dev/null
fi
cmake --build build --target single_probe -j 2 >/dev/null
[ $# -eq 0 ] && set -- --every-float
exec build/test-bin/single_probe "$@"
