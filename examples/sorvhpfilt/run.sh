#!/usr/bin/env bash
# The Hodrick-Prescott trend (lambda 1600) of US real GDP, quarterly
# 1959-2009: sorvextin.csv holds the counts line "1,<n>,1600" and the series,
# one value a line. Shows the input head and the trend written to
# sorvextout.csv.
set -u
. "$(dirname "$0")/../prepare.sh" sorvhpfilt
"$BIN/sorvhpfilt" </dev/null
status=$?
echo "--- exit status $status"
echo "--- sorvextin.csv (first lines)"
head -5 sorvextin.csv
echo "--- sorvextout.csv ($(wc -l < sorvextout.csv) lines)"
cat sorvextout.csv
exit $status
