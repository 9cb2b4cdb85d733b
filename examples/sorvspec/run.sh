#!/usr/bin/env bash
# Yearly sunspot numbers 1700-1988 (289 years): scan 2 to 60 cycles over the
# series (periods of 144.5 down to about 4.8 years), dates from 1700 a year
# apart. The strongest logged cycle is the sunspot cycle of about 11 years.
set -u
. "$(dirname "$0")/../prepare.sh" sorvspec
"$BIN/sorvspec" </dev/null
status=$?
echo "--- exit status $status"
echo "--- speclog.csv (cycle count, period in years, year of the first maximum, fit, probability)"
cat speclog.csv
echo "--- specout.csv (first 15 of 59 lines: cycle count, period, csin, ccos, amp)"
head -n 15 specout.csv
exit $status
