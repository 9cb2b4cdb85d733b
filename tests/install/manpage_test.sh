#!/usr/bin/env bash
# The manual page of each program, as man shows it, says what the program
# answers to --help, in the same order, and bears the title of its docs page;
# groff finds nothing to warn about in it; and exactly the help's headings and
# the terms of its lists are set in bold, in order, so that no line of text is
# shown as a heading or as the tag of a list entry.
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

# The bold runs of a page rendered with overstriking (bold: c BS c; underline:
# _ BS c), one a line: bold characters joined by single blanks.
bold_runs() {
  awk '{
    run = ""; gap = ""
    n = length($0)
    for (i = 1; i <= n; i++) {
      c = substr($0, i, 1); bold = 0
      if (i + 2 <= n && substr($0, i + 1, 1) == "\b") {
        d = substr($0, i + 2, 1)
        bold = (c == d); c = d; i += 2
      }
      if (bold) { run = run gap c; gap = ""; continue }
      if (c == " " && run != "" && gap == "") { gap = " "; continue }
      if (run != "") print run
      run = ""; gap = ""
    }
    if (run != "") print run
  }'
}

# What the help's layout sets in bold: the section headings of every page,
# each heading of the help (a line at the margin ending in ":" after a blank
# line) in capitals, the term of each list entry (a line indented by two
# blanks whose term ends at a run of two or more blanks, or at the column
# where the further indented lines that continue it start), and the other
# programs named under SEE ALSO.
expected_bold() {
  awk -v others="$2" '
    { line[NR] = $0 }
    END {
      print "NAME"; print "SYNOPSIS"; print "DESCRIPTION"
      i = 2
      while (i <= NR && line[i] ~ /^ +[^ ]/) i++  # the usage lines
      for (; i <= NR; i++) {
        s = line[i]
        if (s ~ /^[A-Z].*:$/ && (i == 1 || line[i - 1] ~ /^[ \t]*$/)) { print toupper(substr(s, 1, length(s) - 1)); continue }
        if (s !~ /^  [^ ]/) continue
        rest = substr(s, 3)
        if (match(rest, /  +/)) { print substr(rest, 1, RSTART - 1); continue }
        if (i < NR && match(line[i + 1], /^   +/)) {
          col = RLENGTH - 2
          term = substr(rest, col, 1) == " " ? substr(rest, 1, col - 1) : rest
          sub(/ +$/, "", term); print term
        }
      }
      print "SEE ALSO"
      n = split(others, o, " ")
      for (k = 1; k <= n; k++) print o[k]
    }' "$1"
}

fail=0
for prog in "$@"; do
  page=$man/$prog.1.gz
  if [ ! -f "$page" ]; then echo "$prog: no manual page $page"; fail=1; continue; fi
  # One very long line and no hyphenation, so that no word is broken.
  gzip -dc "$page" | groff -man -Tascii -P-c -rLL=5000n -rHY=0 -ww >"$work/marked" 2>"$work/warnings"
  if [ -s "$work/warnings" ]; then echo "$prog: groff warns:"; cat "$work/warnings"; fail=1; fi
  sed 's/.\x08//g' "$work/marked" >"$work/shown"
  shown=$(squeeze <"$work/shown")

  # NAME: the program and the title of its docs page ("# prog — title").
  title=$(head -n 1 "$docs/$prog.md" | sed 's/^# [^ ]* — //')
  want=$(printf 'name %s - %s synopsis' "$prog" "$title" | squeeze)
  case $shown in *"$want"*) ;; *) echo "$prog: NAME is not \"$want\""; fail=1 ;; esac

  # Every line of the help, in order; the usage lines under SYNOPSIS, without
  # "Usage:", and a heading without its colon.
  "$bin/$prog" --help >"$work/help.txt"
  sed 's/^Usage: //; s/:$//' "$work/help.txt" | tr '[:upper:]' '[:lower:]' |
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

  # Bold: the headings and the terms, nothing else.
  others=$(cd "$docs" && ls sorv*.md | sed 's/\.md$//' | grep -vx "$prog" | tr '\n' ' ')
  expected_bold "$work/help.txt" "$others" >"$work/bold.expected"
  bold_runs <"$work/marked" >"$work/bold.shown"
  if ! diff "$work/bold.expected" "$work/bold.shown" >"$work/bold.diff"; then
    echo "$prog: the bold text of the manual page (headings, list terms) is not the help's (< help, > page):"
    cat "$work/bold.diff"; fail=1
  fi
done
[ $fail -eq 0 ] && echo "ok: the manual pages of $* show their help, with its headings and terms"
exit $fail
