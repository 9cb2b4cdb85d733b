#!/usr/bin/env bash
# Times each program against the tool a user would pick instead, on
# the same generated input, in one run: the program and its peer alternate
# (program, peer, program, peer, ...) so that both meet the same state of the
# machine, and the table gives the median wall time of each and the median of
# the pairwise ratios (peer time / program time: above 1, the program is
# faster).
#
#   bench/compare.sh [--install] [--pairs N] [--bin DIR] [program...]
#
#   --install  install the peers first from the distribution's packages
#              (python3-numpy, python3-statsmodels, datamash; as root, or
#              through sudo)
#   --pairs N  pairs of runs per program (default 5, at least 1)
#   --bin DIR  the suite's programs (default build/bin, built here if missing)
#   program    compare only these (default: all of the list below)
#
# A peer that is not installed is skipped with a line saying so. The inputs
# are made here by awk, the same file for the program and its peer. Meant for
# a person at a quiet machine: CI never runs it.
#
# Each program has two functions: input_<program> DIR writes its input file
# into DIR, and peer_<program> runs the peer in the current directory (which
# holds that file); peer_name gives the peer's name for the table,
# peer_needs the Python modules or commands it needs, and program_args the
# arguments the program is run with (sorvflip takes its file's name). To
# compare another program, add its two functions, its lines in peer_name and
# peer_needs (and program_args if it takes any), and its name to `programs`.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

programs=(sorvflip sorvreg sorvfactor sorvcanon sorvhpfilt sorvspec)
pairs=5
bin=$root/build/bin
install=0
chosen=()
while [ $# -gt 0 ]; do
  case $1 in
    --install) install=1 ;;
    --pairs) pairs=$2; shift ;;
    --bin) bin=$(cd "$2" && pwd); shift ;;
    -h | --help) sed -n '2,28p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) chosen+=("$1") ;;
  esac
  shift
done
[ "$pairs" -ge 1 ] 2>/dev/null || { echo "--pairs takes a whole number of at least 1" >&2; exit 2; }
[ ${#chosen[@]} -gt 0 ] && programs=("${chosen[@]}")

if [ "$install" = 1 ]; then
  sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y python3-numpy python3-statsmodels datamash
fi

if [ ! -x "$bin/sorvreg" ]; then
  gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  cmake -S . -B build "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSORV_BENCH=OFF >/dev/null
  cmake --build build -j 2 >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- The inputs -------------------------------------------------------------

# About 100 MB of ragged comma-separated text: rows of 20 to 80 cells, mostly
# numbers, some empty, some quoted with a comma or a doubled quote inside.
input_sorvflip() {
  awk 'BEGIN {
    srand(2023); size = 0
    while (size < 100000000) {
      cells = 20 + int(rand() * 61); line = ""
      for (j = 0; j < cells; j++) {
        r = rand()
        if (r < 0.05) cell = ""
        else if (r < 0.10) cell = sprintf("\"note %d, %d\"", int(rand() * 1000), j)
        else if (r < 0.12) cell = "\"say \"\"yes\"\"\""
        else cell = sprintf("%.4f", rand() * 10000 - 5000)
        line = line (j ? "," : "") cell
      }
      print line; size += length(line) + 1
    }
  }' > "$1/data.csv"
}

# Normal deviates from awk's generator (Box-Muller), seeded, so a run is
# repeatable with one awk; the program and its peer read the same file.
awk_normal='function normal() { return sqrt(-2 * log(1 - rand())) * cos(6.283185307179586 * rand()) }'

# 50 000 observations of 71 independent variables and the dependent one.
input_sorvreg() {
  awk "$awk_normal"' BEGIN {
    srand(2024); k = 71; n = 50000; printf "%d,%d\r\n", k, n
    for (i = 0; i < n; i++) {
      y = 10; line = ""
      for (j = 0; j < k; j++) { v = 100 * j + 1000 * normal(); y += (j % 3 - 1) * 0.25 * v; line = line sprintf("%.5f,", v) }
      printf "%s%.5f\r\n", line, y + 500 * normal()
    }
  }' > "$1/regin.csv"
}

# 50 000 observations of 71 variables sharing one factor.
input_sorvfactor() {
  awk "$awk_normal"' BEGIN {
    srand(2025); m = 71; n = 50000; printf "%d,%d\r\n", m, n
    for (i = 0; i < n; i++) {
      f = normal(); line = ""
      for (j = 0; j < m; j++) line = line sprintf(j < m - 1 ? "%.5f," : "%.5f", 10 * j + (j % 5) * f + normal())
      printf "%s\r\n", line
    }
  }' > "$1/factorin.csv"
}

# 50 000 observations of 89 left-hand and 11 right-hand variables sharing
# three factors.
input_sorvcanon() {
  awk "$awk_normal"' BEGIN {
    srand(2026); p = 89; q = 11; t = p + q; n = 50000; printf "%d,%d,%d\r\n", p, q, n
    for (j = 0; j < t; j++) for (l = 0; l < 3; l++) w[j, l] = normal()
    for (i = 0; i < n; i++) {
      f0 = normal(); f1 = normal(); f2 = normal(); line = ""
      for (j = 0; j < t; j++) {
        v = 100 + 10 * (w[j, 0] * f0 + w[j, 1] * f1 + w[j, 2] * f2 + normal())
        line = line sprintf(j < t - 1 ? "%.6f," : "%.6f", v)
      }
      printf "%s\r\n", line
    }
  }' > "$1/canonin.csv"
}

# A million observations of a rising series with cycles, lambda 1600.
input_sorvhpfilt() {
  awk 'BEGIN {
    n = 1000000; printf "1,%d,1600\r\n", n
    for (i = 0; i < n; i++) printf "%.9G,\r\n", 2700 + 15 * i + 80 * sin(i / 9) + (i * 7919 % 101) * 0.25
  }' > "$1/sorvextin.csv"
}

# 10 000 noisy observations of two cycles; 1 000 coarse steps of one cycle.
input_sorvspec() {
  awk 'BEGIN {
    srand(2027); n = 10000; printf "%d,1,1,1000,1900,0.1\r\n", n
    for (i = 1; i <= n; i++)
      printf "%.9g\r\n", 60 + 45 * sin(6.283185307179586 * i / 110.3) + 12 * sin(6.283185307179586 * i / 27.7 + 1) + 20 * (rand() - 0.5)
  }' > "$1/specin.csv"
}

# --- The peers ----------------------------------------------------------------

# What each peer needs: Python modules, or commands (marked "command:").
peer_needs() {
  case $1 in
    sorvflip) echo command:datamash ;;
    sorvhpfilt) echo numpy statsmodels ;;
    *) echo numpy ;;
  esac
}

# The Python that runs the peers: $PYTHON if set, else the first of python3
# on the path and the distribution's own that has numpy (a python3 of one's
# own on the path may lack the distribution's modules).
python=${PYTHON:-}
if [ -z "$python" ]; then
  for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c "import numpy" >/dev/null 2>&1; then
      python=$candidate
      break
    fi
  done
fi
python=${python:-python3}

peer_installed() {
  local need
  for need in $(peer_needs "$1"); do
    case $need in
      command:*) command -v "${need#command:}" >/dev/null 2>&1 || return 1 ;;
      *) "$python" -c "import $need" >/dev/null 2>&1 || return 1 ;;
    esac
  done
}

program_args() {
  case $1 in
    sorvflip) echo data.csv ;;
  esac
}

peer_name() {
  case $1 in
    sorvflip) echo "datamash transpose" ;;
    sorvreg) echo "numpy loadtxt + lstsq" ;;
    sorvfactor) echo "numpy loadtxt + corrcoef + eigh" ;;
    sorvcanon) echo "numpy loadtxt + corrcoef + solve + eigh" ;;
    sorvhpfilt) echo "statsmodels hpfilter" ;;
    sorvspec) echo "numpy scan of the same cycle counts" ;;
  esac
}

# The peers write their results to a file, as the programs do.
peer_sorvflip() {
  datamash -t, --no-strict --filler '' transpose < data.csv > peerout.csv
}

peer_sorvreg() {
  "$python" - <<'EOF'
import numpy as np
data = np.loadtxt("regin.csv", delimiter=",", skiprows=1)
x = np.column_stack([np.ones(len(data)), data[:, :-1]])
y = data[:, -1]
coef, residual, rank, sv = np.linalg.lstsq(x, y, rcond=None)
dof = len(y) - x.shape[1]
mse = float(residual[0]) / dof
se = np.sqrt(np.diag(np.linalg.inv(x.T @ x)) * mse)
r2 = 1 - float(residual[0]) / float(((y - y.mean()) ** 2).sum())
np.savetxt("peerout.csv", np.column_stack([coef, se]), delimiter=",", header="r2 %.9g" % r2)
EOF
}

peer_sorvfactor() {
  "$python" - <<'EOF'
import numpy as np
data = np.loadtxt("factorin.csv", delimiter=",", skiprows=1)
mean, sd = data.mean(axis=0), data.std(axis=0, ddof=1)
r = np.corrcoef(data, rowvar=False)
values, vectors = np.linalg.eigh(r)
order = np.argsort(values)[::-1]
values, vectors = values[order], vectors[:, order]
w = vectors / (np.sqrt(values)[None, :] * sd[:, None])
c = -(w * mean[:, None]).sum(axis=0)
np.savetxt("peerout.csv", np.vstack([c, w]), delimiter=",")
EOF
}

peer_sorvcanon() {
  "$python" - <<'EOF'
import numpy as np
with open("canonin.csv") as f:
    p, q, n = (int(v) for v in f.readline().split(","))
data = np.loadtxt("canonin.csv", delimiter=",", skiprows=1)
mean, sd = data.mean(axis=0), data.std(axis=0, ddof=1)
r = np.corrcoef(data, rowvar=False)
r11, r12, r22 = r[:p, :p], r[:p, p:], r[p:, p:]
# The right-hand weights: eigenvectors of R22^-1 R21 R11^-1 R12, through the
# symmetric form with the Cholesky factor of R22.
l22 = np.linalg.cholesky(r22)
m = np.linalg.solve(l22, r12.T) @ np.linalg.solve(r11, r12)
m = np.linalg.solve(l22, m.T).T
roots, u = np.linalg.eigh((m + m.T) / 2)
order = np.argsort(roots)[::-1]
roots, u = roots[order], u[:, order]
rho = np.sqrt(np.clip(roots, 0, None))
b = np.linalg.solve(l22.T, u)
a = np.linalg.solve(r11, r12 @ b) / np.where(rho > 0, rho, 1)
wl, wr = a / sd[:p, None], b / sd[p:, None]
np.savetxt("peerout.csv", np.vstack([rho, -(wl * mean[:p, None]).sum(0), wl, -(wr * mean[p:, None]).sum(0), wr]),
           delimiter=",")
EOF
}

peer_sorvhpfilt() {
  "$python" - <<'EOF'
import numpy as np
from statsmodels.tsa.filters.hp_filter import hpfilter
with open("sorvextin.csv") as f:
    lamb = float(f.readline().split(",")[2])
x = np.loadtxt("sorvextin.csv", delimiter=",", skiprows=1, usecols=0)
cycle, trend = hpfilter(x, lamb=lamb)
np.savetxt("peerout.csv", trend)
EOF
}

# The coarse scan of cycle counts, then around each local maximum the counts
# in steps of 0.01 from two below to it, each fit the correlations of the
# series with a sine and a cosine of that frequency.
peer_sorvspec() {
  "$python" - <<'EOF'
import numpy as np
with open("specin.csv") as f:
    n, scale, first, last = (int(v) for v in f.readline().split(",")[:4])
x = np.loadtxt("specin.csv", skiprows=1)
t = np.arange(n)
xc = x - x.mean()

def amplitudes(counts):
    out = np.empty(len(counts))
    for k in range(0, len(counts), 200):
        w = np.outer(2 * np.pi * np.asarray(counts[k:k + 200]) / n, t)
        s, c = np.sin(w), np.cos(w)
        s -= s.mean(axis=1, keepdims=True)
        c -= c.mean(axis=1, keepdims=True)
        cs = (s @ xc) / np.sqrt((s * s).sum(1) * (xc @ xc))
        cc = (c @ xc) / np.sqrt((c * c).sum(1) * (xc @ xc))
        out[k:k + 200] = np.sqrt(cs * cs + cc * cc)
    return out

counts = np.arange(first, last + 1) / scale
amp = amplitudes(counts)
peaks = [i for i in range(1, len(amp) - 1) if amp[i] >= amp[i - 1] and amp[i] > amp[i + 1]]
best = []
for i in peaks:
    grid = np.arange(100 * (first + i - 1) // scale, 100 * (first + i + 1) // scale + 1) / 100
    fine = amplitudes(grid)
    best.append((grid[np.argmax(fine)], fine.max()))
np.savetxt("peerout.csv", np.array(best).reshape(-1, 2), delimiter=",")
EOF
}

# --- The runs -------------------------------------------------------------------

# Wall time of one command, in seconds, to stdout; its output is dropped.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" </dev/null >/dev/null 2>&1 || return 1
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }'
}

# Each timed run writes its outputs afresh, as a first run does: the files
# that the input generation did not make are removed before it, and the time
# the system takes to drop their pages is not counted as the run's.
fresh_outputs() {
  local f keep k
  for f in *; do
    keep=0
    for k in "${input_files[@]}"; do [ "$f" = "$k" ] && keep=1; done
    [ "$keep" = 1 ] || rm -rf -- "$f"
  done
  sync
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cores=$(nproc 2>/dev/null || echo "?")
memory=$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo 2>/dev/null || echo "?")
cpu=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || echo "?")
echo "$(date -u "+%Y-%m-%d %H:%M UTC"), $cores cores, $memory, $cpu; pairs of runs per program: $pairs, alternating"
rows=()
for prog in "${programs[@]}"; do
  if ! declare -F "input_$prog" >/dev/null; then
    echo "$prog: no comparison defined" >&2
    continue
  fi
  if ! peer_installed "$prog"; then
    echo "$prog: skipped, its peer ($(peer_name "$prog"): $(peer_needs "$prog")) is not installed; bench/compare.sh --install brings it"
    continue
  fi
  dir=$work/$prog
  mkdir -p "$dir"
  "input_$prog" "$dir"
  size=$(du -k "$dir" | awk '{ printf "%.1f MB", $1 / 1024 }')
  cd "$dir"
  input_files=(*)
  # One run of each first, outside the timing: the input in the page cache,
  # and a peer that fails stops here.
  read -r -a args <<< "$(program_args "$prog")"
  seconds "$bin/$prog" "${args[@]+"${args[@]}"}" >/dev/null || { echo "$prog failed" >&2; exit 1; }
  seconds "peer_$prog" >/dev/null || { echo "the peer of $prog failed" >&2; exit 1; }
  ours=()
  theirs=()
  ratios=()
  for ((i = 0; i < pairs; i++)); do
    fresh_outputs
    a=$(seconds "$bin/$prog" "${args[@]+"${args[@]}"}") || { echo "$prog failed" >&2; exit 1; }
    fresh_outputs
    b=$(seconds "peer_$prog") || { echo "the peer of $prog failed" >&2; exit 1; }
    ours+=("$a")
    theirs+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f\n", b / a }')")
  done
  cd "$root"
  rows+=("$(printf '%-11s %-9s %9.3f %9.3f %8.1fx  %s' "$prog" "$size" \
    "$(printf '%s\n' "${ours[@]}" | median)" "$(printf '%s\n' "${theirs[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "$(peer_name "$prog")")")
done
printf '%-11s %-9s %9s %9s %9s  %s\n' program input "sorv (s)" "peer (s)" peer/sorv peer
for row in "${rows[@]+"${rows[@]}"}"; do echo "$row"; done
