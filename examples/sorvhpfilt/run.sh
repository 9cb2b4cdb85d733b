#!/usr/bin/env bash
# The Hodrick-Prescott trend (lambda 1600) of US real GDP, quarterly
# 1959-2009: sorvextin.csv holds the counts line "1,<n>,1600" and the series,
# one value a line. Runs in a scratch copy and shows the input head and the
# trend written to sorvextout.csv.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/sorvextin.csv" "$work/"
cd "$work"
status=0
"$BIN/sorvhpfilt" </dev/null || status=$?
echo "exit status: $status"
echo "--- sorvextin.csv (first lines)"
head -5 sorvextin.csv
echo "--- sorvextout.csv ($(wc -l < sorvextout.csv) lines)"
cat sorvextout.csv
