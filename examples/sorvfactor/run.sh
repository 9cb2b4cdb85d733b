#!/usr/bin/env bash
# Principal components of the 1973 US arrest rates per 100 000 residents for
# murder, assault and rape, and the urban population share, in the 50 states
# (columns Murder, Assault, UrbanPop, Rape; one state per line).
set -u
. "$(dirname "$0")/../prepare.sh" sorvfactor
echo "--- console (standard error)"
"$BIN/sorvfactor" </dev/null 2>&1
status=$?
echo "--- exit status $status"
echo "--- factorlog.csv"
cat factorlog.csv
echo "--- factorout.csv (intercept and coefficients of each component)"
cat factorout.csv
exit $status
