#!/usr/bin/env bash
# Least-squares regression of Employed on the six other series of the Longley
# (1967) US macroeconomic data, 1947-1962: GNP deflator, GNP, Unemployed,
# Armed Forces, Population and Year (regin.csv: the counts 6 and 16, then one
# line per year with the six independent values followed by Employed).
# Console: the table size and the results on standard output, the means,
# standard deviations, correlations and coefficient lines on standard error.
set -u
. "$(dirname "$0")/../prepare.sh" sorvreg
echo "--- console (standard output and standard error)"
"$BIN/sorvreg" </dev/null 2>&1
status=$?
echo "--- exit status $status"
echo "--- reglog.csv"
cat reglog.csv
echo "--- regout.csv (intercept, then the six coefficients)"
cat regout.csv
exit $status
