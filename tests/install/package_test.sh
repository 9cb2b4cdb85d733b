#!/usr/bin/env bash
# "cpack -G DEB" makes sorv_<version>_<arch>.deb with the programs, manual
# pages and docs, the copyright file and changelog Debian asks for, a
# description, a maintainer and dependencies on the C++ runtime only;
# unpacked with dpkg -x into a scratch root, its sorvhpfilt answers --version
# and filters the bundled example as the built one does.
#
#   package_test.sh BUILD_DIR SOURCE_DIR PROGRAM...
set -u
build=$1 src=$2
shift 2
for tool in cpack dpkg-deb dpkg; do
  if ! command -v $tool >/dev/null; then
    echo "SKIPPED: $tool is not installed (the Debian package cannot be made or unpacked)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/log" 2>&1; then
  cat "$work/log"; exit 1
fi
version=$("$build/bin/sorvhpfilt" --version | head -n 1)
version=${version##* }
deb=$work/out/sorv_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
  echo "no $deb; cpack made:"; ls "$work/out"; exit 1
fi

fail=0
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = sorv ] || { echo "Package: $(field Package)"; fail=1; }
[ "$(field Version)" = "$version" ] || { echo "Version: $(field Version)"; fail=1; }
[ -n "$(field Maintainer)" ] || { echo "no Maintainer"; fail=1; }
field Description | grep -q sorvhpfilt || { echo "the Description does not name the programs"; fail=1; }
# Dependencies: the C and C++ runtime, nothing else (no test or benchmark
# library). A sanitizer build also needs the sanitizers' runtime.
depends=$(field Depends)
echo "Depends: $depends"
for need in libc6 libstdc++6; do
  case ", $depends" in *", $need "*|*", $need,"*|*", $need") ;; *) echo "Depends lacks $need"; fail=1 ;; esac
done
extra=$(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' |
        grep -vxE 'libc6|libgcc-s1|libstdc\+\+6|libasan[0-9]+|libubsan[0-9]+' || true)
[ -z "$extra" ] || { echo "unexpected dependencies: $extra"; fail=1; }

# The contents: under /usr, one program and one manual page per program and
# the docs; nothing from the tests.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
for prog in "$@"; do
  for path in /usr/bin/$prog /usr/share/man/man1/$prog.1.gz /usr/share/doc/sorv/$prog.md; do
    grep -qx "$path" "$work/contents" || { echo "the package lacks $path"; fail=1; }
  done
done
for path in /usr/share/doc/sorv/copyright /usr/share/doc/sorv/changelog.gz; do
  grep -qx "$path" "$work/contents" || { echo "the package lacks $path"; fail=1; }
done
if grep -E 'test|bench|fuzz|fault' "$work/contents"; then echo "the package holds the files above"; fail=1; fi

# Unpacked into a scratch root, a program runs from there.
dpkg -x "$deb" "$work/root"
# The copyright file: machine-readable, the MIT (Expat) terms of LICENSE, the
# holder and year of the licence. The changelog's latest entry is this version.
copyright=$work/root/usr/share/doc/sorv/copyright
head -n 1 "$copyright" | grep -q '^Format: .*copyright-format/1.0/$' || { echo "copyright: no Format line"; fail=1; }
grep -qx 'Copyright: 2026 the sorv developers' "$copyright" || { echo "copyright: not the holder of LICENSE"; fail=1; }
grep -qx 'License: Expat' "$copyright" || { echo "copyright: not the MIT (Expat) licence"; fail=1; }
sed -n '/^Permission is hereby/,$p' "$src/LICENSE" | sed 's/^$/./; s/^/ /' |
  cmp -s - <(sed -n '/^ Permission is hereby/,$p' "$copyright") || { echo "copyright: the terms are not those of LICENSE"; fail=1; }
entry=$(gzip -dc "$work/root/usr/share/doc/sorv/changelog.gz" | head -n 1)
[ "$entry" = "sorv ($version) unstable; urgency=medium" ] || { echo "changelog begins: $entry"; fail=1; }

# Each manual page names its docs page under /usr.
for prog in "$@"; do
  gzip -dc "$work/root/usr/share/man/man1/$prog.1.gz" | grep -qF "/usr/share/doc/sorv/$prog.md" ||
    { echo "$prog.1 does not name /usr/share/doc/sorv/$prog.md"; fail=1; }
done
got=$("$work/root/usr/bin/sorvhpfilt" --version | head -n 1)
[ "$got" = "sorvhpfilt $version" ] || { echo "--version gave: $got"; fail=1; }
for dir in unpacked built; do
  mkdir "$work/$dir"
  cp "$src/examples/sorvhpfilt/sorvextin.csv" "$work/$dir/"
done
(cd "$work/unpacked" && "$work/root/usr/bin/sorvhpfilt" </dev/null) || { echo "the unpacked sorvhpfilt failed"; fail=1; }
(cd "$work/built" && "$build/bin/sorvhpfilt" </dev/null)
cmp "$work/built/sorvextout.csv" "$work/unpacked/sorvextout.csv" || { echo "the unpacked sorvhpfilt wrote another trend"; fail=1; }
[ $fail -eq 0 ] && echo "ok: $(basename "$deb") unpacks and runs"
exit $fail
