# Sourced by examples/<program>/run.sh with the program's name: sets BIN to
# the folder of the programs (by default the repository's build/bin, where the
# programs are built first when missing) and moves into a scratch copy of the
# example's folder, so that the bundled files never change. The copy is a
# temporary folder removed at the end, or EXAMPLE_DIR when that is set (then
# it is kept, with the results).
example_src=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
example_root=$(cd "$example_src/../.." && pwd)
BIN=${BIN:-$example_root/build/bin}
if [ ! -x "$BIN/$1" ]; then
  if [ "$BIN" = "$example_root/build/bin" ]; then
    echo "--- $1 is not built yet: building the programs (scripts/build-programs.sh)"
    bash "$example_root/scripts/build-programs.sh" || exit 1
  else
    echo "$BIN/$1 not found: set BIN to the folder that holds the programs, or leave it unset for build/bin" >&2
    exit 1
  fi
fi
if [ -n "${EXAMPLE_DIR:-}" ]; then
  mkdir -p "$EXAMPLE_DIR"
  example_work=$EXAMPLE_DIR
else
  example_work=$(mktemp -d)
  trap 'rm -rf "$example_work"' EXIT
fi
cp -a "$example_src/." "$example_work/"
cd "$example_work" || exit 1
