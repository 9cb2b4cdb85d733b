// What sorvfactor answers to --help (see usage.h).
#pragma once

#include "usage.h"

// The text is one array built from adjacent string literals, so SORV_OPTIONS and
// SORV_ANALYSIS_EXIT_STATUS must expand to literals. The file names and the limit of 8 console
// variables repeat the units and kMaxConsoleCorrelations in sorvfactor.cc, so a change there must
// be made here too.
inline constexpr char sorvfactor_help[] =
    "Usage: sorvfactor [--help | --version]\n"
    "\n"
    "Principal components of a table of observations: the eigenvalues and\n"
    "eigenvectors of the correlation matrix of its variables, and for each\n"
    "component the coefficients that turn an observation into its standardised\n"
    "score. Takes no file argument (one that does not begin with \"-\" is\n"
    "ignored) and asks nothing.\n"
    "\n"
    "Files, in the current directory:\n"
    "  factorin.csv   read: a first line \"m,n\" (the numbers of variables and of\n"
    "                 observations, as integers), then n lines of m values\n"
    "  factorlog.csv  written: means, standard deviations, the correlation\n"
    "                 matrix (lower triangle) and the eigenvalues\n"
    "  factorout.csv  written: for each component, largest eigenvalue first,\n"
    "                 its intercept and m coefficients one a line, then a line\n"
    "                 holding one blank\n"
    "\n"
    "Console: the means, standard deviations and eigenvalues on standard error,\n"
    "and the correlations too when there are at most 8 variables.\n"
    "\n"
    SORV_OPTIONS
    "\n"
    SORV_ANALYSIS_EXIT_STATUS;
