// sorvcheck: reads the input files of the analysis programs as they would,
// and reports in plain words what they would make of them (diagnose.h).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diagnose.h"
#include "sorvcheck_help.h"

namespace {

// Writes the bytes as they are, with no format string.
void say(FILE* stream, const std::string& s) { std::fwrite(s.data(), 1, s.size(), stream); }

// Usage errors exit with 3, the same status as a file whose program cannot be told.
int usage_error(const std::string& what) {
    say(stderr, "sorvcheck: " + what + "\nUsage: sorvcheck [--for PROGRAM] [FILE...]; see sorvcheck --help\n");
    return 3;
}

// True for anything stat can see, a directory included.
bool exists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0;
}

}  // namespace

// The exit status is the highest status met. It is 0, 1 or 2 from the diagnoses, or 3 for a usage
// error or a file whose program is unknown.
int main(int argc, char** argv) {
    // The help and the version, as first argument, as every program answers
    // them; the other options are this program's own.
    if (argc >= 2) {
        const std::string first = argv[1];
        // Only as the first argument: just these two are passed on, and any later arguments are
        // ignored.
        if (first == "--help" || first == "-h" || first == "--version" || first == "-V") {
            char* asked[] = {argv[0], argv[1], nullptr};
            return answer_usage(2, asked, "sorvcheck", sorvcheck_help);
        }
    }
    const check::ProgramInfo* forced = nullptr;
    std::vector<std::string> files;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // After "--", every argument is a file name, even one beginning with '-'.
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--for" || a.rfind("--for=", 0) == 0)) {
            std::string name;
            if (a == "--for") {
                if (i + 1 >= argc) return usage_error("--for needs a program name");
                name = argv[++i];
            } else {
                name = a.substr(6);
            }
            forced = check::program_named(name);
            if (!forced)
                return usage_error("no analysis program named \"" + name +
                                   "\" (sorvreg, sorvfactor, sorvcanon, sorvspec, sorvhpfilt)");
        } else if (options && a.size() > 1 && a[0] == '-') {
            return usage_error("unknown option \"" + a + "\"");
        } else {
            files.push_back(a);
        }
    }
    // With no files named, each program's input is looked for in the current directory, and only
    // the forced program's input when --for was given.
    if (files.empty()) {
        for (const check::ProgramInfo& p : check::programs()) {
            if (forced && forced != &p) continue;
            if (exists(p.input)) files.push_back(p.input);
        }
        if (files.empty()) {
            return usage_error(forced ? std::string("no ") + forced->input + " in the current directory"
                                      : "no input of an analysis program in the current directory");
        }
    }
    int status = 0;
    bool first = true;
    for (const std::string& f : files) {
        // A forced program applies to every file, whatever its name.
        const check::ProgramInfo* p = forced ? forced : check::program_for_file(f);
        // Reports are separated by one blank line.
        if (!first) say(stdout, "\n");
        first = false;
        if (!p) {
            say(stdout, f + ": which program reads it cannot be told from its name: give --for PROGRAM\n");
            // An unknown file raises the status to 3, but the remaining files are still checked.
            status = std::max(status, 3);
            continue;
        }
        const check::Diagnosis d = check::diagnose(*p, f);
        say(stdout, check::render(d));
        status = std::max(status, d.status);
    }
    std::fflush(stdout);
    return status;
}
