#!/usr/bin/env bash
# Checks that the mutant list still fits the tree, builds the suite with
# warnings as errors and runs every test twice: in a plain optimised build
# (build/) and under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), then runs every fuzz target for a short while (FUZZ_SECONDS,
# default 20 s each; clang, warnings as errors too). First it checks for
# every tool and library this needs; run as root it installs what is missing
# from the distribution's packages, otherwise it stops at once and prints the
# command that installs them. Ends with one summary line; the status is not
# zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# ---- What is needed, and the Debian package that brings it.
compiles() {  # compiles(compiler, flags..., source text on stdin)
  local cc=$1
  shift
  "$cc" -x c++ -std=c++20 - -o "$logs/probe" "$@" >/dev/null 2>&1
}
needed=()
command -v g++ >/dev/null || needed+=(g++)
command -v cmake >/dev/null || needed+=(cmake)
if command -v cmake >/dev/null; then
  cmake_version=$(cmake --version | sed -n '1s/[^0-9]*\([0-9][0-9.]*\).*/\1/p')
  if [ "$(printf '%s\n' 3.20 "$cmake_version" | sort -V | head -n 1)" != 3.20 ]; then
    echo "check: CMake $cmake_version is too old: 3.20 or newer is needed" >&2
    exit 1
  fi
fi
if command -v g++ >/dev/null; then
  if ! echo '#include <bit>
             #include <span>
             int main() { return std::bit_width(5u) == 3 ? 0 : 1; }' | compiles g++; then
    echo "check: $(g++ --version | head -n 1) does not compile C++20: g++ 12 or newer is needed" >&2
    exit 1
  fi
  echo '#include <gtest/gtest.h>
        int main() {}' | compiles g++ -c || needed+=(libgtest-dev)
  echo '#include <benchmark/benchmark.h>
        int main() {}' | compiles g++ -c || needed+=(libbenchmark-dev)
  echo '#include <mpfr.h>
        int main() {}' | compiles g++ -c || needed+=(libmpfr-dev)  # the reference of numeric/single.h
else
  [ -f /usr/include/gtest/gtest.h ] || needed+=(libgtest-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || needed+=(libbenchmark-dev)
  [ -f /usr/include/mpfr.h ] || needed+=(libmpfr-dev)
fi
if command -v clang++ >/dev/null; then
  clang_major=$(clang++ -dumpversion | cut -d. -f1)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    compiles clang++ -fsanitize=fuzzer,address,undefined || needed+=("libclang-rt-$clang_major-dev")
else
  needed+=(clang libclang-rt-dev)  # the fuzzer runtime of the default clang
fi
command -v python3 >/dev/null || needed+=(python3)   # the accuracy check
command -v groff >/dev/null || needed+=(groff-base)  # the manual pages check

if [ ${#needed[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "== installing ${needed[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null && apt-get install -y -q "${needed[@]}" >"$logs/apt" 2>&1 ||
      { cat "$logs/apt"; echo "check: could not install ${needed[*]}" >&2; exit 1; }
  else
    echo "check: missing ${needed[*]}; install them with:" >&2
    echo "  sudo apt-get install ${needed[*]}" >&2
    exit 1
  fi
fi

# ---- The stages; each one that fails is named in the summary.
failed=()

# The mutant list must still fit the tree: every mutant's text occurs once
# in its file (scripts/mutate.sh runs the mutants themselves on demand).
echo "== mutant list (scripts/mutate.sh -n)"
bash scripts/mutate.sh -n || failed+=("mutant list")
# tests(build dir, label, ctest environment...): runs ctest, records the counts.
tests() {
  local dir=$1 label=$2
  shift 2
  (cd "$dir" && env "$@" ctest --output-on-failure -j "$jobs" --timeout 1800) 2>&1 | tee "$logs/$label"
  local status=${PIPESTATUS[0]}
  local line
  line=$(grep -E '^[0-9]+% tests passed' "$logs/$label" | tail -n 1)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  skipped=$(grep -c '(Skipped)' "$logs/$label")
  passed[$label]="$((${total:-0} - ${bad:-0} - skipped)) of ${total:-0}"
  [ "$skipped" -gt 0 ] && passed[$label]+=" ($skipped skipped)"
  [ "$status" -eq 0 ] || failed+=("$label tests")
}
declare -A passed=([plain]="0" [sanitizer]="0")

gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
echo "== plain build (build/)"
if cmake -S . -B build "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DSORV_BENCH=ON \
     -DSORV_WERROR=ON >/dev/null &&
   cmake --build build -j "$jobs"; then
  tests build plain
else
  failed+=("plain build")
fi

echo "== sanitizer build (build-asan/)"
if cmake -S . -B build-asan "${gen[@]}" -DCMAKE_BUILD_TYPE=Debug -DSORV_SANITIZE=ON -DBUILD_TESTING=ON \
     -DSORV_BENCH=OFF -DSORV_WERROR=ON >/dev/null &&
   cmake --build build-asan -j "$jobs"; then
  tests build-asan sanitizer ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  failed+=("sanitizer build")
fi

echo "== fuzzing (${FUZZ_SECONDS:-20} s a target)"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}" 2>&1 | tee "$logs/fuzz"
fuzz_status=${PIPESTATUS[0]}
fuzz_run=$(grep -c '^=== fuzz_' "$logs/fuzz")
fuzz_faults=$(sed -n 's/^fuzzing found faults in: \([^(]*\).*/\1/p' "$logs/fuzz" | wc -w)
if [ "$fuzz_status" -ne 0 ]; then
  failed+=("fuzzing")
  [ "$fuzz_faults" -gt 0 ] || fuzz_faults="?"
fi

summary="tests passed: ${passed[plain]} plain, ${passed[sanitizer]} under the sanitizers;"
summary+=" fuzz targets run: $fuzz_run, faults found: $fuzz_faults"
if [ ${#failed[@]} -gt 0 ]; then
  echo "check FAILED ($(IFS=,; echo "${failed[*]}" | sed 's/,/, /g')): $summary"
  exit 1
fi
echo "check passed: $summary"
