// What sorvcanon answers to --help (see usage.h).
#pragma once

#include "usage.h"

// Passed to answer_usage by sorvcanon's main. The adjacent literals, including SORV_OPTIONS and
// SORV_ANALYSIS_EXIT_STATUS from usage.h, are joined at compile time into one null-terminated
// array, so both macros must expand to string literals. The file layout described here matches the
// program: p, q and n are read first, then the log entries are written, then one left and one
// right block per variate go to canonout.csv.
inline constexpr char sorvcanon_help[] =
    "Usage: sorvcanon [--help | --version]\n"
    "\n"
    "Canonical correlation between a left-hand and a right-hand set of\n"
    "variables observed together: the canonical correlations and, for every\n"
    "canonical variate, the intercept and raw-score weights of both sides.\n"
    "Takes no file argument (one that does not begin with \"-\" is ignored)\n"
    "and asks nothing.\n"
    "\n"
    "Files, in the current directory:\n"
    "  canonin.csv   read: a first line \"p,q,n\" (the numbers of left-hand and\n"
    "                right-hand variables and of observations, as integers),\n"
    "                then n lines of p left-hand values followed by q\n"
    "                right-hand values\n"
    "  canonlog.txt  written: means, standard deviations, eigenvalues, the\n"
    "                correlation matrix and the canonical correlations\n"
    "  canonout.csv  written: for each canonical variate a left block (its\n"
    "                intercept and p weights) and a right block (its intercept\n"
    "                and q weights), each value on its own line and each block\n"
    "                ended by a line holding one blank\n"
    "\n"
    "Console: the canonical correlations on standard output.\n"
    "\n"
    SORV_OPTIONS
    "\n"
    SORV_ANALYSIS_EXIT_STATUS;
