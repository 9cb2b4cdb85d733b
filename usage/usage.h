// The answers every program gives to "--help" and "--version" as its first
// argument: the text on standard output, then exit status 0. A program calls
// answer_usage first thing in main, before it opens or creates any file, so
// asking for help never touches the current directory. Any other first
// argument (and every further argument) is left to the program.
#pragma once

#include <cstdio>
#include <cstring>

namespace usage_detail {

// Plain stdio: the answer is written and flushed before the program returns,
// whether or not standard output can take it (a closed stream just loses it).
inline void put(const char* text) { std::fwrite(text, 1, std::strlen(text), stdout); }

}  // namespace usage_detail

// The "Exit status:" section that ends the help of each of the five analysis
// programs, placed after the program's "Files:" section, which names its
// input and output files.
#define SORV_ANALYSIS_EXIT_STATUS                                                 \
    "Exit status:\n"                                                              \
    "  0      success (also after --help and --version)\n"                        \
    "  1      stopped by an interrupt, hang-up or termination signal\n"           \
    "  abort  the input could not be read or an output not written: a\n"          \
    "         four-line report on standard error says why; a failed input\n"     \
    "         leaves the output files as they were (a missing input file is\n"   \
    "         created empty and fails as \"list in: end of file\")\n"             \
    "  An output file is emptied when it is opened (after the whole input is\n"  \
    "  read), so however the run ends it holds only what this run wrote.\n"

// True when argv[1] is "--help" (help written) or "--version" (the line
// "<name> <version>" written); the caller then returns 0 at once.
inline bool answer_usage(int argc, char** argv, const char* name, const char* help) {
    if (argc < 2 || argv[1] == nullptr) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        usage_detail::put(help);
    } else if (std::strcmp(argv[1], "--version") == 0) {
        usage_detail::put(name);
        usage_detail::put(" " SORV_VERSION "\n");
    } else {
        return false;
    }
    std::fflush(stdout);
    return true;
}
