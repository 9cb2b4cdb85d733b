/*
 * Tells, for one input file of one of the sorv programs, how that program would read it and
 * whether it would run as meant. The file is first read by read_as, which keeps the reader's
 * statements, values and failure; its raw bytes are then read again, and each statement is walked
 * over that text with walk_statement, to find the places (line and column) of empty fields, early
 * slashes, unread text and the point of failure. When the reading succeeded, checks on the whole
 * data follow: values left over, lines of unequal length, constant or collinear columns, and, for
 * the trend filter, its lambda. Findings are gathered through Builder into the Diagnosis in the
 * order they are found; the status and verdict are worked out last, from their severities, and
 * render turns the whole into text.
 */
#include "diagnose.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "hpfilter.h"
#include "layout.h"

namespace check {

namespace {

// At most this many findings of one kind are listed; the rest are counted.
constexpr int kListed = 3;

// Nine significant digits in the stream's default format: 1600 prints as "1600", 2.0 as "2" and
// 1e-20 as "1e-20", as the messages quote them.
std::string num(double v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

// Only a count of exactly 1 takes the singular: "0 values", "1 value", "2 values".
std::string plural(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The names of the header's items, in order.
std::vector<std::string> header_names(Program p) {
    // Indexed by the position of an item in the first read statement, so the order must be the
    // order in which the program reads them; the six of Spectral are the "6 counts and settings"
    // an incomplete header is reported against.
    switch (p) {
        case Program::Reg: return {"k", "n"};
        case Program::Factor: return {"m", "n"};
        case Program::Canon: return {"p", "q", "n"};
        case Program::Spectral: return {"n", "scale", "from", "to", "t0", "dt"};
        case Program::Hpfilt: return {"the first count", "n", "lambda"};
    }
    // Reached only for a value outside the cases above.
    return {};
}

// These three read observations of r.cols values each; Spectral and Hpfilt read a single series.
bool by_rows(Program p) { return p == Program::Reg || p == Program::Factor || p == Program::Canon; }

// Holds references to the raw text and to the diagnosis it fills, so it must not outlive either,
// and the text must not change while it is in use.
struct Builder {
    const std::string& text;
    Diagnosis& d;
    // An offset of -1 leaves line and column at 0, which render prints with no place at all: such
    // findings concern the file as a whole.
    void add(Severity s, int64_t offset, std::string msg) {
        Finding f{s, 0, 0, std::move(msg)};
        if (offset >= 0) {
            const TextPos pos = position_of(text, offset);
            f.line = pos.line;
            f.column = pos.column;
        }
        d.findings.push_back(std::move(f));
    }
    // The same place, in words for a message rather than as the prefix of a finding.
    std::string at(int64_t offset) const {
        const TextPos pos = position_of(text, offset);
        return "line " + std::to_string(pos.line) + ", column " + std::to_string(pos.column);
    }
};

// Item i of the data, in words: "observation 3, value 2" or "value 17".
std::string data_item(const Reading& r, int64_t index) {
    // With r.cols = 3, index 7 gives "observation 3, value 2"; a series, or zero columns, is
    // counted in single values ("value 8").
    if (r.cols > 0 && by_rows(r.program))
        return "observation " + std::to_string(index / r.cols + 1) + ", value " + std::to_string(index % r.cols + 1);
    return "value " + std::to_string(index + 1);
}

// What the counts imply, in words.
std::string counts_note(const Reading& r) {
    const auto& h = r.header;
    const std::string total = plural(r.expected_values, "value", "values") + " in all";
    switch (r.program) {
        case Program::Reg:
            // For "2,3": 3 observations of 3 values each, 2 independent values, then the dependent
            // one, 9 values in all.
            return "k = " + num(h[0]) + ", n = " + num(h[1]) + ": " + plural(r.rows, "observation", "observations") +
                   " of " + std::to_string(r.cols) + " values each (" + plural(r.cols - 1, "independent value", "independent values") +
                   ", then the dependent value), " + total;
        case Program::Factor:
            return "m = " + num(h[0]) + ", n = " + num(h[1]) + ": " + plural(r.rows, "observation", "observations") +
                   " of " + plural(r.cols, "variable", "variables") + ", " + total;
        case Program::Canon:
            // Negative set sizes show as 0: p = -1, q = 2 gives "0 left-hand, then 2 right-hand",
            // while p itself is printed as read.
            return "p = " + num(h[0]) + ", q = " + num(h[1]) + ", n = " + num(h[2]) + ": " +
                   plural(r.rows, "observation", "observations") + " of " + std::to_string(r.cols) + " values each (" +
                   num(std::max(h[0], 0.0)) + " left-hand, then " + num(std::max(h[1], 0.0)) + " right-hand), " + total;
        case Program::Spectral:
            return "n = " + num(h[0]) + ", scale = " + num(h[1]) + ", from = " + num(h[2]) + ", to = " + num(h[3]) +
                   ", t0 = " + num(h[4]) + ", dt = " + num(h[5]) + ": a series of " +
                   plural(r.rows, "value", "values");
        case Program::Hpfilt:
            // The first count of Hpfilt is not part of the note.
            return "n = " + num(h[1]) + ", lambda = " + num(h[2]) + ": a series of " + plural(r.rows, "value", "values");
    }
    return {};
}

// Non-positive counts: read, but nothing (or nothing meaningful) to compute.
void check_counts(Builder& b, const Reading& r, int64_t at) {
    const auto& h = r.header;
    auto warn_if = [&](bool cond, const std::string& msg) {
        if (cond) b.add(Severity::Warning, at, msg);
    };
    switch (r.program) {
        case Program::Reg:
            warn_if(h[0] < 0, "k = " + num(h[0]) + " is read as 0: no independent variables");
            warn_if(h[1] <= 0, "n = " + num(h[1]) + ": no observations, nothing to regress");
            break;
        case Program::Factor:
            warn_if(h[0] <= 0, "m = " + num(h[0]) + ": no variables");
            warn_if(h[1] <= 0, "n = " + num(h[1]) + ": no observations");
            break;
        case Program::Canon:
            // One warning covers either set being empty: p = 1, q = 0 gives a single line.
            warn_if(h[0] <= 0 || h[1] <= 0, "p = " + num(h[0]) + ", q = " + num(h[1]) + ": one of the two sets is empty");
            warn_if(h[2] <= 0, "n = " + num(h[2]) + ": no observations");
            break;
        case Program::Spectral:
            warn_if(h[0] <= 0, "n = " + num(h[0]) + ": an empty series");
            break;
        case Program::Hpfilt:
            warn_if(h[1] <= 0, "n = " + num(h[1]) + ": an empty series, the output is left empty");
            break;
    }
}

// The centred columns of a group, tested one after another against those
// before them (modified Gram-Schmidt in double precision): a column left with
// (next to) nothing is constant, or an exact combination of the others.
void check_columns(Builder& b, const Reading& r, const std::vector<int64_t>& group,
                   const std::vector<std::string>& names, const std::string& group_name) {
    const int64_t n = r.rows;
    std::vector<std::vector<double>> basis;
    for (std::size_t g = 0; g < group.size(); ++g) {
        const int64_t j = group[g];
        std::vector<double> c(static_cast<std::size_t>(n));
        double mean = 0;
        for (int64_t i = 0; i < n; ++i) mean += r.data[static_cast<std::size_t>(i * r.cols + j)];
        // n is positive here: check_data_columns returns before this when there are no
        // observations.
        mean /= static_cast<double>(n);
        double norm0 = 0;
        for (int64_t i = 0; i < n; ++i) {
            c[i] = r.data[static_cast<std::size_t>(i * r.cols + j)] - mean;
            norm0 += c[i] * c[i];
        }
        // Only an exact zero counts: every value equals the mean, so the first row's value stands
        // for them all.
        if (norm0 == 0) {
            b.add(Severity::Warning, -1,
                  names[g] + " is constant (every value is " + num(r.data[static_cast<std::size_t>(j)]) +
                      "): its standard deviation is 0, and the results are meaningless");
            continue;
        }
        // Each projection uses c as already reduced by the basis vectors before it, which holds up
        // better in rounding than projecting the original column against all of them.
        for (const auto& q : basis) {
            double dot = 0;
            for (int64_t i = 0; i < n; ++i) dot += q[i] * c[i];
            for (int64_t i = 0; i < n; ++i) c[i] -= dot * q[i];
        }
        double norm = 0;
        for (double v : c) norm += v * v;
        // Squared lengths, so the remainder must be under 1e-9 of the centred column's length. In
        // collinear_regressors, column 2 (2, 4, 6, 8) centres to twice column 1's centred values,
        // and nothing is left.
        if (norm <= 1e-18 * norm0) {
            std::string why = names[g] + " is an exact linear combination of the " + group_name + " before it";
            // n centred columns of n values lie in a space of n - 1 dimensions, so with no more
            // observations than columns some column must come out collinear; the note says why.
            if (n <= static_cast<int64_t>(group.size())) why += " (there are only " + plural(n, "observation", "observations") + ")";
            b.add(Severity::Warning, -1, why + ": the results are meaningless");
            continue;
        }
        norm = std::sqrt(norm);
        // Kept columns are scaled to unit length, so each projection above is a plain dot product.
        for (double& v : c) v /= norm;
        basis.push_back(std::move(c));
    }
}

// Beyond this many operations (observations x columns squared) the columns
// are not tested: the test would take far longer than the program's run.
constexpr double kMaxColumnWork = 4e9;

// Checks the columns of the data by the groups in which each program uses them. At the limit, 1000
// observations of 2000 columns make exactly 4e9 and are still tested, since the test is strictly
// greater.
void check_data_columns(Builder& b, const Reading& r) {
    if (r.rows <= 0 || r.cols <= 0) return;
    if (static_cast<double>(r.rows) * static_cast<double>(r.cols) * static_cast<double>(r.cols) > kMaxColumnWork) {
        b.add(Severity::Note, -1, "the columns are too many for the test of constant and collinear columns: not tested");
        return;
    }
    std::vector<int64_t> group;
    std::vector<std::string> names;
    switch (r.program) {
        case Program::Reg: {
            for (int64_t j = 0; j + 1 < r.cols; ++j) {
                group.push_back(j);
                names.push_back("independent variable " + std::to_string(j + 1) + " (column " + std::to_string(j + 1) + ")");
            }
            check_columns(b, r, group, names, "independent variables");
            // Tested alone with an empty basis, the dependent column can only be found constant:
            // its remainder is its whole centred self, never under the threshold.
            check_columns(b, r, {r.cols - 1}, {"the dependent variable (column " + std::to_string(r.cols) + ")"}, "");
            break;
        }
        case Program::Factor:
            for (int64_t j = 0; j < r.cols; ++j) {
                group.push_back(j);
                names.push_back("variable " + std::to_string(j + 1) + " (column " + std::to_string(j + 1) + ")");
            }
            check_columns(b, r, group, names, "variables");
            break;
        case Program::Canon: {
            // The header holds doubles: p is truncated, and a negative value makes the left group
            // empty and every column right-hand. Each set is tested only within itself, so a
            // column of one set that is a multiple of a column of the other goes unreported
            // (collinear_across_sets).
            const int64_t p = std::max<int64_t>(static_cast<int64_t>(r.header[0]), 0);  // a negative count is read as 0
            for (int64_t j = 0; j < p; ++j) {
                group.push_back(j);
                names.push_back("left-hand variable " + std::to_string(j + 1) + " (column " + std::to_string(j + 1) + ")");
            }
            check_columns(b, r, group, names, "left-hand variables");
            group.clear();
            names.clear();
            for (int64_t j = p; j < r.cols; ++j) {
                group.push_back(j);
                names.push_back("right-hand variable " + std::to_string(j - p + 1) + " (column " + std::to_string(j + 1) + ")");
            }
            check_columns(b, r, group, names, "right-hand variables");
            break;
        }
        // A series has no columns to compare.
        default: break;
    }
}

// The trend filter run on the series. A lambda so small that its recursion
// overflows (0, or below about 1.1e-16) gives the series itself as the trend
// (a negative one gives not-a-numbers), and just above that the arithmetic
// is not to be trusted: the manual asks for lambda above 1e-15.
void check_lambda(Builder& b, const Reading& r, int64_t lambda_at) {
    const int64_t n = r.rows;
    const double lambda = r.header[2];
    if (n < 2 || static_cast<int64_t>(r.data.size()) != n || !(lambda < 1e-15)) return;
    for (double v : r.data)
        if (!std::isfinite(v)) return;
    // Scratch space sized as passed: d and t of n each, work of 3 * n.
    std::vector<double> d(n), t(n), work(3 * n);
    hpfilt_trend(r.data.data(), d.data(), t.data(), work.data(), static_cast<int32_t>(n), lambda);
    bool finite = true, series = true;
    for (int64_t i = 0; i < n; ++i) {
        finite = finite && std::isfinite(t[i]);
        // Exact equality with the input, value by value: this is the trend taking the series
        // itself.
        series = series && t[i] == r.data[i];
    }
    std::string text = "lambda = " + num(lambda);
    if (!finite) {
        // A negative lambda that makes not-a-numbers is described differently from a tiny positive
        // one.
        text += lambda >= 0 ? " is so small that the filter's recursion overflows: the trend is written as not-a-numbers"
                            : ": the filter's recursion divides by zero or worse: the trend is written as not-a-numbers";
    } else if (series) {
        text += " is so small that the filter's recursion overflows: the trend is written as the series itself";
    } else {
        text += " is below 1e-15, where the filter's arithmetic is not to be trusted: the trend may be far from the series";
    }
    // Placed at lambda's own field, so the column points at the number to change.
    b.add(Severity::Warning, lambda_at, text + " (a very small positive lambda means a trend close to the series itself)");
}

}  // namespace

// Refuses a file that exists but is not regular, then reads it as the program would, and then
// reads its raw bytes, to which every offset in the findings refers.
Diagnosis diagnose(const ProgramInfo& program, const std::string& path) {
    Diagnosis d;
    d.file = path;
    d.program = &program;
    // Only a regular file can be read twice (by the reader, then for the
    // places): a FIFO's data would be taken from the program it is meant for.
    struct stat info;
    // A stat that fails (a missing file, say) does not stop here: read_as then reports the open
    // failure the way the program would meet it.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        d.findings.push_back({Severity::Error, 0, 0, "not a regular file: sorvcheck reads regular files only"});
        d.verdict = "cannot be checked";
        d.status = 3;
        return d;
    }
    // The raw text is read only if read_as could open the file; binary mode keeps every CR byte,
    // so offsets match the reader's.
    const Reading r = read_as(program.program, path);
    std::string text;
    if (!r.open_failed) {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Builder b{text, d};
    const std::string prog = program.name;
    const auto size = static_cast<int64_t>(text.size());

    if (r.open_failed) {
        // A missing file gets its own message: the program would create it empty, and the check
        // must say so without doing it.
        if (r.failure_code == ENOENT) {
            b.add(Severity::Error, -1,
                  "no such file: " + prog + " would create it empty and stop with \"list in: end of file\"");
        } else {
            b.add(Severity::Error, -1, "cannot be read: " + prog + " would stop with \"" + r.failure_line + "\"");
        }
    }
    // Things of the whole text that the reader takes differently from what a
    // reader of the file sees.
    const bool bom = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    int64_t lone_cr = -1;
    for (int64_t i = 0; i < size; ++i) {
        if (text[i] == '\r' && (i + 1 == size || text[i + 1] != '\n')) {
            lone_cr = i;
            break;
        }
    }
    if (lone_cr >= 0)
        b.add(Severity::Warning, lone_cr,
              "a line ends with CR alone (not CR LF or LF): the reader does not take it for a line end, "
              "so the lines run together");

    // The counts, as soon as they are read: what they imply also explains a
    // failure in the data.
    if (!r.open_failed && !r.statements.empty() && r.statements.front().end >= 0 &&
        (!r.failed || r.statements.size() > 1))
        b.add(Severity::Note, r.statements.front().begin, counts_note(r));

    // Per-statement state: names labels the header's items, and the three counters let only
    // kListed findings of each kind be listed while the rest are counted.
    const std::vector<std::string> names = header_names(program.program);
    const bool rows = by_rows(program.program);
    bool refused_reported = false;
    int nulls = 0, slashes = 0, extra_lines = 0;
    int64_t last_data_end = -1;  // where the data the program reads end
    bool prev_at_end = false;    // the statement before met the end of the file
    // The at-end state the last statement was walked with, kept so that the walk can be repeated
    // after the loop.
    bool last_prev_at_end = false;

    // Nothing is walked when the file could not be opened: there is no text.
    for (std::size_t si = 0; si < r.statements.size() && !r.open_failed; ++si) {
        const ReadStatement& st = r.statements[si];
        const bool header = st.first_value < 0;
        // The statement the reader failed in is the one with no end.
        const bool failed_here = r.failed && st.end < 0;
        last_prev_at_end = prev_at_end;
        // The walk takes the previous statement's at-end state, so statements must be walked in
        // order, one after another.
        const StatementWalk w = walk_statement(text, st.begin, st.integer, prev_at_end);
        prev_at_end = w.at_end;
        // A failed statement must not walk to a normal end, and any other must end where the
        // reader's ended; a mismatch means the positions reported are off.
        if (failed_here ? (w.how == WalkEnd::Filled || w.how == WalkEnd::Slash) : w.end != st.end)
            ++d.walk_disagreements;
        auto item_name = [&](std::size_t k) {
            return header ? names[k] : data_item(r, st.first_value + static_cast<int64_t>(k));
        };
        // Empty fields.
        for (std::size_t k = 0; k < w.items.size(); ++k) {
            if (!w.items[k].null) continue;
            // Every empty field is counted, but only the first kListed get a place of their own.
            if (++nulls <= kListed)
                b.add(Severity::Warning, w.items[k].offset,
                      "an empty field is a null value: " + item_name(k) + " keeps the value it had (0)");
        }
        // A slash before the statement's last item.
        if (w.how == WalkEnd::Slash && !failed_here) {
            // The items before the slash were filled, so k is the index of the first item left as
            // it was.
            const std::size_t k = w.items.size();
            if (++slashes <= kListed)
                b.add(Severity::Warning, w.stop,
                      "a \"/\" ends the statement early: " + item_name(k) +
                          (k + 1 < st.integer.size() ? " and the items after it keep the values they had (0)"
                                                     : " keeps the value it had (0)"));
        }
        // Text left on the statement's last line.
        if (!failed_here && w.rest_end > w.rest_begin && (header || rows || si + 1 < r.statements.size())) {
            // For a series, text left after its last statement is counted below as values left
            // over, which is why the condition above skips that case.
            const std::string q = quote(text, w.rest_begin, w.rest_end);
            const std::size_t last = st.integer.size() - 1;
            std::string last_value;
            if (header) last_value = names[last] + " = " + num(r.header[last]);
            // In "5,1,1,2,1990,1/12", dt is complete at "1", and the "/12" that follows at column
            // 15 is what is passed over.
            if (text[w.rest_begin] == '/') {
                b.add(Severity::Warning, w.rest_begin,
                      "\"" + q + "\" is not read: the statement ends after " + (header ? last_value : item_name(last)) +
                          ", and a \"/\" ends a statement");
            } else if (header) {
                b.add(Severity::Warning, w.rest_begin,
                      "\"" + q + "\" after the last count or setting (" + last_value + ") is not read");
            } else if (++extra_lines <= kListed) {
                int64_t extra = 0;
                // In k_too_small, "1,2,3,4,10" leaves "10": 1 value after the 4 of observation 1
                // (first_value 0, divided by 4, plus 1).
                for (const LineCount& c : values_per_line(text, w.rest_begin, w.rest_end)) extra += c.count;
                b.add(Severity::Warning, w.rest_begin,
                      plural(extra, "value", "values") + " after the " + std::to_string(st.integer.size()) +
                          " of observation " + std::to_string(st.first_value / std::max<int64_t>(r.cols, 1) + 1) +
                          " " + (extra == 1 ? "is" : "are") + " not read (\"" + q + "\")");
            }
        }
        if (!failed_here) {
            // The reader's end of the last statement read whole; the checks on what is left over
            // start here.
            last_data_end = st.end;
            continue;
        }
        // The statement the program stops in.
        refused_reported = true;
        const std::string stops = prog + " stops with \"" + r.failure_line + "\"";
        if (w.how == WalkEnd::EndOfFile) {
            // The end of the data in the whole file, where the reader met the end of the file.
            const int64_t end = end_of_data(text, 0, size);
            if (st.integer.empty()) {
                b.add(Severity::Error, end,
                      "the file ends here: a read statement with no values to take (the counts call for none) "
                      "still needs a line of its own, and none is left: " + stops);
            } else if (header) {
                // items.size() is the index of the first header item not read: "5,1,1" fills 3, so
                // the file ends before names[3], "to".
                b.add(Severity::Error, end,
                      "the file ends before " + names[w.items.size()] + " (the input starts with " +
                          std::to_string(names.size()) + " counts and settings): " + stops);
            } else {
                // Values read before the end of the file. For sorvreg with "1,4", 8 values are
                // called for and 6 are read: 6 % 2 == 0, so "3 whole observations, n = 4". For
                // sorvcanon "1,2,2", 5 of 6 are read: observation 2 has 2 of its 3.
                const int64_t got = st.first_value + static_cast<int64_t>(w.items.size());
                std::string msg = "the data end here, after " + std::to_string(got) + " of the " +
                                  std::to_string(r.expected_values) + " values the counts call for";
                if (rows && r.cols > 0 && got % r.cols == 0)
                    msg += " (" + plural(got / r.cols, "whole observation", "whole observations") + ", n = " +
                           std::to_string(r.rows) + ")";
                else if (rows)
                    msg += " (observation " + std::to_string(got / r.cols + 1) + " has " + std::to_string(got % r.cols) +
                           " of its " + std::to_string(r.cols) + ")";
                b.add(Severity::Error, end, msg + ": " + stops);
            }
        } else if (w.how == WalkEnd::Refused) {
            const std::size_t k = w.items.size();
            const std::string q = quote(text, w.stop, size);
            // A walk that stopped after the statement's last item has no item to name.
            std::string what = k < st.integer.size() ? item_name(k) : "the next item";
            std::string msg;
            // The mark is only recognised as the cause when the reader refused the very first
            // byte.
            if (bom && w.stop == 0) {
                msg = "the file starts with a UTF-8 byte-order mark (invisible; some spreadsheets write it): "
                      "the reader refuses it: ";
            } else if (w.bad_repeat) {
                msg = "\"" + q + "\": a repetition count \"r*\" must be a positive whole number: ";
            } else if (r.failure_code == 115 || (k < st.integer.size() && st.integer[k] && r.failure_code != 112)) {
                msg = "\"" + q + "\" is read for " + what + ", which must be an integer (no point, no exponent): ";
            } else if (w.stop < size && text[w.stop] == '\r') {
                msg = "a CR alone is not a line end to the reader (" + what + "): ";
            } else {
                msg = "\"" + q + "\" is not a number (" + what + "): ";
            }
            // Placed where the walk stopped, on the first character the reader would not take.
            b.add(Severity::Error, w.stop, msg + stops);
        } else {
            // The statement was filled: what failed came after it.
            b.add(Severity::Error, st.begin, stops);
        }
    }
    // The counted rest of each kind, with no place, after the listed ones.
    if (nulls > kListed)
        b.add(Severity::Warning, -1, "and " + plural(nulls - kListed, "more empty field", "more empty fields"));
    if (slashes > kListed)
        b.add(Severity::Warning, -1, "and " + plural(slashes - kListed, "more statement", "more statements") + " ended early by \"/\"");
    if (extra_lines > kListed)
        b.add(Severity::Warning, -1,
              "and " + plural(extra_lines - kListed, "more observation", "more observations") + " with values not read");

    // A failure after the last statement: the stores the counts call for.
    if (r.failed && !r.open_failed && !refused_reported) {
        // The reader failed, yet every statement walked ended without failing: what is left is the
        // storage the counts make the program allocate.
        b.add(Severity::Error, r.statements.empty() ? -1 : r.statements.front().begin,
              "the counts call for more memory than can be had: " + prog + " stops with \"" + r.failure_line + "\"");
    }

    if (!r.failed) {
        // The whole-data checks run only on a reading that did not fail, and take the first
        // statement to be the header.
        const ReadStatement& h = r.statements.front();
        check_counts(b, r, h.begin);
        // The data start where the header statement ends.
        const int64_t data_begin = h.end;
        // Where the data the program reads end, and what follows.
        int64_t read_end = last_data_end;
        int64_t last_value_end = last_data_end;
        const ReadStatement& last = r.statements.back();
        // Walked again with the state it had in the loop, to find any text after its last value.
        const StatementWalk lw = walk_statement(text, last.begin, last.integer, last_prev_at_end);
        if (lw.rest_end > lw.rest_begin) {
            last_value_end = lw.rest_begin;
            // A series is one statement: what its last line holds after the
            // last value belongs to what is left over (an observation's extra
            // values are reported above).
            if (!rows) read_end = lw.rest_begin;
        }
        int64_t left = 0, left_at = -1;
        for (const LineCount& c : values_per_line(text, read_end, size)) {
            if (left_at < 0) left_at = c.offset;
            left += c.count;
        }
        // The end of the last value read, found in the text up to last_value_end.
        const int64_t data_end = end_of_data(text, 0, last_value_end);
        if (left > 0) {
            b.add(Severity::Warning, left_at,
                  "values left over: the " + plural(r.expected_values, "value", "values") + " the counts call for end at " +
                      b.at(data_end) + "; " + plural(left, "more value follows", "more values follow") + " and " +
                      (left == 1 ? "is" : "are") + " not read");
        }
        // The values on each line of the data as written, what is left over included.
        std::vector<LineCount> lines = values_per_line(text, data_begin, size);
        // The last line of a series may hold fewer values without anything being wrong, so it is
        // left out of the comparison.
        if (!rows && lines.size() > 1) lines.pop_back();  // a series' last line may be short
        if (lines.size() > 1) {
            const int64_t first = lines.front().count;
            // differ counts the lines unlike the first; the first of them gives the place and the
            // count shown.
            int64_t differ = 0, first_differ = -1, first_count = 0;
            for (const LineCount& c : lines) {
                if (c.count != first) {
                    if (first_differ < 0) {
                        first_differ = c.offset;
                        first_count = c.count;
                    }
                    ++differ;
                }
            }
            if (differ > 0) {
                b.add(Severity::Warning, first_differ,
                      "this line holds " + plural(first_count, "value", "values") + " where the first line of the data holds " +
                          std::to_string(first) + " (" + plural(differ, "line differs", "lines differ") + ")");
            } else if (rows && first > r.cols) {
                std::string would;
                // In k_too_small, every line holds 5 values and each observation 4, so k = 4 would
                // match the lines.
                if (program.program == Program::Reg) would = "k = " + std::to_string(first - 1);
                if (program.program == Program::Factor) would = "m = " + std::to_string(first);
                if (program.program == Program::Canon) would = "p + q = " + std::to_string(first);
                b.add(Severity::Warning, lines.front().offset,
                      "every line of the data holds " + std::to_string(first) + " values, but each observation is " +
                          std::to_string(r.cols) + " values; " + would + " would match the lines");
            } else if (!rows && first == 2) {
                // A series written as two columns per line: each line holds 2 values, so with no
                // line different from the first, this says why that is a trap.
                b.add(Severity::Warning, lines.front().offset,
                      "every line of the data holds 2 values: " + prog +
                          " reads one series, line after line, so a second column (a date, say) is read as part of it");
            }
        }
        // Runs on the parsed values, whatever the layout of the lines.
        check_data_columns(b, r);
        if (program.program == Program::Hpfilt) {
            // The header is walked again to find lambda, its third item; without a third, the
            // finding goes at the header's start.
            const StatementWalk hw = walk_statement(text, h.begin, h.integer);
            check_lambda(b, r, hw.items.size() > 2 ? hw.items[2].offset : h.begin);
        }
        // The closing note of the data's end is given only when the values exactly fill the
        // counts, with no values left over; if whole observations left values unread, it says
        // where the values read end instead.
        if (data_end > data_begin && left == 0 && r.expected_values > 0)
            b.add(Severity::Note, data_end,
                  extra_lines > 0 ? "the values the program reads end here: the " +
                                        plural(r.expected_values, "value", "values") + " the counts call for"
                                  : "the data end here, with exactly the " +
                                        plural(r.expected_values, "value", "values") + " the counts call for");
    }

    // The status comes from the severities of all findings, and a failed reading counts as failing
    // even when no error was added for it.
    bool warned = false, failed = false;
    for (const Finding& f : d.findings) {
        warned = warned || f.severity == Severity::Warning;
        failed = failed || f.severity == Severity::Error;
    }
    if (failed || r.failed) {
        d.status = 2;
        d.verdict = prog + " would fail";
    } else if (warned) {
        d.status = 1;
        d.verdict = prog + " would run, but probably not as meant (see the warnings)";
    } else {
        d.status = 0;
        d.verdict = prog + " would run as meant";
    }
    return d;
}

// One line per finding as "file:line:column: severity: text"; a line of 0 leaves out the place, as
// in "factorin.csv: warning: ...". The verdict always comes last, also after the file's name.
std::string render(const Diagnosis& d) {
    std::string out;
    for (const Finding& f : d.findings) {
        out += d.file;
        if (f.line > 0) out += ":" + std::to_string(f.line) + ":" + std::to_string(f.column);
        out += f.severity == Severity::Error ? ": error: " : f.severity == Severity::Warning ? ": warning: " : ": note: ";
        out += f.text + "\n";
    }
    out += d.file + ": " + d.verdict + "\n";
    return out;
}

}  // namespace check
