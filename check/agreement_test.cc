// sorvcheck's verdict against the programs themselves: for every input of the
// five analysis programs among the end-to-end cases and the fuzz seeds, the
// program is run on it in a fresh directory, and it fails (aborts, or ends
// with a status other than 0) exactly when sorvcheck says it would.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "diagnose.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace check {
// Failure messages name the program.
void PrintTo(const ProgramInfo& p, std::ostream* os) { *os << p.name; }
}  // namespace check

namespace {

struct Input {
    std::string origin;  // where it comes from, for the messages
    bool present;        // false: the case runs without its input file
    std::string bytes;
};

// The inputs of one program: each end-to-end case that reads its input (the
// cases with arguments only answer --help or --version), then each fuzz seed.
std::vector<Input> inputs_of(const check::ProgramInfo& p) {
    std::vector<Input> out;
    const fs::path root = SORV_SOURCE_DIR;
    const fs::path cases = root / "tests" / "e2e" / p.name;
    std::vector<fs::path> dirs;
    if (fs::is_directory(cases))
        for (const auto& e : fs::directory_iterator(cases))
            if (fs::exists(e.path() / "prog") && !fs::exists(e.path() / "args")) dirs.push_back(e.path());
    const fs::path seeds = root / "fuzz" / "corpus" / p.name;
    if (fs::is_directory(seeds))
        for (const auto& e : fs::directory_iterator(seeds)) dirs.push_back(e.path());
    std::sort(dirs.begin(), dirs.end());
    for (const fs::path& d : dirs) {
        if (fs::is_regular_file(d)) {
            out.push_back({d.string(), true, sorv_test::read_file(d)});
        } else {
            const fs::path in = d / "in" / p.input;
            if (fs::exists(in))
                out.push_back({d.string(), true, sorv_test::read_file(in)});
            else
                out.push_back({d.string(), false, {}});
        }
    }
    return out;
}

class Agreement : public ::testing::TestWithParam<check::ProgramInfo> {};

TEST_P(Agreement, VerdictMatchesTheProgram) {
    const check::ProgramInfo& p = GetParam();
    int compared = 0, agreed = 0, failing = 0;
    for (const Input& in : inputs_of(p)) {
        sorv_test::Scratch dir;
        if (in.present) dir.write(p.input, in.bytes);
        // sorvcheck first: the program creates a missing input.
        const check::Diagnosis d = check::diagnose(p, (dir.dir / p.input).string());
        sorv_test::RunOptions options;
        options.cwd = dir.dir;
        options.input = sorv_test::Input::file("/dev/null");
        const sorv_test::RunResult run = sorv_test::run_program(std::string(SORV_BIN_DIR) + "/" + p.name, options);
        ASSERT_FALSE(run.timed_out) << in.origin;
        const bool program_fails = run.signal != 0 || run.status != 0;
        const bool check_fails = d.status == 2;
        EXPECT_EQ(d.walk_disagreements, 0) << in.origin << ": the walk of the text lost the reader";
        ++compared;
        failing += program_fails;
        if (program_fails == check_fails) ++agreed;
        EXPECT_EQ(check_fails, program_fails)
            << in.origin << "\nsorvcheck:\n" << check::render(d) << "program status " << run.status << ", signal "
            << run.signal << ", standard error:\n" << run.err;
    }
    std::cout << p.name << ": " << agreed << " of " << compared << " inputs agree (" << failing
              << " on which the program fails)\n";
    RecordProperty("compared", compared);
    RecordProperty("agreed", agreed);
    EXPECT_GT(compared, 0);
}

// Small edits of each input at places drawn by a fixed generator: the
// characters the list grammar gives a meaning to, put in, taken out or
// doubled. The walk of the text must end every statement where the reader
// ends it on each of them, and on a few of each input the program's own run
// must agree with the verdict.
std::string mutated(const std::string& in, std::mt19937& rng) {
    static const char* const pieces[] = {",", "/", "\r", "\r\n", "\n", " ", "*", "2*", "0*", ".", "e", "-", "x", ",,", "\xEF\xBB\xBF"};
    std::string s = in;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 3) {
            case 0: s.insert(at, pieces[rng() % std::size(pieces)]); break;
            case 1: if (at < s.size()) s.erase(at, 1 + rng() % 3); break;
            default: if (at < s.size()) s.insert(at, 1, s[at]); break;
        }
    }
    return s;
}

TEST_P(Agreement, EditedInputs) {
    const check::ProgramInfo& p = GetParam();
    std::mt19937 rng(12345);
    int walked = 0, run = 0;
    for (const Input& in : inputs_of(p)) {
        if (!in.present || in.bytes.size() > 100000) continue;
        for (int m = 0; m < 40; ++m) {
            const std::string bytes = mutated(in.bytes, rng);
            sorv_test::Scratch dir;
            dir.write(p.input, bytes);
            const check::Diagnosis d = check::diagnose(p, (dir.dir / p.input).string());
            ++walked;
            EXPECT_EQ(d.walk_disagreements, 0) << in.origin << " edited:\n" << bytes << "\n" << check::render(d);
            if (m % 10 != 0) continue;
            sorv_test::RunOptions options;
            options.timeout = std::chrono::seconds(5);
            options.cwd = dir.dir;
            options.input = sorv_test::Input::file("/dev/null");
            const sorv_test::RunResult r = sorv_test::run_program(std::string(SORV_BIN_DIR) + "/" + p.name, options);
            if (r.timed_out) continue;  // a scan made long by an edited setting
            ++run;
            EXPECT_EQ(d.status == 2, r.signal != 0 || r.status != 0)
                << in.origin << " edited:\n" << bytes << "\nsorvcheck:\n" << check::render(d) << r.err;
        }
    }
    std::cout << p.name << ": " << walked << " edited inputs walked, " << run << " run\n";
}

INSTANTIATE_TEST_SUITE_P(Programs, Agreement, ::testing::ValuesIn(check::programs()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
