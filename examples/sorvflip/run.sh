#!/usr/bin/env bash
# Transposes the first six years of the Longley data (data.csv): each variable becomes
# one line, each year one column. Writes data-flipped.csv next to the input.
set -u
. "$(dirname "$0")/../prepare.sh" sorvflip
echo "--- console"
"$BIN/sorvflip" data.csv </dev/null
status=$?
echo "--- exit status $status"
echo "--- data-flipped.csv"
cat data-flipped.csv
exit $status
