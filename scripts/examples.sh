#!/usr/bin/env bash
# Builds the suite and runs each program on its bundled example data. Each
# example runs in a scratch copy of examples/<program>/ (the bundled files are
# never changed) and shows the files the program wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
cmake -S . -B build "${gen[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

for prog in sorvsplit sorvflip sorvhpfilt sorvreg sorvfactor sorvspec sorvcanon; do
  script="$root/examples/$prog/run.sh"
  [ -f "$script" ] || continue
  work=$(mktemp -d)
  cp -a "$root/examples/$prog/." "$work/"
  echo "=================== $prog ==================="
  (cd "$work" && BIN="$root/build/bin" bash ./run.sh)
  rm -rf "$work"
done
