// sorvhpfilt from end to end: the trend it writes against the
// Hodrick-Prescott trend solved here directly, (I + lambda K'K) t = y with K
// the second-difference matrix, by a banded Cholesky factorisation in double
// precision; the shape of the output file; and the ends of a run by signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

using sorv_test::Scratch;

// The symmetric five-band matrix A = I + lambda K'K: a0(i) = A(i, i),
// a1(i) = A(i, i+1), a2(i) = A(i, i+2).
struct Bands {
    std::vector<double> a0, a1, a2;
};

Bands hp_matrix(std::size_t n, double lambda) {
    Bands a{std::vector<double>(n, 1.0), std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    const double c[3] = {1.0, -2.0, 1.0};
    for (std::size_t k = 0; k + 2 < n; ++k) {
        for (int p = 0; p < 3; ++p) {
            a.a0[k + p] += lambda * c[p] * c[p];
            if (p < 2) a.a1[k + p] += lambda * c[p] * c[p + 1];
        }
        a.a2[k] += lambda * c[0] * c[2];
    }
    return a;
}

// A = L L' with L lower triangular of bandwidth 2; solves A x = b.
struct BandCholesky {
    std::vector<double> l0, l1, l2;  // L(i, i), L(i, i-1), L(i, i-2)
};

BandCholesky factor(const Bands& a) {
    const std::size_t n = a.a0.size();
    BandCholesky f{std::vector<double>(n), std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= 2) f.l2[i] = a.a2[i - 2] / f.l0[i - 2];
        if (i >= 1) f.l1[i] = (a.a1[i - 1] - (i >= 2 ? f.l2[i] * f.l1[i - 1] : 0.0)) / f.l0[i - 1];
        f.l0[i] = std::sqrt(a.a0[i] - f.l1[i] * f.l1[i] - f.l2[i] * f.l2[i]);
    }
    return f;
}

std::vector<double> solve(const BandCholesky& f, const std::vector<double>& b) {
    const std::size_t n = b.size();
    std::vector<double> z(n), x(n);
    for (std::size_t i = 0; i < n; ++i) {
        double s = b[i];
        if (i >= 1) s -= f.l1[i] * z[i - 1];
        if (i >= 2) s -= f.l2[i] * z[i - 2];
        z[i] = s / f.l0[i];
    }
    for (std::size_t k = n; k-- > 0;) {
        double s = z[k];
        if (k + 1 < n) s -= f.l1[k + 1] * x[k + 1];
        if (k + 2 < n) s -= f.l2[k + 2] * x[k + 2];
        x[k] = s / f.l0[k];
    }
    return x;
}

// The trend minimising sum (y - t)^2 + lambda sum (second differences of t)^2.
// With a large lambda the system is badly conditioned (about 16 lambda), so
// the double-precision solution is refined with residuals formed in extended
// precision.
std::vector<double> reference_trend(const std::vector<double>& y, double lambda) {
    const std::size_t n = y.size();
    const Bands a = hp_matrix(n, lambda);
    const BandCholesky f = factor(a);
    std::vector<double> t = solve(f, y);
    for (int round = 0; round < 4; ++round) {
        std::vector<double> r(n);
        for (std::size_t i = 0; i < n; ++i) {
            long double s = y[i];
            s -= static_cast<long double>(a.a0[i]) * t[i];
            if (i + 1 < n) s -= static_cast<long double>(a.a1[i]) * t[i + 1];
            if (i + 2 < n) s -= static_cast<long double>(a.a2[i]) * t[i + 2];
            if (i >= 1) s -= static_cast<long double>(a.a1[i - 1]) * t[i - 1];
            if (i >= 2) s -= static_cast<long double>(a.a2[i - 2]) * t[i - 2];
            r[i] = static_cast<double>(s);
        }
        const std::vector<double> dt = solve(f, r);
        for (std::size_t i = 0; i < n; ++i) t[i] += dt[i];
    }
    return t;
}

std::string exact(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A series with a trend, a cycle and some deterministic noise.
std::vector<double> series(std::size_t n) {
    std::vector<double> y(n);
    uint32_t state = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
        y[i] = 2700.0 + 15.0 * static_cast<double>(i) + 80.0 * std::sin(static_cast<double>(i) / 9.0) + 25.0 * noise;
    }
    return y;
}

// The values of the output, checking its shape: n lines ending with CR LF,
// each a list-directed real followed by a comma except the last.
std::vector<double> output_values(const std::string& text, std::size_t n) {
    std::vector<double> v;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        std::string line = text.substr(pos, end - pos);
        const bool last = end + 2 == text.size();
        EXPECT_EQ(!line.empty() && line.back() == ',', !last) << "a comma on every line but the last: " << line;
        if (!line.empty() && line.back() == ',') line.pop_back();
        EXPECT_EQ(line.substr(0, 1), " ");
        v.push_back(std::strtod(line.c_str(), nullptr));
        pos = end + 2;
    }
    EXPECT_EQ(v.size(), n);
    return v;
}

// Runs the program on the series and compares with the reference: within the
// rounding of a 9-digit text, plus 1e-9 relative to the trend's scale.
void check_trend(const std::vector<double>& y, double lambda, const std::string& extra_on_last_line = "") {
    Scratch dir;
    std::string in = "1," + std::to_string(y.size()) + "," + exact(lambda) + "\r\n";
    for (std::size_t i = 0; i < y.size(); ++i) {
        in += exact(y[i]);
        in += i + 1 == y.size() ? extra_on_last_line + "\r\n" : ",\r\n";
    }
    dir.write("sorvextin.csv", in);
    const auto r = sorv_test::run_program("sorvhpfilt", {}, dir.dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::vector<double> got = output_values(dir.read("sorvextout.csv"), y.size());
    const std::vector<double> want = reference_trend(y, lambda);
    double scale = 0;
    for (double w : want) scale = std::max(scale, std::fabs(w));
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
        const double printed = want[i] == 0 ? 0 : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(want[i]))) - 8);
        ASSERT_LE(std::fabs(got[i] - want[i]), printed + 1e-9 * scale) << "observation " << i + 1;
    }
}

TEST(SorvhpfiltEndToEnd, TrendAgreesWithTheDirectSolution) {
    check_trend(series(3), 1600);
    check_trend(series(50), 1600);
    check_trend(series(211), 1600);
    check_trend(series(211), 100);
}

TEST(SorvhpfiltEndToEnd, TwoObservationsAreTheirOwnTrend) {
    check_trend({2710.349, 2778.801}, 1600);
    check_trend({-1.5, 0.25}, 1e10);
}

TEST(SorvhpfiltEndToEnd, ExtremeSmoothing) {
    // Very large: close to the least-squares straight line; very small: close to the series.
    check_trend(series(120), 1e10);
    check_trend(series(120), 1e-6);
    const std::vector<double> y = series(120);
    const std::vector<double> t = reference_trend(y, 1e-6);
    for (std::size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(t[i], y[i], 1e-3);
    // On both sides of where the filter's recursion breaks down (about
    // 1.1e-16), and at 0, where the trend is the series itself.
    for (double tiny : {2e-16, 1e-16, 1e-20, 0.0}) {
        SCOPED_TRACE(tiny);
        check_trend(series(120), tiny);
    }
}

TEST(SorvhpfiltEndToEnd, LongSeriesBeyondSixteenBitCounts) {
    check_trend(series(40000), 1600);
    // Stores of several megabytes each.
    check_trend(series(1100000), 1600);
}

TEST(SorvhpfiltEndToEnd, ValuesAfterTheLastAreIgnored) {
    check_trend(series(30), 1600, ", 1e300, junk");
    // Several values a line, and lines after the n-th value.
    Scratch dir;
    dir.write("sorvextin.csv", "1,4,1600\r\n1 2\r\n3,4,5,6\r\n7\r\nwords\r\n");
    const auto r = sorv_test::run_program("sorvhpfilt", {}, dir.dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<double> got = output_values(dir.read("sorvextout.csv"), 4);
    const std::vector<double> want = reference_trend({1, 2, 3, 4}, 1600);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-8 * 4) << i;
}

// --- Ends of a run by signal -----------------------------------------------

// Starts sorvhpfilt in the directory, sends the signals (none: it runs to
// its end), and collects its end. With signals its input is a FIFO: once the
// program holds it open, its handlers are in place and it waits in its
// first read.
sorv_test::RunResult run_with(const Scratch& dir, std::vector<int> signals, bool ignore_interrupt = false,
                              std::size_t address_space = 0) {
    sorv_test::RunOptions options;
    options.cwd = dir.dir;
    options.input = sorv_test::Input::file("/dev/null");
    if (ignore_interrupt) options.ignored_signals = {SIGINT};
    options.address_space = address_space;
    options.signals.numbers = std::move(signals);
    options.signals.once_fifo_read = "sorvextin.csv";
    options.signals.pause = std::chrono::milliseconds(50);
    options.timeout = std::chrono::seconds(40);
    return sorv_test::run_program("sorvhpfilt", options);
}

// Starts sorvhpfilt reading from a FIFO that never delivers and ends it by the signal.
sorv_test::RunResult end_by_signal(const Scratch& dir, int sig, bool ignore_interrupt = false) {
    const std::string fifo = (dir.dir / "sorvextin.csv").string();
    mkfifo(fifo.c_str(), 0644);
    if (ignore_interrupt) return run_with(dir, {SIGINT, SIGTERM}, true);
    return run_with(dir, {sig});
}

TEST(SorvhpfiltEndToEnd, EndsBySignal) {
    struct Case {
        int sig;
        const char* line;
        int status;
        int signal;
    };
    const Case cases[] = {
        {SIGTERM, "Killed\n", 1, 0},
        {SIGINT, "Interrupt\n", 1, 0},
        {SIGFPE, "Floating Exception\n", -1, SIGABRT},
        {SIGABRT, "IOT Trap\n", -1, SIGABRT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Scratch dir;
        const sorv_test::RunResult e = end_by_signal(dir, c.sig);
        EXPECT_EQ(e.err, c.line);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.signal, c.signal);
    }
    // An interrupt ignored when the run started stays ignored.
    Scratch dir;
    const sorv_test::RunResult e = end_by_signal(dir, SIGINT, true);
    EXPECT_EQ(e.err, "Killed\n");
    EXPECT_EQ(e.status, 1);
}

TEST(SorvhpfiltEndToEnd, TooLargeForMemoryEndsWithTheReport) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#else
    // 200 million observations need 1.6 GB a store; the address space is limited to 512 MB.
    Scratch dir;
    dir.write("sorvextin.csv", "1,200000000,1600\r\n1\r\n2\r\n");
    const sorv_test::RunResult e = run_with(dir, {}, false, std::size_t{512} << 20);
    EXPECT_EQ(e.signal, SIGABRT);
    EXPECT_EQ(e.err,
              "malloc failure: out of free space\napparent state: unit 11 named sorvextin.csv\n"
              "last format: list io\nlately reading direct formatted external IO\n");
    EXPECT_FALSE(dir.exists("sorvextout.csv"));
#endif
}

}  // namespace
