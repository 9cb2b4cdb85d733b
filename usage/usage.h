// The command line every program reads first thing in main, before it opens
// or creates any file, so that an option can never start a run:
// "-h"/"--help" writes the help and "-V"/"--version" the version and the
// licence on standard output (exit status 0, or 1 when standard output cannot
// take them); any other argument that begins with "-" is refused with one
// usage line on standard error and exit status 2. The first option met
// decides. The data-preparation programs take a file name: for them "--" ends
// the options, and the first argument that is not an option is the name.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

// What --version writes after "<name> <version>": the copyright, as LICENSE
// states it, and the licence.
#define SORV_LICENCE                                                              \
    "Copyright (c) 2026 the sorv developers\n"                                    \
    "MIT License (see LICENSE): free to use, copy, change and share; no warranty.\n"

// The "Options:" section of every program's help.
#define SORV_OPTIONS                                                              \
    "Options:\n"                                                                  \
    "  -h, --help     write this help on standard output\n"                       \
    "  -V, --version  write the version and the licence on standard output\n"     \
    "\n"                                                                          \
    "Any other argument that begins with \"-\" is refused with one usage line on\n" \
    "standard error and exit status 2; no file is read or written.\n"

// The "Exit status:" section that ends the help of each of the five analysis
// programs, placed after the program's "Files:" section, which names its
// input and output files.
#define SORV_ANALYSIS_EXIT_STATUS                                                 \
    "Exit status:\n"                                                              \
    "  0      success (also after --help and --version)\n"                        \
    "  1      stopped by an interrupt, hang-up or termination signal, or the\n"   \
    "         answer to --help or --version could not be written\n"             \
    "  2      an unknown option; nothing was read or written\n"                   \
    "  abort  the input could not be read or an output not written: a\n"          \
    "         four-line report on standard error says why; a failed input\n"     \
    "         leaves the output files as they were (a missing input file is\n"   \
    "         created empty and fails as \"list in: end of file\")\n"             \
    "  An output file is emptied when it is opened (after the whole input is\n"  \
    "  read), so however the run ends it holds only what this run wrote. An\n"   \
    "  output that is the input or another output (a link to it) is refused\n"  \
    "  before anything is emptied: \"open: same file as the input <name>\".\n"

namespace usage_detail {

inline void put(const char* text, std::FILE* to) { std::fwrite(text, 1, std::strlen(text), to); }

// The answer on standard output, flushed; false (with errno) when it could
// not be written in full.
inline bool answer(const char* a, const char* b = "", const char* c = "") {
    errno = 0;
    put(a, stdout);
    put(b, stdout);
    put(c, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// An argument shown on the one line of a refusal: a control character would
// break the line or act on a terminal, so it is shown as '?'.
inline void put_shown(const char* text, std::FILE* to) {
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        std::fputc(c < 0x20 || c == 0x7f ? '?' : c, to);
    }
}

// "<name>: unknown option "<arg>"; usage: <the first line of the help's usage>".
inline void refuse(const char* name, const char* arg, const char* help) {
    const char* usage = help;
    if (std::strncmp(usage, "Usage: ", 7) == 0) usage += 7;
    const char* end = std::strchr(usage, '\n');
    put(name, stderr);
    put(": unknown option \"", stderr);
    put_shown(arg, stderr);
    put("\"; usage: ", stderr);
    std::fwrite(usage, 1, end ? static_cast<size_t>(end - usage) : std::strlen(usage), stderr);
    put("\n", stderr);
    std::fflush(stderr);
}

}  // namespace usage_detail

// Reads the options of argv. Returns -1 when the run is to go on; otherwise
// the exit status the program returns at once (the help or the version was
// asked for, or an argument was refused). With `file` given (the
// data-preparation programs), "--" ends the options and *file receives the
// first other argument (nullptr when there is none); without it (the analysis
// programs, which take no file), "--" is refused like any other unknown
// option and arguments not beginning with "-" are ignored.
inline int answer_usage(int argc, char** argv, const char* name, const char* help, const char** file = nullptr) {
    if (file) *file = nullptr;
    bool options = true;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const char* arg = argv[i];
        if (!options || arg[0] != '-') {
            if (file && *file == nullptr) *file = arg;
            continue;
        }
        if (file && std::strcmp(arg, "--") == 0) {
            options = false;
            continue;
        }
        bool written;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            written = usage_detail::answer(help);
        } else if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0) {
            written = usage_detail::answer(name, " " SORV_VERSION "\n", SORV_LICENCE);
        } else {
            usage_detail::refuse(name, arg, help);
            return 2;
        }
        if (written) return 0;
        const int error = errno;
        usage_detail::put(name, stderr);
        usage_detail::put(": write error", stderr);
        if (error != 0) {
            usage_detail::put(": ", stderr);
            usage_detail::put(std::strerror(error), stderr);
        }
        usage_detail::put("\n", stderr);
        return 1;
    }
    return -1;
}
