#!/usr/bin/env bash
# Transposes the first six years of the Longley data (data.csv): each variable becomes
# one line, each year one column. Writes data-flipped.csv next to the input.
set -euo pipefail
"$BIN/sorvflip" data.csv </dev/null
echo "--- data-flipped.csv:"
cat data-flipped.csv
