// Runs of sorvflip and sorvsplit that do not end normally never leave part of
// an output under its final name, and never touch their input.
//
// Faults: the test builds of the programs (build/fault-bin) fail, in turn,
// every call of one kind (open, mkdir, read, write, truncate, close, rename,
// reserve, alloc) that a small run makes, until the run makes no more calls
// of that kind. Each run
// then reports its failure with the documented line and status, or, when
// the failed call was a console write, only loses that line. Every file under
// a final name is either complete or holds what it held before.
//
// Signals: an interrupt, termination or hang-up while the input is loaded or
// while an output is written removes the file being written and what the
// run created at a prompt, sorvsplit notes it in its log, and the program
// ends by that signal. A kill, which nothing can catch, leaves at most a
// hidden temporary file beside the outputs.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sorv_test::Input;
using sorv_test::RunOptions;
using sorv_test::RunResult;
using sorv_test::Scratch;

std::string fault_build(const std::string& program) {
    return std::string(SORV_BIN_DIR) + "/../fault-bin/" + program;
}

// Every file under dir by its path relative to dir, with its bytes.
std::map<std::string, std::string> files_under(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = sorv_test::read_file(entry.path());
    return files;
}

bool hidden(const std::string& path) { return path.starts_with('.') || path.find("/.") != std::string::npos; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The CR LF lines of a text that ends with one.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

bool whole_lines(const std::string& text) { return text.empty() || text.ends_with("\r\n"); }

// True when got is full with at most one line left out (a console line lost
// to a failed write).
bool at_most_one_line_missing(const std::string& full, const std::string& got) {
    const std::vector<std::string> a = lines_of(full), b = lines_of(got);
    if (!whole_lines(got) || b.size() > a.size() || a.size() - b.size() > 1) return false;
    std::size_t i = 0, skipped = 0;
    for (const std::string& line : b) {
        while (i < a.size() && a[i] != line) ++i, ++skipped;
        if (i == a.size()) return false;
        ++i;
    }
    return skipped + (a.size() - i) <= 1;
}

// A run of the fault build with the given fault; fired tells whether the
// fault was met.
RunResult run_with_fault(const std::string& program, const fs::path& dir, const std::string& kind, int nth,
                         bool& fired) {
    const Scratch marks;
    const fs::path mark = marks.dir / "fired";
    RunOptions options;
    options.args = {"data.csv"};
    options.cwd = dir;
    options.input = Input::bytes("");  // a prompt meets the end of console input
    options.environment = {{"SORV_FAULT", kind + ":" + std::to_string(nth) + ":EIO:" + mark.string()}};
    options.timeout = 60s;
    const RunResult r = sorv_test::run_program(fault_build(program), options);
    fired = fs::exists(mark);
    return r;
}

// --- sorvflip under faults ----------------------------------------------------

// Three input lines, with a quoted comma and a doubled quote; flipped by hand.
const std::string flip_input = "a,b,c\r\n1,\"x,y\",3\r\n\"q\"\"\",,z\r\n";
const std::string flipped = "a,1,\"q\"\"\"\r\nb,\"x,y\",\r\nc,3,z\r\n";
const std::string flip_console = "Flipping file data.csv\r\n  to data-flipped.csv\r\nFinished, hit any key to exit\r\n";

TEST(FlipFaults, EveryFailedCallLeavesTheOutputWholeOrAsItWas) {
    enum Setup { no_output, old_output, hard_linked_output };
    const struct {
        Setup setup;
        std::vector<std::string> kinds;  // each met at least once by the run
    } cases[] = {
        {no_output, {"open", "read", "write", "close", "rename", "alloc"}},
        {old_output, {"open", "read", "write", "close", "rename", "alloc"}},
        // Another link to the output: made whole beside it, then copied over it.
        {hard_linked_output, {"open", "read", "write", "reserve", "truncate", "close", "alloc"}},
    };
    for (const auto& c : cases) {
        for (const std::string& kind : c.kinds) {
            int fired_faults = 0;
            for (int nth = 1;; ++nth) {
                SCOPED_TRACE("setup " + std::to_string(c.setup) + ", " + kind + " " + std::to_string(nth));
                Scratch dir;
                dir.write("data.csv", flip_input);
                if (c.setup != no_output) dir.write("data-flipped.csv", "old\r\n");
                if (c.setup == hard_linked_output) fs::create_hard_link(dir.dir / "data-flipped.csv", dir.dir / "other.csv");
                bool fired = false;
                const RunResult r = run_with_fault("sorvflip", dir.dir, kind, nth, fired);
                ASSERT_FALSE(r.timed_out);
                ASSERT_EQ(r.signal, 0);
                const auto files = files_under(dir.dir);
                EXPECT_EQ(files.at("data.csv"), flip_input);
                for (const auto& [name, bytes] : files) EXPECT_FALSE(hidden(name)) << name;
                const bool exists = files.count("data-flipped.csv") > 0;
                const std::string out = exists ? files.at("data-flipped.csv") : "";
                if (c.setup == hard_linked_output) {
                    EXPECT_EQ(files.at("other.csv"), out);
                }
                if (!fired) {  // no call that far: the run as without faults
                    EXPECT_EQ(r.status, 0);
                    EXPECT_EQ(out, flipped);
                    EXPECT_EQ(r.out, flip_console);
                    break;
                }
                ++fired_faults;
                if (r.status == 0) {
                    EXPECT_EQ(out, flipped);
                    EXPECT_TRUE(at_most_one_line_missing(flip_console, r.out)) << r.out;
                    continue;
                }
                ASSERT_EQ(r.status, 1) << r.out;
                EXPECT_TRUE(contains(r.out, "Failed to write file: data-flipped.csv\r\n") ||
                            contains(r.out, "Failed to read file: data.csv\r\n") ||
                            contains(r.out, "Not enough memory to continue\r\n") ||
                            (contains(r.out, "Failed to open file: data") &&
                             contains(r.out, "Console input ended while a name was asked for\r\n")))
                    << r.out;
                // Memory may run out after the output is in place (for the
                // closing line): the run fails, the output stays whole.
                if (kind == "alloc" && out == flipped) continue;
                switch (c.setup) {
                    case no_output: EXPECT_FALSE(exists) << "a file created at the prompt goes again"; break;
                    case old_output: EXPECT_EQ(out, "old\r\n"); break;
                    case hard_linked_output:
                        // Only a write or read the system fails while the
                        // complete output is copied over the file (the room for
                        // it set aside) leaves a beginning of the output.
                        EXPECT_TRUE(out == "old\r\n" || (flipped.starts_with(out) && (kind == "write" || kind == "read" ||
                                                                                    kind == "truncate" || kind == "close")))
                            << out;
                        break;
                }
            }
            EXPECT_GT(fired_faults, 0) << kind << " never met";
            RecordProperty("sorvflip_" + kind + "_faults_" + std::to_string(c.setup), fired_faults);
        }
    }
}

// --- sorvsplit under faults ---------------------------------------------------

// Five series, a note, markers and bad cells; one series without data.
const std::string split_input =
    "T,20000101,20000103,1,7,NA\r\n"
    "\r\n"
    "general note\r\n"
    "\r\n\r\n\r\n\r\n"
    ",u1,u2,u3,u4,u5\r\n"
    ",D,D,D,D,D\r\n"
    ",Alpha,Beta,Gamma,Delta,Eps\r\n"
    ",1,x,,5,NA\r\n"
    ",2,,, 6,7\r\n"
    ",3,4,,NA,8\r\n";

// What a sorvsplit run that met a failure leaves (its files without the
// input): every file whole or absent, no hidden one, the log of whole lines
// from a complete run's log or failure lines, every missing file reported
// (or the run ended early with status 1), and the console as complete, with
// failure lines or at most one line lost.
void expect_split_files_sound(const RunResult& r, const std::map<std::string, std::string>& files,
                              const std::map<std::string, std::string>& complete, const std::string& reference_out) {
    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status;
    const std::vector<std::string> log_lines = lines_of(complete.at("data/sorvsplit.log"));
    for (const auto& [name, bytes] : files) {
        ASSERT_FALSE(hidden(name)) << name;
        ASSERT_TRUE(complete.count(name)) << name;
        if (name == "data/sorvsplit.log") continue;
        EXPECT_EQ(bytes, complete.at(name)) << name << " is not whole";
    }
    const std::string log = files.count("data/sorvsplit.log") ? files.at("data/sorvsplit.log") : "";
    EXPECT_TRUE(whole_lines(log));
    for (const std::string& line : lines_of(log)) {
        const bool failure =
            line.starts_with("*** Failed to open file: data/") || line.starts_with("*** Failed to write file: data/");
        EXPECT_TRUE(failure || std::count(log_lines.begin(), log_lines.end(), line) > 0) << line;
    }
    for (const auto& [name, bytes] : complete) {
        if (files.count(name) || r.status == 1) continue;
        EXPECT_TRUE(contains(r.out, "Failed to open file: " + name)) << name << " missing unreported";
    }
    if (r.status == 1) {
        EXPECT_TRUE(contains(r.out, "Failed to open file: ") || contains(r.out, "Failed to write file: ") ||
                    contains(r.out, "Failed to read file: data.csv") || contains(r.out, "Not enough memory to continue") ||
                    contains(r.out, "Console input ended while a name was asked for"))
            << r.out;
    } else {
        // Status 0: at most a series file that could not be made, reported;
        // otherwise only a lost console line.
        std::string shown = r.out;
        for (const std::string& line : lines_of(r.out))
            if (line.starts_with("*** Failed to open file: data/")) shown.erase(shown.find(line + "\r\n"), line.size() + 2);
        EXPECT_TRUE(at_most_one_line_missing(reference_out, shown)) << r.out;
    }
}

// A complete run of sorvsplit on the input: its console and the files it
// makes (without the input).
struct SplitReference {
    RunResult run;
    std::map<std::string, std::string> files;
};

SplitReference split_reference(const std::string& input) {
    Scratch dir;
    dir.write("data.csv", input);
    SplitReference reference{sorv_test::run_program("sorvsplit", {"data.csv"}, dir.dir), files_under(dir.dir)};
    reference.files.erase("data.csv");
    return reference;
}

TEST(SplitFaults, EveryFailedCallLeavesEachFileWholeOrAbsent) {
    const SplitReference whole = split_reference(split_input);
    const RunResult& reference = whole.run;
    const auto& complete = whole.files;
    ASSERT_EQ(reference.status, 0);
    ASSERT_EQ(complete.size(), 6u) << "the log, the registry and four series files";

    for (const std::string kind : {"open", "mkdir", "read", "write", "close", "rename", "alloc"}) {
        int fired_faults = 0;
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(kind + " " + std::to_string(nth));
            Scratch dir;
            dir.write("data.csv", split_input);
            bool fired = false;
            const RunResult r = run_with_fault("sorvsplit", dir.dir, kind, nth, fired);
            ASSERT_FALSE(r.timed_out);
            ASSERT_EQ(r.signal, 0);
            auto files = files_under(dir.dir);
            EXPECT_EQ(files.at("data.csv"), split_input);
            files.erase("data.csv");
            if (!fired) {
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(files, complete);
                EXPECT_EQ(r.out, reference.out);
                break;
            }
            ++fired_faults;
            expect_split_files_sound(r, files, complete, reference.out);
        }
        EXPECT_GT(fired_faults, 0) << kind << " never met";
        RecordProperty(std::string("sorvsplit_") + kind + "_faults", fired_faults);
    }
}

// --- Signals ------------------------------------------------------------------

enum class Moment {
    loading,  // the input is a FIFO that never ends: the run waits in the load
    writing,  // an output has begun under its temporary name
};

struct SignalRun {
    int sig;
    Moment moment;
    bool old_output;  // sorvflip: an output of that name exists before
};

const char* signal_name(int sig) {
    switch (sig) {
        case SIGINT: return "interrupt";
        case SIGTERM: return "termination";
        case SIGHUP: return "hang-up";
        case SIGKILL: return "kill";
    }
    return "signal";
}

// The run on a terminal of its own (a run that ends its work waits for the
// key, so the signal always meets it), signalled at the moment.
RunResult run_signalled(const std::string& program, const Scratch& dir, const SignalRun& s,
                        const std::string& begun) {
    RunOptions options;
    options.args = {"data.csv"};
    options.cwd = dir.dir;
    options.terminal = true;
    options.signals.numbers = {s.sig};
    if (s.moment == Moment::loading) {
        options.signals.once_fifo_read = "data.csv";
        options.signals.pause = 100ms;  // the output is made at the prompt meanwhile
    } else {
        options.signals.once_file_begun = begun;
    }
    options.timeout = 60s;
    return sorv_test::run_program(program, options);
}

const SignalRun signal_runs[] = {
    {SIGINT, Moment::loading, true},   {SIGTERM, Moment::loading, false}, {SIGHUP, Moment::loading, true},
    {SIGINT, Moment::writing, false},  {SIGTERM, Moment::writing, true},  {SIGHUP, Moment::writing, false},
    {SIGKILL, Moment::loading, false}, {SIGKILL, Moment::writing, true},
};

TEST(FlipSignals, TheOutputIsWholeOrAsItWas) {
    // Four columns of a million numbers: each output line is written in
    // pieces as it grows, the first piece early, the last about 30 MB later.
    const std::size_t row_count = 1000000;
    std::vector<std::string> columns(4);
    std::string input, transposed;
    for (std::size_t r = 0; r < row_count; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string cell = std::to_string((r * 7919 + c * 104729) % 1000003);
            input += (c ? "," : "") + cell;
            columns[c] += (r ? "," : "") + cell;
        }
        input += "\n";
    }
    for (const std::string& column : columns) transposed += column + "\r\n";

    int cut_while_writing = 0;
    for (const SignalRun& s : signal_runs) {
        SCOPED_TRACE(std::string(signal_name(s.sig)) + (s.moment == Moment::loading ? " loading" : " writing"));
        Scratch dir;
        if (s.moment == Moment::loading) ASSERT_EQ(mkfifo((dir.dir / "data.csv").c_str(), 0644), 0);
        else dir.write("data.csv", input);
        const std::string before = s.old_output ? "old\r\n" : "";
        if (s.old_output) dir.write("data-flipped.csv", before);
        const RunResult r = run_signalled("sorvflip", dir, s, ".data-flipped.csv.");
        ASSERT_FALSE(r.timed_out);
        ASSERT_EQ(r.signals_sent, 1) << r.out;
        EXPECT_EQ(r.signal, s.sig);
        if (s.moment == Moment::writing) {
            EXPECT_EQ(dir.read("data.csv"), input);
        }

        std::map<std::string, std::string> outputs;
        for (const auto& entry : fs::directory_iterator(dir.dir)) {
            const std::string name = entry.path().filename();
            if (name == "data.csv") continue;
            if (s.sig == SIGKILL && name.starts_with(".data-flipped.csv.")) continue;  // nothing could remove it
            outputs[name] = sorv_test::read_file(entry.path());
        }
        const bool whole = outputs.count("data-flipped.csv") && outputs.at("data-flipped.csv") == transposed;
        if (!whole) {
            if (s.moment == Moment::writing) ++cut_while_writing;
            std::map<std::string, std::string> as_before;
            // A kill leaves the file made at the prompt, empty.
            if (s.old_output || s.sig == SIGKILL) as_before["data-flipped.csv"] = before;
            EXPECT_EQ(outputs, as_before);
        } else {
            EXPECT_EQ(outputs.size(), 1u);
        }
        // Nothing runs after a kill: one that lands in the final key wait
        // leaves the terminal as the wait set it.
        if (s.sig != SIGKILL) {
            EXPECT_EQ(r.terminal_after.c_lflag, r.terminal_before.c_lflag);
        }
    }
    EXPECT_GT(cut_while_writing, 0) << "no signal came while the output was being written";
}

// A file with another hard link gets the complete output copied over it at
// the end, the signals that end a run held meanwhile. Signalled at moments
// spread over the run: an interrupt, termination or hang-up leaves both names
// with the old content or the whole output, and no temporary file; a kill
// leaves the old content, the whole output, or (during the final copy) a
// beginning of the output followed by the rest of the old content, never
// bytes of neither, and perhaps the hidden temporary file.
TEST(FlipSignals, LinkedFileKeptUntilTheFinalCopy) {
    std::string input, transposed;
    std::vector<std::string> columns(2);
    for (std::size_t r = 0; r < 400000; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string cell = std::to_string((r * 7919 + c * 104729) % 1000003);
            input.append(c ? "," : "").append(cell);
            columns[c].append(r ? "," : "").append(cell);
        }
        input += "\n";
    }
    for (const std::string& column : columns) transposed.append(column).append("\r\n");
    const std::string old(transposed.size() + 1000, 'o');  // longer, and no byte of it in the output

    int kept_old = 0;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        for (const auto pause : {0ms, 40ms, 150ms, 400ms}) {
            SCOPED_TRACE(std::string(signal_name(sig)) + " after " + std::to_string(pause.count()) + " ms");
            Scratch dir;
            dir.write("data.csv", input);
            dir.write("data-flipped.csv", old);
            fs::create_hard_link(dir.dir / "data-flipped.csv", dir.dir / "other.csv");
            RunOptions options;
            options.args = {"data.csv"};
            options.cwd = dir.dir;
            options.terminal = true;  // the finished run waits for a key: the signal always meets it
            options.signals.numbers = {sig};
            options.signals.once_file_begun = ".data-flipped.csv.";
            options.signals.pause = pause;
            options.timeout = 120s;
            const RunResult r = sorv_test::run_program("sorvflip", options);
            ASSERT_FALSE(r.timed_out);
            ASSERT_EQ(r.signals_sent, 1);
            EXPECT_EQ(r.signal, sig);
            auto files = files_under(dir.dir);
            EXPECT_EQ(files.at("data.csv"), input);
            for (auto it = files.begin(); it != files.end();) {
                const bool temporary = hidden(it->first);
                EXPECT_TRUE(!temporary || sig == SIGKILL) << it->first << " left behind";
                it = temporary ? files.erase(it) : std::next(it);
            }
            ASSERT_EQ(files.size(), 3u);
            const std::string& out = files.at("data-flipped.csv");
            EXPECT_EQ(files.at("other.csv"), out);
            if (out == old) {
                ++kept_old;
            } else if (out != transposed) {
                EXPECT_EQ(sig, SIGKILL) << "only a kill can stop the final copy";
                const std::size_t k = static_cast<std::size_t>(
                    std::mismatch(out.begin(), out.end(), transposed.begin(), transposed.end()).first - out.begin());
                EXPECT_EQ(out, transposed.substr(0, k) + old.substr(k)) << "not a beginning of the output over the old content";
            }
        }
    }
    EXPECT_GT(kept_old, 0) << "no signal came before the output was complete";
}

TEST(SplitSignals, FinishedFilesStayTheOneBeingWrittenGoes) {
    // Three series of 60 000 daily values. In the second, every other cell
    // is a text, each reported on the console and in the log as its line is
    // written: the file takes a while to write.
    const int rows = 60000;
    std::string input = "T,19000101,,1,1\r\n\r\n\r\n\r\n\r\n\r\n\r\n,u,u,u\r\n,D,D,D\r\n,Alpha,Beta,Gamma\r\n";
    for (int r = 0; r < rows; ++r) {
        const std::string v = std::to_string(r % 977) + "." + std::to_string(r % 10);
        input += "," + v + "," + (r % 2 ? "x" : v) + "," + v + "\r\n";
    }
    // The end date, that of the last row, is not checked against the rows:
    // any readable date will do.
    input.replace(input.find(",,1,1"), 5, ",20000101,1,1");

    Scratch reference_dir;
    reference_dir.write("data.csv", input);
    sorv_test::RunOptions plain;
    plain.args = {"data.csv"};
    plain.cwd = reference_dir.dir;
    plain.timeout = 300s;
    const RunResult reference = sorv_test::run_program("sorvsplit", plain);
    ASSERT_EQ(reference.status, 0) << reference.out;
    const auto complete = files_under(reference_dir.dir / "data");
    ASSERT_EQ(complete.size(), 5u);
    const std::string complete_log = complete.at("sorvsplit.log");

    int cut_while_writing = 0;
    for (const SignalRun& s : signal_runs) {
        SCOPED_TRACE(std::string(signal_name(s.sig)) + (s.moment == Moment::loading ? " loading" : " writing"));
        Scratch dir;
        if (s.moment == Moment::loading) ASSERT_EQ(mkfifo((dir.dir / "data.csv").c_str(), 0644), 0);
        else dir.write("data.csv", input);
        const RunResult r = run_signalled("sorvsplit", dir, s, "data/.2-beta.sorv.");
        ASSERT_FALSE(r.timed_out);
        ASSERT_EQ(r.signals_sent, 1) << r.out;
        EXPECT_EQ(r.signal, s.sig);
        if (s.sig != SIGKILL) {  // nothing runs after a kill to restore the terminal
            EXPECT_EQ(r.terminal_after.c_lflag, r.terminal_before.c_lflag);
        }

        if (s.moment == Moment::loading) {
            // The directory made at the prompt is still empty: an interrupt
            // takes it away, a kill leaves it.
            EXPECT_EQ(fs::exists(dir.dir / "data"), s.sig == SIGKILL);
            if (s.sig == SIGKILL) {
                EXPECT_TRUE(fs::is_empty(dir.dir / "data"));
            }
            continue;
        }
        EXPECT_EQ(dir.read("data.csv"), input);
        auto files = files_under(dir.dir / "data");
        for (auto it = files.begin(); it != files.end();) {
            const bool temporary = it->first.starts_with('.');
            EXPECT_TRUE(!temporary || s.sig == SIGKILL) << it->first << " left behind";
            it = temporary ? files.erase(it) : std::next(it);
        }
        for (const auto& [name, bytes] : files) {
            ASSERT_TRUE(complete.count(name)) << name;
            if (name != "sorvsplit.log") {
                EXPECT_EQ(bytes, complete.at(name)) << name << " is not whole";
            }
        }
        EXPECT_TRUE(files.count("1-alpha.sorv")) << "a finished file is gone";
        const std::string log = files.at("sorvsplit.log");
        if (files.size() == complete.size() && log == complete_log) continue;  // the signal came after the work
        ++cut_while_writing;
        // The log: the complete run's lines up to the cut, then, unless
        // killed, the note of the interrupt, also on the console.
        std::string kept = log;
        if (s.sig != SIGKILL) {
            const std::string note = "*** Run interrupted\r\n";
            ASSERT_TRUE(log.ends_with(note)) << log;
            kept.resize(log.size() - note.size());
            EXPECT_TRUE(contains(r.out, "*** Run interrupted"));
        }
        EXPECT_TRUE(whole_lines(kept));
        EXPECT_EQ(complete_log.compare(0, kept.size(), kept), 0) << kept;
        EXPECT_FALSE(files.count("3-gamma.sorv"));
    }
    EXPECT_GT(cut_while_writing, 0) << "no signal came while a series file was being written";
}

// --- The file-size limit -------------------------------------------------------

// Four hundred rows of ten cells: a transposed output of about 13 KB.
std::string wide_input() {
    std::string text;
    for (int r = 0; r < 400; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (c > 0) text += ',';
            text += std::to_string((r * 7919 + c * 104729) % 1000003);
        }
        text += "\r\n";
    }
    return text;
}

RunResult run_limited(const std::string& program, const fs::path& dir, std::size_t file_size, int sig = 0) {
    RunOptions options;
    options.args = {"data.csv"};
    options.cwd = dir;
    options.input = Input::bytes("");
    options.file_size = file_size;
    if (sig != 0) {
        options.signals.numbers = {sig};
        options.signals.once_shown = "Flipping file";  // the program has started
    }
    options.timeout = 60s;
    return sorv_test::run_program(program, options);
}

// A limit on the size of the files the run writes fails the write like a
// full disk: "Failed to write file", status 1, no temporary file left, an
// output created by the run gone again and an old one (also one with another
// hard link, which is copied over only once the room for it is known to be
// there) as it was.
TEST(FileSizeLimit, SorvflipKeepsTheOutputAsItWas) {
    const std::string input = wide_input();
    Scratch clean_dir;
    clean_dir.write("data.csv", input);
    ASSERT_EQ(run_limited("sorvflip", clean_dir.dir, 0).status, 0);
    const std::string whole = clean_dir.read("data-flipped.csv");
    enum Setup { no_output, old_output, hard_linked_output };
    for (const Setup setup : {no_output, old_output, hard_linked_output}) {
        for (const std::size_t limit : {std::size_t{256}, whole.size() / 2, whole.size() - 1, whole.size()}) {
            SCOPED_TRACE("setup " + std::to_string(setup) + ", limit " + std::to_string(limit));
            Scratch dir;
            dir.write("data.csv", input);
            if (setup != no_output) dir.write("data-flipped.csv", "old\r\n");
            if (setup == hard_linked_output) fs::create_hard_link(dir.dir / "data-flipped.csv", dir.dir / "other.csv");
            const RunResult r = run_limited("sorvflip", dir.dir, limit);
            ASSERT_EQ(r.signal, 0);
            const auto files = files_under(dir.dir);
            for (const auto& [name, bytes] : files) EXPECT_FALSE(hidden(name)) << name;
            EXPECT_EQ(files.at("data.csv"), input);
            if (limit >= whole.size()) {
                EXPECT_EQ(r.status, 0) << r.out;
                EXPECT_EQ(files.at("data-flipped.csv"), whole);
                continue;
            }
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(contains(r.out, "Failed to write file: data-flipped.csv\r\n")) << r.out;
            if (setup == no_output) {
                EXPECT_EQ(files.count("data-flipped.csv"), 0u);
            } else {
                EXPECT_EQ(files.at("data-flipped.csv"), "old\r\n");
            }
            if (setup == hard_linked_output) {
                EXPECT_EQ(files.at("other.csv"), "old\r\n");
            }
        }
    }
}

// sorvsplit under the same limits: every file whole or absent, as when a
// write fails.
TEST(FileSizeLimit, SorvsplitKeepsEveryFileWholeOrAbsent) {
    std::string input = split_input;
    for (int r = 0; r < 300; ++r) input.append(",").append(std::to_string(r)).append(",1.").append(std::to_string(r)).append(",,7,8\r\n");
    const SplitReference whole = split_reference(input);
    const RunResult& reference = whole.run;
    const auto& complete = whole.files;
    ASSERT_EQ(reference.status, 0);
    std::size_t largest = 0;
    for (const auto& [name, bytes] : complete) largest = std::max(largest, bytes.size());
    int failed = 0;
    for (const std::size_t limit : {std::size_t{256}, std::size_t{1024}, largest / 2, largest - 1, largest}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Scratch dir;
        dir.write("data.csv", input);
        const RunResult r = run_limited("sorvsplit", dir.dir, limit);
        ASSERT_EQ(r.signal, 0);
        auto files = files_under(dir.dir);
        EXPECT_EQ(files.at("data.csv"), input);
        files.erase("data.csv");
        if (limit >= largest) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(files, complete);
            continue;
        }
        ++failed;
        EXPECT_EQ(r.status, 1) << r.out;
        expect_split_files_sound(r, files, complete, reference.out);
    }
    EXPECT_EQ(failed, 4);
}

// The signal of the file-size limit, sent from outside while the run goes
// on, changes nothing.
TEST(FileSizeLimit, TheSignalFromOutsideChangesNothing) {
    const std::string input = wide_input();
    Scratch clean_dir;
    clean_dir.write("data.csv", input);
    const RunResult clean = run_limited("sorvflip", clean_dir.dir, 0);
    for (int k = 0; k < 5; ++k) {
        Scratch dir;
        dir.write("data.csv", input);
        const RunResult r = run_limited("sorvflip", dir.dir, 0, SIGXFSZ);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, clean.out);
        EXPECT_EQ(files_under(dir.dir), files_under(clean_dir.dir));
    }
}

}  // namespace
