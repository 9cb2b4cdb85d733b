// The command line of every program, before a run can start: -h and -V
// answer as --help and --version; any other argument that begins with "-" is
// refused with one usage line on standard error and exit status 2, and no
// file of the working directory is created, changed or removed; an answer
// that standard output cannot take is reported and fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using sorv_test::RunResult;
using sorv_test::Scratch;

struct Program {
    std::string name;
    std::string input;  // the file it reads, present (with other content) in every run
    std::string usage;  // the synopsis its refusals repeat
};

const std::vector<Program> kPrograms = {
    {"sorvsplit", "data.csv", "sorvsplit [--] [input-file]"},
    {"sorvflip", "data.csv", "sorvflip [--] [input-file]"},
    {"sorvreg", "regin.csv", "sorvreg [--help | --version]"},
    {"sorvfactor", "factorin.csv", "sorvfactor [--help | --version]"},
    {"sorvcanon", "canonin.csv", "sorvcanon [--help | --version]"},
    {"sorvspec", "specin.csv", "sorvspec [--help | --version]"},
    {"sorvhpfilt", "sorvextin.csv", "sorvhpfilt [--help | --version]"},
};

// Every file of the directory with its content.
std::map<std::string, std::string> files_of(const Scratch& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.dir))
        files[entry.path().filename().string()] = entry.is_regular_file() ? dir.read(entry.path().filename()) : "<dir>";
    return files;
}

// A run with the arguments in a directory holding the program's input, its
// name as an argument would give it (data.csv) and a directory "data", which
// a run of sorvsplit would refuse to reuse; checks that it touched none.
RunResult run_untouched(const Program& p, const std::vector<std::string>& args) {
    Scratch dir;
    dir.write(p.input, "1,2\r\n3,4\r\n");
    fs::create_directory(dir.dir / "data");
    const auto before = files_of(dir);
    RunResult r = sorv_test::run_program(p.name, args, dir.dir);
    EXPECT_EQ(files_of(dir), before) << p.name;
    return r;
}

TEST(Options, ShortFormsAnswerAsTheLongOnes) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const RunResult help = run_untouched(p, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: " + p.usage + "\n", 0), 0u) << help.out;
        const RunResult version = run_untouched(p, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out.rfind(p.name + " ", 0), 0u) << version.out;
        EXPECT_NE(version.out.find("\nCopyright (c) 2026 the sorv developers\nMIT License"), std::string::npos)
            << version.out;
        // The short forms, and either form after an argument that is not an
        // option: the same answer.
        for (const auto& [args, expected] :
             std::vector<std::pair<std::vector<std::string>, const RunResult*>>{
                 {{"-h"}, &help}, {{"-V"}, &version}, {{"data.csv", "-h"}, &help}, {{"data.csv", "--version"}, &version}}) {
            const RunResult r = run_untouched(p, args);
            EXPECT_EQ(r.status, 0) << args.back();
            EXPECT_EQ(r.out, expected->out) << args.back();
            EXPECT_EQ(r.err, "") << args.back();
        }
    }
}

TEST(Options, OthersAreRefusedWithOneUsageLine) {
    // The arguments, and the one refused: the first option decides.
    const std::vector<std::pair<std::vector<std::string>, std::string>> common = {
        {{"--hlep"}, "--hlep"},         {{"--help=all"}, "--help=all"}, {{"-"}, "-"},
        {{"-hV"}, "-hV"},               {{"--HELP"}, "--HELP"},         {{"-x", "--help"}, "-x"},
        {{"data.csv", "-x"}, "-x"},     {{"-\x1b[2J"}, "-?[2J"},
    };
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        auto cases = common;
        // "--" ends the options of the programs that take a file; the others
        // take no option of that name.
        if (p.usage.find("[--]") == std::string::npos) cases.push_back({{"--", "data.csv"}, "--"});
        else cases.push_back({{"-y", "--", "-z"}, "-y"});
        for (const auto& [args, refused] : cases) {
            const RunResult r = run_untouched(p, args);
            EXPECT_EQ(r.status, 2) << refused;
            EXPECT_EQ(r.out, "") << refused;
            EXPECT_EQ(r.err, p.name + ": unknown option \"" + refused + "\"; usage: " + p.usage + "\n");
        }
    }
}

// As a GNU tool does: "prog --help >/dev/full" says why and fails.
TEST(Options, AnAnswerThatCannotBeWrittenFails) {
    for (const Program& p : kPrograms) {
        for (const char* option : {"--help", "-V"}) {
            SCOPED_TRACE(p.name + " " + option);
            Scratch dir;
            const RunResult r = sorv_test::run_program(
                "/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", std::string(SORV_BIN_DIR) + "/" + p.name, option},
                dir.dir);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, p.name + ": write error: " + std::strerror(ENOSPC) + "\n");
            EXPECT_TRUE(fs::is_empty(dir.dir));
        }
    }
}

}  // namespace
