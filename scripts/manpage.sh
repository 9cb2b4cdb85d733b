#!/bin/sh
# Writes the manual page of one program, in roff, on standard output. The
# NAME line comes from the title of the program's docs page, everything else
# from what the program itself answers to --help and --version, so the manual
# page, the help and the docs page cannot tell different stories.
#
#   scripts/manpage.sh PROGRAM DOCS_PAGE DOCS_DIR > name.1
#
# DOCS_DIR is the folder the docs pages are installed in, named under SEE
# ALSO on a line of its own (.I "DOCS_DIR/name.md"), which an install to
# another prefix rewrites.
#
# The help text is laid out in a fixed way that this converter relies on:
#   "Usage: ..." and the indented lines right after it   -> SYNOPSIS
#   a line at the margin ending in ":"                  -> a section heading
#   "  term   text" (two blanks, a term, two or more blanks, its text),
#   continued on lines indented further                 -> a tagged paragraph
#   "  term text" continued on lines indented further   -> the same, the term
#                                                          ending where the
#                                                          continuation starts
#   other lines at the margin, or indented by two blanks
#   with no term (no run of blanks, no continuation),
#   up to a blank line                                  -> a paragraph
set -eu
prog=$1
page=$2
docs_dir=$3
name=$(basename "$prog")
help=$("$prog" --help)
version=$("$prog" --version | head -n 1)
version=${version##* }
# "# sorvreg — least-squares multiple regression" -> "least-squares ..."
summary=$(head -n 1 "$page" | sed 's/^# *[^ ]* *[^ ]* *//')
others=$(cd "$(dirname "$page")" && ls sorv*.md | sed 's/\.md$//' | grep -vx "$name" || true)

printf '%s\n' "$help" | awk -v name="$name" -v version="$version" -v summary="$summary" \
    -v others="$others" -v docs_dir="$docs_dir" -v sq="'" '
# Roff-safe text: a backslash is printed with \e, an option dash with \- (one
# or two dashes before a letter, not after a letter or digit), and a line that
# would start with a control character is protected with \&.
function esc(s,    out, hit) {
  gsub(/\\/, "\\e", s)
  out = ""
  while (match(s, /(^|[^A-Za-z0-9])--?[A-Za-z]/)) {
    hit = substr(s, RSTART, RLENGTH)
    gsub(/-/, "\\-", hit)
    out = out substr(s, 1, RSTART - 1) hit
    s = substr(s, RSTART + RLENGTH)
  }
  s = out s
  if (substr(s, 1, 1) == "." || substr(s, 1, 1) == sq) s = "\\&" s
  return s
}
# Prints the pending indented line; col, when above 0, is where the text of
# its continuation lines starts (counted from the start of the term). A line
# with a term is a list entry; one without (no run of blanks in it, and no
# continuation) is a line of an indented paragraph.
function flush(col,    term, text) {
  if (pending == "") return
  term = pending; text = ""
  if (match(pending, /  +/)) {
    term = substr(pending, 1, RSTART - 1); text = substr(pending, RSTART + RLENGTH)
  } else if (col > 0 && substr(pending, col, 1) == " ") {
    term = substr(pending, 1, col - 1); text = substr(pending, col + 1)
  } else if (col == 0) {
    if (!para && !fresh) print ".PP"
    print esc(trim(pending)); pending = ""; para = 1; fresh = 0
    return
  }
  print ".TP"; print "\\fB" esc(trim(term)) "\\fR"
  if (trim(text) != "") print esc(trim(text))
  pending = ""; para = 0; fresh = 0
}
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
BEGIN {
  printf ".TH %s 1 \"\" \"sorv %s\" \"sorv manual\"\n", toupper(name), version
  print ".SH NAME"
  print esc(name) " \\- " esc(summary)
  state = "start"
}
# The usage lines.
state == "start" && /^Usage: / {
  print ".SH SYNOPSIS"; print ".nf"; print esc(trim(substr($0, 8))); state = "usage"; next
}
state == "usage" && /^ +[^ ]/ { print esc(trim($0)); next }
state == "usage" { print ".fi"; print ".SH DESCRIPTION"; state = "body"; fresh = 1 }
# A blank line ends a paragraph or a list.
/^[ \t]*$/ { flush(0); para = 0; next }
# A heading.
/^[A-Z][^ ].*:$/ && !para {
  h = substr($0, 1, length($0) - 1)
  printf ".SH \"%s\"\n", toupper(h); fresh = 1; next
}
# An entry of a list: a term, then its text on the same line or the next.
# The term ends at two or more blanks; an entry whose term is followed by a
# single blank ("255 too few ...") is split at the column where its
# continuation lines start, so it waits for the next line.
/^  [^ ]/ {
  flush(0)
  pending = substr($0, 3); next
}
# The continuation of an entry text.
/^   / {
  if (pending != "") { match($0, /^ +/); flush(RLENGTH - 2) }
  print esc(trim($0)); next
}
{ flush(0) }
# Paragraph text.
{
  if (!para && !fresh) print ".PP"
  print esc($0); para = 1; fresh = 0
}
END {
  flush(0)
  if (state == "usage") print ".fi"
  print ".SH \"SEE ALSO\""
  n = split(others, list, "\n")
  for (i = 1; i <= n; i++) printf ".BR %s (1)%s\n", list[i], (i < n ? "," : "")
  print ".PP"
  print "The full manual, with worked examples, beside the pages of the other"
  print "programs and README.md:"
  print ".RS"
  print ".I \"" esc(docs_dir) "/" esc(name) ".md\""
  print ".RE"
}'
