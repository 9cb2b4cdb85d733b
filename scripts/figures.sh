#!/usr/bin/env bash
# Remakes the figures of the docs pages from real runs of the programs on the
# bundled public data, with gnuplot (Debian package gnuplot-nox):
#   docs/sorvhpfilt-gdp.svg     US real GDP 1959-2009 and its trend (lambda
#                               1600), and the series' deviation from it;
#   docs/sorvspec-sunspots.svg  the scan of the yearly sunspot numbers: the
#                               fit at each cycle length, the refined peaks.
# Builds the programs first when build/bin does not hold them yet.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if ! command -v gnuplot >/dev/null; then
  echo "figures: gnuplot not found; install it with:  apt-get install gnuplot-nox" >&2
  exit 1
fi
[ -x build/bin/sorvhpfilt ] && [ -x build/bin/sorvspec ] || bash scripts/build-programs.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
svg="set encoding utf8; set terminal svg size 800,500 font 'sans,13' background rgb 'white'"

# ---- The trend: quarter i of the series is the year 1959 + (i - 1)/4.
mkdir "$work/hp"
cp examples/sorvhpfilt/sorvextin.csv "$work/hp/"
(cd "$work/hp" && "$root/build/bin/sorvhpfilt" </dev/null)
tail -n +2 "$work/hp/sorvextin.csv" | tr -d ',\r' >"$work/hp/series"
tr -d ',\r ' <"$work/hp/sorvextout.csv" >"$work/hp/trend"
paste "$work/hp/series" "$work/hp/trend" |
  awk 'NF == 2 { printf "%.2f %s %s\n", 1959 + (NR - 1) / 4, $1, $2 }' >"$work/hp/plot"
gnuplot <<EOF
$svg
set output 'docs/sorvhpfilt-gdp.svg'
set multiplot layout 2,1 title 'US real GDP, quarterly 1959-2009, and its Hodrick-Prescott trend (λ = 1600)'
set key top left
set grid
set xrange [1959:2010]
set ylabel 'billions of 2005 dollars'
set lmargin 12
set size 1,0.62
set origin 0,0.33
plot '$work/hp/plot' using 1:3 with lines lw 3 lc rgb '#9cc3ea' title 'trend (sorvextout.csv)', \
     '' using 1:2 with lines lw 1.2 lc rgb '#303030' title 'real GDP (sorvextin.csv)'
set size 1,0.33
set origin 0,0
unset title
set key off
set ylabel 'GDP - trend, %'
set ytics 2
plot '$work/hp/plot' using 1:(100 * (\$2 - \$3) / \$3) with lines lw 1.5 lc rgb '#b2452b' title 'deviation', 0 lc rgb 'black' lw 0.5 title 'zero'
unset multiplot
EOF

# ---- The scan: specout.csv has one statement of five values per cycle count
# (cycles, period, sine and cosine fits, amplitude); speclog.csv one line per
# refined peak (cycles, period, date, amplitude, probability).
mkdir "$work/scan"
cp examples/sorvspec/specin.csv "$work/scan/"
(cd "$work/scan" && "$root/build/bin/sorvspec" </dev/null)
tr ',\r' '  ' <"$work/scan/specout.csv" | tr -s ' \n' '\n\n' | sed '/^$/d' |
  paste - - - - - >"$work/scan/scan"
tr ',\r' '  ' <"$work/scan/speclog.csv" >"$work/scan/peaks"
gnuplot <<EOF
$svg
set output 'docs/sorvspec-sunspots.svg'
set title 'Yearly sunspot numbers 1700-1988: fit of a cycle of each length'
set logscale x
set xrange [4:160]
set xtics (5, 7, 10, 15, 20, 30, 50, 70, 100, 150)
set xlabel 'cycle length, years'
set ylabel 'fit, amp'
set grid
set key top right
plot '$work/scan/scan' using 2:5 with linespoints pt 7 ps 0.5 lw 1.2 lc rgb '#8c8c8c' title 'scan (specout.csv)', \
     '$work/scan/peaks' using 2:4 with points pt 9 ps 1.1 lc rgb '#1f5fa8' title 'refined peaks (speclog.csv)', \
     '' using 2:(\$5 < 0.01 ? \$4 : 1/0):(sprintf('%.2f years, p = %.1g', \$2, \$5)) \
        with labels left offset 1,0.3 font 'sans,11' title 'labelled: probability below 0.01'
EOF
echo "figures: docs/sorvhpfilt-gdp.svg docs/sorvspec-sunspots.svg"
