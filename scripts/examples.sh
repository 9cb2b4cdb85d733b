#!/usr/bin/env bash
# Builds the programs (only them: scripts/build-programs.sh) and runs
# each on its bundled example: examples/<program>/run.sh in
# build/examples/<program>/, a fresh copy of examples/<program>/ where the
# results stay. Each run's console transcript is build/examples/<program>.txt.
# Ends with a table of the programs, their exit status and the files each
# wrote; the status is not zero when the build or a program failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
programs=(sorvsplit sorvflip sorvreg sorvfactor sorvcanon sorvspec sorvhpfilt)

start=$SECONDS
bash scripts/build-programs.sh || exit 1
echo "== built in $((SECONDS - start)) s: build/bin/"

# The files of a run's folder that the example did not bring or that differ
# from what it brought; those in a new subfolder are summed up per subfolder.
written() {
  local dir=$1 src=$2 f
  (cd "$dir" && find . -type f | sed 's|^\./||' | sort) | while IFS= read -r f; do
    [ -f "$src/$f" ] && cmp -s "$src/$f" "$dir/$f" && continue
    echo "$f"
  done | awk -F/ 'NF == 1 { print; next } { n[$1]++ }
                  END { for (d in n) printf "%s/ (%d files)\n", d, n[d] }' | sort | paste -sd ' '
}

mkdir -p build/examples
failed=0
rows=()
for prog in "${programs[@]}"; do
  dir=build/examples/$prog
  rm -rf "$dir"
  EXAMPLE_DIR=$root/$dir BIN=$root/build/bin bash "examples/$prog/run.sh" >"$dir.txt" 2>&1
  status=$?
  [ $status -eq 0 ] || failed=1
  echo "== $prog: exit status $status, console in $dir.txt"
  rows+=("$prog|$status|$(written "$dir" "examples/$prog")|$dir/")
done

echo
{
  echo "program|exit status|files written|where"
  printf '%s\n' "${rows[@]}"
} | awk -F'|' '{ for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
              END { for (r = 1; r <= NR; r++) printf "%-*s  %-*s  %-*s  %s\n", w[1], cell[r, 1],
                      w[2], cell[r, 2], w[3], cell[r, 3], cell[r, 4] }'
exit $failed
