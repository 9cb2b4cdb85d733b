#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehavior-
# Sanitizer) and runs each for the given seconds (default 20) on a temporary
# copy of its seed corpus in fuzz/corpus/<target>/. Exits non-zero when any
# target finds a crash, a hang, a sanitizer report or a fault of a program's
# run; the inputs that did are kept in build-fuzz/artifacts/.
#
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-20}
shift || true

command -v clang++ >/dev/null || (apt-get update && apt-get install -y clang libclang-rt-14-dev)
ls "$(clang++ -print-resource-dir)"/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 ||
  (apt-get update && apt-get install -y libclang-rt-14-dev)

gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
jobs=2

# One clang build with the sanitizers and coverage instrumentation, warnings
# as errors: the fuzz targets (build-fuzz/fuzz-bin) and the programs that the
# whole-program targets run (build-fuzz/bin).
cmake -S . -B build-fuzz "${gen[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSORV_FUZZ=ON -DBUILD_TESTING=OFF -DSORV_BENCH=OFF -DSORV_WERROR=ON >/dev/null

targets=(take_field load_table field_walk dates read_list write decimal check sorvhpfilt sorvreg sorvfactor sorvspec sorvcanon sorvsplit sorvflip)
[ $# -gt 0 ] && targets=("$@")
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/artifacts
failed=()
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  if [ -d "fuzz/corpus/$t" ]; then cp -r "fuzz/corpus/$t/." "$work/corpus/"; fi
  # The library targets' console lines (warnings, fatal reports of rejected
  # inputs) are noise: their standard streams are closed. The program targets
  # print only when they find a fault.
  case $t in
    take_field|load_table|field_walk|dates|read_list|write|decimal|check) mask=3; limit=10 ;;
    *) mask=1; limit=60 ;;  # a program run is judged a hang by the target after 20 s
  esac
  echo "=== fuzz_$t: $seconds s"
  if (cd "$work" && TMPDIR="$work" "$root/build-fuzz/fuzz-bin/fuzz_$t" corpus \
        -max_total_time="$seconds" -timeout=$limit -rss_limit_mb=3072 -max_len=4096 \
        -close_fd_mask=$mask -print_final_stats=1 -artifact_prefix="$work/" 2>"$work/log"); then
    grep -E '^stat::number_of_executed_units|^Done' "$work/log" || true
  else
    tail -n 60 "$work/log"
    cp "$work"/crash-* "$work"/timeout-* "$work"/oom-* "$work"/leak-* build-fuzz/artifacts/ 2>/dev/null || true
    failed+=("$t")
  fi
  rm -rf "$work"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in build-fuzz/artifacts/)" >&2
  exit 1
fi
echo "fuzzing: no faults"
