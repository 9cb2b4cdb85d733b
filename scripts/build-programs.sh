#!/usr/bin/env bash
# Builds the eight programs and nothing else (no tests, benchmarks or fuzz
# targets) into build/bin, showing the build's progress. A build folder that
# exists is used as it is configured; a new one is configured without the
# tests, so that GoogleTest is not needed. On a failure the compiler's errors
# stay on screen and the status is not zero.
#
#   scripts/build-programs.sh        (JOBS=n sets the parallel jobs)
set -uo pipefail
cd "$(dirname "$0")/.."
programs=(sorvsplit sorvflip sorvreg sorvfactor sorvcanon sorvspec sorvhpfilt sorvcheck)

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v c++ >/dev/null || command -v g++ >/dev/null || missing+=(g++)
if [ ${#missing[@]} -gt 0 ]; then
  echo "build-programs: ${missing[*]} not found; install with:" >&2
  echo "  apt-get install -y cmake g++ ninja-build" >&2
  exit 1
fi

if [ ! -f build/CMakeCache.txt ]; then
  gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  echo "== configuring build/ (Release, programs only)"
  log=$(mktemp)
  if ! cmake -S . -B build "${gen[@]}" -DCMAKE_BUILD_TYPE=Release \
         -DBUILD_TESTING=OFF -DSORV_BENCH=OFF >"$log" 2>&1; then
    cat "$log" >&2
    echo "build-programs: configuring failed (above)" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
fi

echo "== building ${programs[*]}"
if ! cmake --build build -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target "${programs[@]}"; then
  echo "build-programs: the build failed; the compiler's errors are above" >&2
  exit 1
fi
