#!/usr/bin/env bash
# "cmake --install" into a scratch prefix gives exactly the programs, their
# manual pages, the docs pages, the README (its links leading to the pages
# beside it), the licence and the changelog; the installed program runs on
# its bundled example as the built one does, and man finds its page, which
# names the docs page where this install put it.
#
#   install_test.sh BUILD_DIR SOURCE_DIR PROGRAM...
set -u
build=$1 src=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

if ! cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1; then
  cat "$work/log"; exit 1
fi

fail=0
# The expected tree: one program and one manual page per program, every file
# of docs/ and the README, nothing else.
{
  for prog in "$@"; do
    echo "bin/$prog"
    echo "share/man/man1/$prog.1.gz"
  done
  (cd "$src/docs" && find . -type f | sed 's|^\./|share/doc/sorv/|')
  for doc in README.md LICENSE copyright changelog.gz; do echo "share/doc/sorv/$doc"; done
} | sort >"$work/expected"
(cd "$prefix" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$work/installed"
if ! diff "$work/expected" "$work/installed" >"$work/diff"; then
  echo "the installed tree differs (< expected, > installed):"; cat "$work/diff"; fail=1
fi
for prog in "$@"; do
  [ -x "$prefix/bin/$prog" ] || { echo "bin/$prog is not executable"; fail=1; }
done

# The installed sorvreg on the bundled Longley example writes what the built
# one writes.
for dir in run-installed run-built; do
  mkdir "$work/$dir"
  cp "$src/examples/sorvreg/regin.csv" "$work/$dir/"
done
(cd "$work/run-installed" && "$prefix/bin/sorvreg" </dev/null >stdout 2>stderr) || { echo "installed sorvreg failed"; fail=1; }
(cd "$work/run-built" && "$build/bin/sorvreg" </dev/null >stdout 2>stderr)
diff -r "$work/run-built" "$work/run-installed" || { echo "the installed sorvreg wrote other files"; fail=1; }
[ -s "$work/run-installed/regout.csv" ] || { echo "no regout.csv"; fail=1; }

# The installed README's links lead to installed files (the docs pages
# beside it, the licence), and its text is the README's; LICENSE is the one
# of the sources.
doc=$prefix/share/doc/sorv
links=$(grep -o '](\([^)#]*\)' "$doc/README.md" | sed 's/^](//' | grep -v '^[a-z]*://' || true)
[ -n "$links" ] || { echo "README.md has no links"; fail=1; }
for link in $links; do
  [ -f "$doc/$link" ] || { echo "the installed README.md links to $link, which is not installed beside it"; fail=1; }
done
sed 's|](docs/|](|g' "$src/README.md" | cmp -s - "$doc/README.md" || { echo "the installed README.md is not the README"; fail=1; }
cmp -s "$src/LICENSE" "$doc/LICENSE" || { echo "the installed LICENSE differs"; fail=1; }

# Each manual page names its docs page where this install put it.
for prog in "$@"; do
  gzip -dc "$prefix/share/man/man1/$prog.1.gz" | grep -qF "$prefix/share/doc/sorv/$prog.md" ||
    { echo "$prog.1 does not name $prefix/share/doc/sorv/$prog.md"; fail=1; }
done

# man finds the page through the prefix's share/man.
if command -v man >/dev/null; then
  found=$(MANPATH="$prefix/share/man" man -w sorvreg 2>&1)
  [ "$found" = "$prefix/share/man/man1/sorvreg.1.gz" ] || { echo "man -w sorvreg gave: $found"; fail=1; }
else
  echo "(man is not installed: the look-up through MANPATH is not checked)"
fi
[ $fail -eq 0 ] && echo "ok: the installed tree holds $(wc -l <"$work/installed") files, as expected"
exit $fail
