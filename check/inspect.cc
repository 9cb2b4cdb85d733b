/*
 * Reads an input file the way one of the analysis programs would, so that the checker can later
 * say where its reading stops and why. read_as sets a fatal hook that throws ReadFailure, opens
 * unit 11, and hands control to the reader for the program. That reader records every read
 * statement through Statements, takes stores of the program's sizes, reads the rows, and copies
 * them into Reading::data. A failure thrown from any reader or from opening the file ends only
 * this reading. On every way out, the hook is taken down and the unit is closed where it was
 * opened.
 */
#include "inspect.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "cross_products.h"
#include "recio.h"

namespace check {

namespace {

constexpr int32_t kUnit = 11;
constexpr int64_t kReadBlock = 64;  // sorvcanon's block of observations

// Thrown by the fatal report's hook: the reading ends where the program's run
// would.
struct ReadFailure {
    int32_t code;
    std::string line;
};

// The hook's target: it formats the report's first line into a 512-byte buffer and then throws
// instead of returning. The throw unwinds from inside the reader back to read_as.
[[noreturn]] void throw_failure(int32_t code, std::string_view context) {
    char buf[512];
    fatal_message_line(code, context, buf, sizeof buf);
    throw ReadFailure{code, buf};
}

// One statement, with the offsets where it began and ended.
struct Statements {
    Reading& r;
    // The statement is pushed before it is read, so a statement whose read throws stays in the
    // list with its end at -1.
    void read(std::vector<bool> integer, int64_t first_value, std::initializer_list<ReadItem> items) {
        ReadStatement s;
        s.begin = unit_read_offset(kUnit);
        s.integer = std::move(integer);
        s.first_value = first_value;
        r.statements.push_back(s);
        read_list(kUnit, items);
        r.statements.back().end = unit_read_offset(kUnit);
    }
};

// Flags for count items, none of which must be an integer.
std::vector<bool> reals(int64_t count) { return std::vector<bool>(static_cast<std::size_t>(count), false); }

// The rows, row by row: one statement per observation.
void read_rows(Statements& st, Reading& r, Store<float>& x) {
    // Row i is its own statement, and its first value has the index i*cols. For example, with 3
    // columns, row 2 starts at value 6 and fills x[6..8].
    const auto cols = static_cast<std::size_t>(r.cols);
    for (int64_t i = 0; i < r.rows; ++i)
        st.read(reals(r.cols), i * r.cols, {std::span<float>(x.data() + static_cast<std::size_t>(i) * cols, cols)});
}

// Widens count values into r.data as doubles; p must hold at least count of them.
template <class T>
void keep(Reading& r, const T* p, int64_t count) {
    r.data.assign(p, p + count);
}

void read_reg(Statements& st, Reading& r) {
    int32_t k = 0, n = 0;
    st.read({true, true}, -1, {&k, &n});
    // The header keeps the counts as read, negatives included. Only the sizes below are clamped to
    // zero.
    r.header = {double(k), double(n)};
    k = std::max(k, 0);
    n = std::max(n, 0);
    r.rows = n;
    // k+1 is taken in 64 bits, so a k of INT32_MAX does not overflow.
    r.cols = int64_t{k} + 1;
    Store<float> stack(store_count({n, int64_t{k} + 1}));
    read_rows(st, r, stack);
    // The regression's own stores, which sorvreg takes once the input is read.
    const int64_t m = int64_t{k} + 1;
    Store<float> mean(store_count({m})), cross(store_count({m, m})), dev(store_count({kCrossBlock, m}));
    Store<float> corr(store_count({k, k})), sd(store_count({k})), ssq(store_count({k})), ry(store_count({k}));
    Store<float> beta(store_count({k})), b(store_count({k})), seb(store_count({k}));
    Store<int32_t> prow(store_count({k})), pcol(store_count({k}));
    keep(r, stack.data(), r.rows * r.cols);
}

void read_factor(Statements& st, Reading& r) {
    int32_t m = 0, n = 0;
    st.read({true, true}, -1, {&m, &n});
    r.header = {double(m), double(n)};
    // A negative m becomes 0 here, so the unsigned products below cannot wrap.
    const uint64_t m64 = m > 0 ? static_cast<uint64_t>(m) : 0;
    // The program's stores, all taken before the observations are read.
    Store<float> x(store_count({n, m}));
    // The packed store holds a triangle with its diagonal: m = 4 gives 10 values.
    Store<float> mean(m64), sd(m64), ss(m64), packed(m64 * (m64 + 1) / 2);
    Store<float> v(store_count({m, m})), c(m64), dev(m64 * kCrossBlock);
    r.rows = std::max(n, 0);
    r.cols = static_cast<int64_t>(m64);
    read_rows(st, r, x);
    keep(r, x.data(), r.rows * r.cols);
}

void read_canon(Statements& st, Reading& r) {
    int32_t p = 0, q = 0, n = 0;
    st.read({true, true, true}, -1, {&p, &q, &n});
    r.header = {double(p), double(q), double(n)};
    p = std::max(p, 0);
    q = std::max(q, 0);
    n = std::max(n, 0);
    const int64_t t = int64_t{p} + q;
    // The program's stores, the t x t ones first.
    Store<float> rx(store_count({t, t}));
    // For p = 2 and q = 3 (so t = 5) this is max(25, 6 + 18) = 25.
    Store<float> work4(std::max(store_count({t, t}), store_count({p, q}) + store_count({2, q, q})));
    // Half of t*(t+1): t = 5 gives 15.
    Store<float> packed(store_count({t, t + 1}) / 2);
    Store<float> x(store_count({n, t}));
    Store<float> row(store_count({t})), means(store_count({t})), stds(store_count({t}));
    Store<float> dsum(store_count({t})), dev(store_count({t})), tmean(store_count({t}));
    Store<float> roots(store_count({q})), wilks(store_count({q})), cancorr(store_count({q}));
    Store<float> chi2(store_count({q}));
    Store<int32_t> df(store_count({q})), pivots(store_count({2, p}));
    Store<float> rcoef(store_count({q, q})), lcoef(store_count({p, q}));
    Store<float> lint(store_count({q})), rint(store_count({q}));
    // At most one block of 64 rows: n = 100 gives 64, and n = 10 gives 10.
    const int64_t block_rows = std::min<int64_t>(n, kReadBlock);
    Store<float> block(store_count({block_rows, t}));
    r.rows = n;
    r.cols = t;
    read_rows(st, r, x);  // row-major here; the program puts them in columns
    keep(r, x.data(), r.rows * r.cols);
}

void read_spectral(Statements& st, Reading& r) {
    int32_t n = 0, scale = 0, from = 0, to = 0;
    double t0 = 0, dt = 0;
    // Four integers, then the two reals t0 and dt.
    st.read({true, true, true, true, false, false}, -1, {&n, &scale, &from, &to, &t0, &dt});
    r.header = {double(n), double(scale), double(from), double(to), t0, dt};
    Store<float> x(store_count({n}));
    r.rows = std::max(n, 0);
    r.cols = 1;
    // All n values are read by one statement whose first value has index 0.
    st.read(reals(r.rows), 0, {x.span()});
    keep(r, x.data(), r.rows);
}

void read_hpfilt(Statements& st, Reading& r) {
    int16_t first = 0;
    int32_t n = 0;
    double lambda = 0;
    st.read({true, true, false}, -1, {&first, &n, &lambda});
    r.header = {double(first), double(n), lambda};
    Store<double> block(store_count({n, 6}));
    r.rows = std::max(n, 0);
    r.cols = 1;
    // With no observations, no data statement is recorded and r.data stays empty.
    if (n <= 0) return;
    st.read(reals(n), 0, {std::span<double>(block.data(), static_cast<std::size_t>(n))});
    keep(r, block.data(), n);
}

}  // namespace

// A function-local static built once, so the pointers handed out by the lookups below stay valid
// for the rest of the run.
const std::vector<ProgramInfo>& programs() {
    static const std::vector<ProgramInfo> all = {
        {Program::Reg, "sorvreg", "regin.csv"},         {Program::Factor, "sorvfactor", "factorin.csv"},
        {Program::Canon, "sorvcanon", "canonin.csv"},   {Program::Spectral, "sorvspec", "specin.csv"},
        {Program::Hpfilt, "sorvhpfilt", "sorvextin.csv"},
    };
    return all;
}

// Only the last path component is compared, and exactly. For example, "data/regin.csv" matches,
// but "data/RegIn.csv" does not.
const ProgramInfo* program_for_file(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const ProgramInfo& p : programs())
        if (base == p.input) return &p;
    return nullptr;
}

const ProgramInfo* program_named(const std::string& name) {
    for (const ProgramInfo& p : programs())
        if (name == p.name) return &p;
    return nullptr;
}

Reading read_as(Program program, const std::string& path) {
    Reading r;
    r.program = program;
    Statements st{r};
    // The hook is set before the open, so a failure to open is also caught as a ReadFailure.
    set_fatal_hook(throw_failure);
    try {
        open_input_unit(kUnit, path);
    } catch (const ReadFailure& f) {
        // After a failed open, nothing was read: no statements, rows and cols at 0, and
        // expected_values 0.
        r.failed = r.open_failed = true;
        r.failure_code = f.code;
        r.failure_line = f.line;
        set_fatal_hook(nullptr);
        return r;
    }
    // A failure while reading is recorded, and the code falls through so that the unit is still
    // closed and expected_values is still set.
    try {
        switch (program) {
            case Program::Reg: read_reg(st, r); break;
            case Program::Factor: read_factor(st, r); break;
            case Program::Canon: read_canon(st, r); break;
            case Program::Spectral: read_spectral(st, r); break;
            case Program::Hpfilt: read_hpfilt(st, r); break;
        }
    } catch (const ReadFailure& f) {
        r.failed = true;
        r.failure_code = f.code;
        r.failure_line = f.line;
    }
    try {
        close_unit(kUnit);
    } catch (const ReadFailure&) {
        // A file only read has nothing to write out on closing.
    }
    set_fatal_hook(nullptr);
    const uint64_t total = store_count({r.rows, r.cols});
    // store_count gives an unsigned product; one beyond INT64_MAX is held at INT64_MAX.
    r.expected_values = total > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(total);
    return r;
}

}  // namespace check
