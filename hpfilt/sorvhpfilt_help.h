// What sorvhpfilt answers to --help (see usage.h).
#pragma once

#include "usage.h"

// Adjacent literals, the SORV_OPTIONS and SORV_ANALYSIS_EXIT_STATUS macros from usage.h among
// them, join into one array at compile time; main hands it to answer_usage. The layout described
// must follow read_input's order (ignored count, n, lambda, then n values) and write_trend's
// commas.
inline constexpr char sorvhpfilt_help[] =
    "Usage: sorvhpfilt [--help | --version]\n"
    "\n"
    "Separates a series into a smooth trend and a remainder with the\n"
    "Hodrick-Prescott filter and writes the trend. Takes no file argument (one\n"
    "that does not begin with \"-\" is ignored), asks nothing and prints\n"
    "nothing on success.\n"
    "\n"
    "Files, in the current directory:\n"
    "  sorvextin.csv   read: a first line \"1,n,lambda\" (an ignored integer, the\n"
    "                  number of observations n as an integer, the smoothing\n"
    "                  parameter), then the n values of the series\n"
    "  sorvextout.csv  written: the trend, one value a line, a comma after each\n"
    "                  value but the last\n"
    "\n"
    SORV_OPTIONS
    "\n"
    SORV_ANALYSIS_EXIT_STATUS;
