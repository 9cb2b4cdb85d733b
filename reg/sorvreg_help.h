// What sorvreg answers to --help (see usage.h).
#pragma once

#include "usage.h"

// Adjacent string literals join into one array at compile time, so SORV_OPTIONS and
// SORV_ANALYSIS_EXIT_STATUS must expand to string literals for this to build. main passes the text
// to answer_usage. The file and console descriptions must match the code: read_input takes k and n
// first, write_coefficients writes the intercept then one coefficient a line, and write_report
// sends its list lines to standard output and the coefficient lines to standard error.
inline constexpr char sorvreg_help[] =
    "Usage: sorvreg [--help | --version]\n"
    "\n"
    "Least-squares multiple regression with an intercept: the last column of\n"
    "the input table is the dependent variable, the columns before it are the\n"
    "independent variables. Takes no file argument (one that does not begin\n"
    "with \"-\" is ignored) and asks nothing.\n"
    "\n"
    "Files, in the current directory:\n"
    "  regin.csv   read: a first line \"k,n\" (the numbers of independent\n"
    "              variables and of observations, as integers), then n lines of\n"
    "              k independent values followed by the dependent value\n"
    "  reglog.csv  written: means, standard deviations and correlations of the\n"
    "              independent variables, the intercept, standard error of\n"
    "              estimate, R squared, counts, coefficients and their\n"
    "              standard errors\n"
    "  regout.csv  written: the intercept, then the k coefficients, one a line\n"
    "\n"
    "Console: the table size and the results on standard output; the means,\n"
    "standard deviations, correlations and the two lines of coefficients and\n"
    "standard errors on standard error.\n"
    "\n"
    SORV_OPTIONS
    "\n"
    SORV_ANALYSIS_EXIT_STATUS;
