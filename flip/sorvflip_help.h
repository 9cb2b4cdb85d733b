// What sorvflip answers to --help (see usage.h).
#pragma once

#include "usage.h"

// Adjacent literals join at compile time into one NUL-terminated array, so SORV_OPTIONS must
// expand to string literals; it sits between the file notes and the exit statuses. main hands this
// array to answer_usage with the name "sorvflip". The text repeats main's behaviour: the
// "-flipped" name comes from flipped_name, the two prompts and the closing line are main's own
// strings, and statuses 0 and 1 are what main returns.
inline constexpr char sorvflip_help[] =
    "Usage: sorvflip [--] [input-file]\n"
    "       sorvflip --help | --version\n"
    "\n"
    "Transposes a CSV file: line i of the output holds the i-th field of every\n"
    "input line. Only the first file argument is used; \"--\" ends the options,\n"
    "so that a name beginning with \"-\" can follow it.\n"
    "\n"
    "Files:\n"
    "  input-file   read: any CSV file (fields separated by commas, quoted\n"
    "               with double quotes where needed); asked for with \"Input\n"
    "               CSV file: \" when not given or when it cannot be opened\n"
    "  output       written: the input name with \"-flipped\" before its .csv\n"
    "               extension (data.csv gives data-flipped.csv); asked for\n"
    "               with \"Output CSV file: \" when the input name has no .csv\n"
    "               extension or the file cannot be created; lines end with\n"
    "               CR LF\n"
    "\n"
    "The run ends with \"Finished, hit any key to exit\" and waits for a key.\n"
    "\n"
    SORV_OPTIONS
    "\n"
    "Exit status:\n"
    "  0  the output was written (also after --help and --version)\n"
    "  1  the input could not be read, the output not written in full, the\n"
    "     console input ended while a name was asked for, or the answer to\n"
    "     --help or --version could not be written\n"
    "  2  an unknown option; nothing was read or written\n";
