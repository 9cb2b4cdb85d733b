#!/usr/bin/env bash
# Measures how many digits sorvreg, sorvhpfilt and sorvfactor get right on
# reference problems and prints the tables of docs/accuracy.md (see
# scripts/accuracy.py for what is compared with what). Builds the programs
# first when build/bin does not hold them yet.
#
#   scripts/accuracy.sh [--check docs/accuracy.md] [CASE...]
set -uo pipefail
cd "$(dirname "$0")/.."
if ! command -v python3 >/dev/null; then
  echo "accuracy: python3 not found; install it with:  apt-get install python3" >&2
  exit 1
fi
for prog in sorvreg sorvhpfilt sorvfactor; do
  if [ ! -x "build/bin/$prog" ]; then
    bash scripts/build-programs.sh >&2 || exit 1
    break
  fi
done
exec python3 scripts/accuracy.py --bin build/bin "$@"
