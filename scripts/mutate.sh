#!/usr/bin/env bash
# Mutation testing, on demand (check.sh runs only its -n check): plants each fault
# of a mutant list, one at a time, in a scratch copy of the tree, rebuilds it
# incrementally and runs the unit and end-to-end tests until the first
# failure. A mutant that makes a test fail (or hang, or not build) is killed;
# one that passes every test survived: a fault no test notices, unless the
# list notes that it changes nothing a program does.
#
# usage: scripts/mutate.sh [-n] [-l list] [-d scratch] [-j jobs] [-t seconds] [name...]
#   -n  only check the list against the working tree: report every stale
#       mutant, build and test nothing
#   -l  the mutant list (default: scripts/mutants.txt beside this script)
#   -d  the scratch directory (default: $TMPDIR/sorv-mutate); it holds the
#       copy of the tree, its Release build and one log per mutant, and is
#       kept between runs so that the next run rebuilds only what changed
#   -j  parallel jobs for the build and the tests (default: 2)
#   -t  the time limit of one test run; a mutant that exceeds it is counted
#       as killed by the time limit (default: three times the run of the
#       unchanged tree, at least 120 seconds)
#   name...  only these mutants (default: all of the list)
#
# The list holds one block per mutant; blank lines and lines starting with
# "#" are ignored:
#   @ name path/of/the/file
#   - the original text, which must occur exactly once in the file
#   + its replacement (a lone "+" replaces the text with nothing)
#   = equivalent: why the change alters nothing a program does (optional)
# The texts are taken verbatim from the third character of their line. A
# mutant whose text does not occur exactly once is reported as stale.
#
# Exit status: 0 when every mutant was killed or is noted as equivalent, 1
# when one survived without such a note or is stale, 2 on a usage error or
# when the unchanged tree does not pass its tests.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
list="$here/mutants.txt"
scratch="${TMPDIR:-/tmp}/sorv-mutate"
jobs=2
limit=""
check_only=0
while getopts "nl:d:j:t:" opt; do
  case $opt in
    n) check_only=1 ;;
    l) list=$OPTARG ;;
    d) scratch=$OPTARG ;;
    j) jobs=$OPTARG ;;
    t) limit=$OPTARG ;;
    *) sed -n '2,/^set /p' "$0" | sed '$d' >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
wanted=("$@")
[ -f "$list" ] || { echo "no mutant list: $list" >&2; exit 2; }

# --- the mutant list -------------------------------------------------------
names=() files=() originals=() replacements=() notes=()
add_mutant() {
  [ -n "$name" ] || return 0
  if [ -z "$file" ] || [ "$have_original" != 1 ] || [ "$have_replacement" != 1 ]; then
    echo "$list: mutant $name needs a file, a '-' line and a '+' line" >&2
    exit 2
  fi
  for known in "${names[@]}"; do
    [ "$known" != "$name" ] || { echo "$list: two mutants named $name" >&2; exit 2; }
  done
  [ -n "$original" ] || { echo "$list: mutant $name has an empty original text" >&2; exit 2; }
  names+=("$name"); files+=("$file"); originals+=("$original")
  replacements+=("$replacement"); notes+=("$note")
}
name="" file="" original="" replacement="" note="" have_original=0 have_replacement=0
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    "@ "*)
      add_mutant
      read -r name file <<<"${line#@ }"
      original="" replacement="" note="" have_original=0 have_replacement=0 ;;
    "- "*) original=${line#- }; have_original=1 ;;
    "+ "*) replacement=${line#+ }; have_replacement=1 ;;
    "+") replacement=""; have_replacement=1 ;;
    "= "*) note=${note:+$note }${line#= } ;;
    "" | "#"*) ;;
    *) echo "$list: cannot read the line: $line" >&2; exit 2 ;;
  esac
done <"$list"
add_mutant

selected=()
for i in "${!names[@]}"; do
  if [ ${#wanted[@]} -eq 0 ]; then selected+=("$i"); continue; fi
  for w in "${wanted[@]}"; do [ "$w" = "${names[$i]}" ] && selected+=("$i"); done
done
for w in "${wanted[@]}"; do
  found=0
  for i in "${!names[@]}"; do [ "$w" = "${names[$i]}" ] && found=1; done
  [ $found = 1 ] || { echo "no mutant named $w in $list" >&2; exit 2; }
done

count_of() {  # <text> <content>: how many times text occurs in content
  local rest=${2//"$1"/}
  echo $(((${#2} - ${#rest}) / ${#1}))
}

if [ $check_only = 1 ]; then
  bad=0
  for i in "${selected[@]}"; do
    f=${files[$i]}
    if [ ! -f "$src/$f" ]; then
      echo "STALE ${names[$i]}: no file $f"; bad=1; continue
    fi
    content=$(cat "$src/$f"; printf .)
    times=$(count_of "${originals[$i]}" "${content%.}")
    [ "$times" = 1 ] || { echo "STALE ${names[$i]}: the original text occurs $times times in $f"; bad=1; }
  done
  [ $bad = 1 ] || echo "all ${#selected[@]} mutants apply"
  exit $bad
fi

# --- the scratch copy, synchronised with the working tree ------------------
# The manifest holds the content hash of every file of the copy as of the
# last synchronisation; only files whose hash changed are copied (with the
# time of the copy, so that the build sees them as new), so the build
# directory left by an earlier run is reused. A file left mutated by an
# interrupted run is named in the "applied" mark and copied again.
tree="$scratch/tree" build="$scratch/build" logs="$scratch/logs"
manifest="$scratch/manifest" applied="$scratch/applied"
mkdir -p "$tree" "$logs"
exec 9>"$scratch/lock"
flock -n 9 || { echo "another run is using $scratch" >&2; exit 2; }
rm -f "$logs"/*.log
touch "$manifest"
if [ -f "$applied" ]; then
  awk -v f="$(cat "$applied")" '{ p = $0; sub(/^[^ ]* /, "", p); if (p != f) print }' "$manifest" >"$manifest.new"
  mv "$manifest.new" "$manifest"
  rm -f "$applied"
fi
(cd "$src" && git ls-files --cached --others --exclude-standard | while IFS= read -r f; do
   [ -f "$f" ] && printf '%s\n' "$f"
 done) >"$scratch/paths"
(cd "$src" && git hash-object --stdin-paths <"$scratch/paths") | paste -d ' ' - "$scratch/paths" | sort >"$manifest.new"
sort "$manifest" >"$manifest.old"
comm -13 "$manifest.old" "$manifest.new" | cut -d ' ' -f 2- >"$scratch/changed"
comm -23 "$manifest.old" "$manifest.new" | cut -d ' ' -f 2- | sort >"$scratch/gone"
sort "$scratch/changed" | comm -23 "$scratch/gone" - | while IFS= read -r f; do rm -f "$tree/$f"; done
if [ -s "$scratch/changed" ]; then
  (cd "$src" && tar -cf - -T "$scratch/changed") | (cd "$tree" && tar -xmf -)
fi
echo "$(wc -l <"$scratch/changed") files copied to $tree"
mv "$manifest.new" "$manifest"
rm -f "$manifest.old"

echo "configuring and building $build"
if ! cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORV_BENCH=OFF >"$logs/build.log" 2>&1 ||
   ! cmake --build "$build" -j "$jobs" >>"$logs/build.log" 2>&1; then
  echo "the unchanged tree does not build; see $logs/build.log" >&2
  exit 2
fi

# One run of the tests, stopping at the first failure; tests that failed in
# the previous run go first (the test driver's own order).
run_tests() {  # <log> [time limit]
  rm -f "$build/Testing/Temporary/LastTestsFailed.log"
  if [ -n "${2:-}" ]; then
    (cd "$build" && timeout -k 10 "$2" ctest -j "$jobs" --stop-on-failure --output-on-failure) >"$1" 2>&1
  else
    (cd "$build" && ctest -j "$jobs" --stop-on-failure --output-on-failure) >"$1" 2>&1
  fi
}

echo "testing the unchanged tree"
start=$SECONDS
if ! run_tests "$logs/unchanged.log"; then
  echo "the unchanged tree fails its tests; see $logs/unchanged.log" >&2
  exit 2
fi
base=$((SECONDS - start))
if [ -z "$limit" ]; then
  limit=$((3 * base))
  [ $limit -ge 120 ] || limit=120
fi
echo "the tests take ${base}s; limit per mutant ${limit}s"

# --- the mutants -------------------------------------------------------------
# An interrupted run puts the file it was mutating back first.
trap '[ -f "$applied" ] && printf "%s" "$content" >"$target" && rm -f "$applied"; exit 130' INT TERM

killed=0 survived=0 unexplained=0 stale=0 total=${#selected[@]} k=0
for i in "${selected[@]}"; do
  k=$((k + 1))
  n=${names[$i]} f=${files[$i]} o=${originals[$i]} r=${replacements[$i]}
  label=$(printf '[%2d/%d] %-34s %s' "$k" "$total" "$n" "$f")
  target="$tree/$f"
  if [ ! -f "$target" ]; then
    echo "$label  STALE: no such file"
    stale=$((stale + 1)); continue
  fi
  content=$(cat "$target"; printf .)
  content=${content%.}
  times=$(count_of "$o" "$content")
  if [ "$times" != 1 ]; then
    echo "$label  STALE: the original text occurs $times times"
    stale=$((stale + 1)); continue
  fi
  printf '%s\n' "$f" >"$applied"
  printf '%s' "${content/"$o"/"$r"}" >"$target"
  log="$logs/$n.log"
  start=$SECONDS
  if ! cmake --build "$build" -j "$jobs" >"$log" 2>&1; then
    verdict="killed: does not build"
  else
    run_tests "$log.tests" "$limit"
    status=$?
    cat "$log.tests" >>"$log"; rm -f "$log.tests"
    if [ $status -eq 0 ]; then
      verdict=""
    elif [ $status -eq 124 ] || [ $status -eq 137 ]; then
      verdict="killed: time limit"
    else
      failed=$(head -n 1 "$build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null)
      verdict="killed by ${failed#*:}"
      [ -n "$failed" ] || verdict="killed: the tests did not run (status $status)"
    fi
  fi
  # Restored with a fresh time, so that the next build recompiles it.
  printf '%s' "$content" >"$target"
  rm -f "$applied"
  secs=$((SECONDS - start))
  if [ -n "$verdict" ]; then
    echo "$label  $verdict (${secs}s)"
    killed=$((killed + 1))
    [ -z "${notes[$i]}" ] || echo "        but the list notes it as equivalent: ${notes[$i]}"
  elif [ -n "${notes[$i]}" ]; then
    echo "$label  survived, noted: ${notes[$i]} (${secs}s)"
    survived=$((survived + 1))
  else
    echo "$label  SURVIVED (${secs}s)"
    survived=$((survived + 1)); unexplained=$((unexplained + 1))
  fi
done

tried=$((killed + survived))
share=0
[ $tried -eq 0 ] || share=$((100 * killed / tried))
echo "killed $killed of $tried mutants ($share%); survived $survived ($unexplained without a note); stale $stale"
echo "logs: $logs"
[ $unexplained -eq 0 ] && [ $stale -eq 0 ]
