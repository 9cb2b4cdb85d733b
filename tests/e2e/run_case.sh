#!/usr/bin/env bash
# Runs one end-to-end case: the real executable in a scratch directory, then
# compares every file of that directory and both console streams byte for byte.
#
# A case is a directory holding:
#   prog          the program name (a file in the bin directory)
#   args          optional, one command-line argument per line
#   stdin         optional, bytes given on standard input (absent: empty input)
#   stdin-closed  optional marker: run with standard input closed
#   in/           optional, the files the scratch directory starts with
#   out/          optional, what the scratch directory must hold afterwards,
#                 every file and no other (absent: exactly what in/ held)
#   stdout        optional, expected standard output (absent: empty)
#   stderr        optional, expected standard error (absent: empty)
#   status        optional, expected exit status, or "abort" for an abnormal
#                 termination by the abort signal (absent: 0)
set -u
bindir=$1
case_dir=$(cd "$2" && pwd)
prog=$(cat "$case_dir/prog")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/empty"
[ -d "$case_dir/in" ] && cp -a "$case_dir/in/." "$work/run/"

args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/args"
fi

stdin_src=/dev/null
[ -f "$case_dir/stdin" ] && stdin_src="$case_dir/stdin"

cd "$work/run"
if [ -f "$case_dir/stdin-closed" ]; then
  timeout 60 "$bindir/$prog" "${args[@]}" <&- >"$work/stdout" 2>"$work/stderr"
else
  timeout 60 "$bindir/$prog" "${args[@]}" <"$stdin_src" >"$work/stdout" 2>"$work/stderr"
fi
status=$?
cd "$work"

fail=0
expected_status=0
[ -f "$case_dir/status" ] && expected_status=$(tr -d ' \r\n' < "$case_dir/status")
if [ "$expected_status" = abort ]; then
  if [ "$status" -ne 134 ]; then echo "exit status $status, expected abnormal termination (134)"; fail=1; fi
elif [ "$status" -ne "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"; fail=1
fi

for stream in stdout stderr; do
  expected="$case_dir/$stream"
  [ -f "$expected" ] || expected=/dev/null
  if ! cmp -s "$expected" "$work/$stream"; then
    echo "--- $stream differs (expected, then actual):"
    od -c "$expected" | head -40
    echo "..."
    od -c "$work/$stream" | head -40
    fail=1
  fi
done

expected_dir="$case_dir/out"
[ -d "$expected_dir" ] || expected_dir="$case_dir/in"
[ -d "$expected_dir" ] || expected_dir="$work/empty"
if ! diff -r "$expected_dir" "$work/run" >"$work/dirdiff" 2>&1; then
  echo "--- files differ:"
  head -60 "$work/dirdiff"
  fail=1
fi

[ $fail -eq 0 ] && echo "ok: $(basename "$case_dir")"
exit $fail
