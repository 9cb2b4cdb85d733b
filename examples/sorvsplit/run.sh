#!/usr/bin/env bash
# Splits two templates built from public data sets into series directories:
#   annual.csv     yearly sunspot numbers 1700-1988, the Nile's flow 1871-1970
#                  and three Longley series 1947-1962, on one yearly range;
#   quarterly.csv  US real GDP 1959Q1-2009Q3 with its growth rates, as a
#                  monthly step of three months.
# Each run prints its log lines; then the directory it made is listed and
# every file in it shown.
set -u
. "$(dirname "$0")/../prepare.sh" sorvsplit
status=0
for template in annual quarterly; do
  echo "### sorvsplit $template.csv"
  "$BIN/sorvsplit" "$template.csv" </dev/null
  s=$?
  echo "### exit status $s"
  [ $s -ne 0 ] && status=$s
  echo "### ls $template"
  ls "$template"
  for file in "$template"/*; do
    echo "### $file"
    cat "$file"
  done
done
exit $status
