// What sorvspec answers to --help (see usage.h).
#pragma once

#include "usage.h"

// The text that answer_usage prints for sorvspec --help: the usage line, what the scan does, and
// the three files with their line layouts. The shared options and exit-status text follow, and
// these join the text only through adjacent string-literal concatenation, so SORV_OPTIONS and
// SORV_ANALYSIS_EXIT_STATUS must each expand to string literals.
inline constexpr char sorvspec_help[] =
    "Usage: sorvspec [--help | --version]\n"
    "\n"
    "Scans a series for periodic cycles: fits a sine and cosine wave at every\n"
    "cycle count of the scan, refines each local maximum of the fit to a\n"
    "hundredth of a cycle, tests it for significance and dates the first peak\n"
    "of the fitted cycle. Takes no file argument (one that does not begin\n"
    "with \"-\" is ignored), asks nothing and prints nothing on success.\n"
    "\n"
    "Files, in the current directory:\n"
    "  specin.csv   read: a first line \"n,scale,from,to,t0,dt\" (four integers:\n"
    "               observations, scale and the scan range from/scale to\n"
    "               to/scale cycles per series; then the date of observation 1\n"
    "               and the date step), then the n values of the series\n"
    "  specout.csv  written: one line per scanned cycle count: cycles, period,\n"
    "               sine and cosine correlations and their combined amplitude\n"
    "  speclog.csv  written: one line per retained peak (above 0.25 cycles):\n"
    "               cycles, period, date of the first peak, amplitude and the\n"
    "               probability of the cycle arising by chance\n"
    "\n"
    SORV_OPTIONS
    "\n"
    SORV_ANALYSIS_EXIT_STATUS;
