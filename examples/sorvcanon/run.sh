#!/usr/bin/env bash
# Canonical correlation between the age structure of 50 countries (left:
# share of the population under 15 and over 75) and their saving and income
# (right: savings ratio, disposable income per head, its growth rate), from
# the life-cycle savings data, 1960-1970 averages.
set -u
. "$(dirname "$0")/../prepare.sh" sorvcanon
echo "--- console (standard output and standard error)"
"$BIN/sorvcanon" </dev/null 2>&1
status=$?
echo "--- exit status $status"
echo "--- canonlog.txt"
cat canonlog.txt
echo "--- canonout.csv"
cat canonout.csv
exit $status
