#!/usr/bin/env bash
# The manual page of each program, as man shows it, says what the program
# answers to --help, in the same order, and bears the title of its docs page;
# groff finds nothing to warn about in it.
#
#   manpage_test.sh BIN_DIR DOCS_DIR MAN_DIR PROGRAM...
set -u
bin=$1 docs=$2 man=$3
shift 3
if ! command -v groff >/dev/null; then
  echo "SKIPPED: groff is not installed (Debian package groff-base)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Lower case, every run of blanks one blank: the page is filled and justified
# when shown, the help is laid out by hand.
squeeze() { tr '[:upper:]' '[:lower:]' | tr -s ' \t\n' '   ' | sed 's/^ //; s/ $//'; }

fail=0
for prog in "$@"; do
  page=$man/$prog.1.gz
  if [ ! -f "$page" ]; then echo "$prog: no manual page $page"; fail=1; continue; fi
  # One very long line and no hyphenation, so that no word is broken.
  gzip -dc "$page" | groff -man -Tascii -P-cbou -rLL=5000n -rHY=0 -ww >"$work/shown" 2>"$work/warnings"
  if [ -s "$work/warnings" ]; then echo "$prog: groff warns:"; cat "$work/warnings"; fail=1; fi
  shown=$(squeeze <"$work/shown")

  # NAME: the program and the title of its docs page ("# prog — title").
  title=$(head -n 1 "$docs/$prog.md" | sed 's/^# [^ ]* — //')
  want=$(printf 'name %s - %s synopsis' "$prog" "$title" | squeeze)
  case $shown in *"$want"*) ;; *) echo "$prog: NAME is not \"$want\""; fail=1 ;; esac

  # Every line of the help, in order; the usage lines under SYNOPSIS, without
  # "Usage:", and a heading without its colon.
  "$bin/$prog" --help | sed 's/^Usage: //; s/:$//' | tr '[:upper:]' '[:lower:]' |
    tr -s ' \t' '  ' | sed 's/^ //; s/ $//' >"$work/help"
  rest=${shown#*synopsis}
  n=0
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    n=$((n + 1))
    case $rest in
      *"$line"*) rest=${rest#*"$line"} ;;
      *) echo "$prog: help line $n not found (in order) in the manual page: $line"; fail=1; break ;;
    esac
  done <"$work/help"
  [ "$n" -gt 5 ] || { echo "$prog: --help gave only $n lines"; fail=1; }
done
[ $fail -eq 0 ] && echo "ok: the manual pages of $* show their help"
exit $fail
