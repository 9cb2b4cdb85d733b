// sorvspec end to end on constructed series: the program's files are parsed
// and checked against the construction and an independent double-precision
// computation of the fit (values to a tolerance; layout and counts exactly).
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "reference_linalg.h"
#include "run_program.h"

namespace {

using sorv_test::run_program;
using sorv_test::Scratch;

constexpr double kTwoPi = 6.283185307179586;

struct Settings {
    int64_t n, scale, from, to;
    double t0, dt;
};

// "specin.csv": the settings line, then the values eight to a line.
std::string specin(const Settings& s, const std::vector<double>& x) {
    std::ostringstream o;
    o.precision(17);
    o << s.n << ',' << s.scale << ',' << s.from << ',' << s.to << ',' << s.t0 << ',' << s.dt << "\r\n";
    for (std::size_t i = 0; i < x.size(); ++i) o << x[i] << ((i % 8 == 7 || i + 1 == x.size()) ? "\r\n" : ",");
    return o.str();
}

// x(i) = level + size cos(2 pi cycles (i - 1)/n - phase), i = 1..n: its first
// maximum lies phase/(2 pi) periods after observation 1.
std::vector<double> cycle(int n, double cycles, double phase, double level = 10.0, double size = 3.0) {
    std::vector<double> x(n);
    for (int i = 1; i <= n; ++i) x[i - 1] = level + size * std::cos(kTwoPi * cycles * (i - 1) / n - phase);
    return x;
}

struct Fit {
    double cycles, period, csin, ccos, amp;
};

// Independent fit: the correlations of the series with the sine and the
// cosine of the frequency, in double.
Fit reference_fit(const std::vector<double>& x, double cycles) {
    const double m = static_cast<double>(x.size());
    const double w = kTwoPi * cycles / m;
    std::vector<double> sines(x.size()), cosines(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        sines[i] = std::sin(w * i);
        cosines[i] = std::cos(w * i);
    }
    const double cs = sorv_ref::correlation(x, sines), cc = sorv_ref::correlation(x, cosines);
    return {cycles, m / cycles, cs, cc, std::hypot(cs, cc)};
}

// Every number of a list-directed file, in order (commas and line ends separate).
std::vector<double> numbers(const std::string& text) {
    std::string t = text;
    for (char& ch : t)
        if (ch == ',' || ch == '\r' || ch == '\n') ch = ' ';
    std::istringstream in(t);
    std::vector<double> out;
    std::string tok;
    while (in >> tok) out.push_back(std::strtod(tok.c_str(), nullptr));
    return out;
}

std::vector<Fit> spectrum(const std::string& specout) {
    const std::vector<double> v = numbers(specout);
    EXPECT_EQ(v.size() % 5, 0u);
    std::vector<Fit> out;
    for (std::size_t i = 0; i + 4 < v.size(); i += 5) out.push_back({v[i], v[i + 1], v[i + 2], v[i + 3], v[i + 4]});
    return out;
}

struct LogLine {
    std::string text;
    double cycles, period, date, amp, prob;
};

// "speclog.csv": fixed fields of 10, 12, 25, 12 and 11 characters between commas.
std::vector<LogLine> log_lines(const std::string& speclog) {
    std::vector<LogLine> out;
    std::size_t pos = 0;
    while (pos < speclog.size()) {
        const std::size_t end = speclog.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "last line without CR LF";
        if (end == std::string::npos) break;
        const std::string line = speclog.substr(pos, end - pos);
        pos = end + 2;
        EXPECT_EQ(line.size(), 74u) << line;
        if (line.size() != 74) continue;
        EXPECT_TRUE(line[10] == ',' && line[23] == ',' && line[49] == ',' && line[62] == ',') << line;
        auto field = [&](std::size_t at, std::size_t width) { return std::strtod(line.substr(at, width).c_str(), nullptr); };
        out.push_back({line, field(0, 10), field(11, 12), field(24, 25), field(50, 12), field(63, 11)});
    }
    return out;
}

// Independent cycle test in double: whole cycles of period n/cycles cut so
// that they end at the last observation, k points per cycle, the series read
// as 0 outside 1..n; e^-(|sum of cycle vectors|^2 / sum of their squares).
double reference_prob(const std::vector<double>& x, double cycles) {
    const int64_t m = static_cast<int64_t>(x.size());
    const double p = m / cycles, w = kTwoPi / p;
    if (cycles < 2) return 0;
    const int64_t k = static_cast<int64_t>(std::ceil(p));
    const int64_t c = static_cast<int64_t>(std::floor(cycles));
    const double off = m - c * p;
    auto at = [&](int64_t e) { return e >= 1 && e <= m ? x[static_cast<std::size_t>(e - 1)] : 0.0; };
    double vx = 0, vy = 0, s2 = 0;
    for (int64_t j = 0; j < c; ++j) {
        double a = 0, b = 0;
        for (int64_t l = 0; l < k; ++l) {
            const double t = j * p + off + l * p / k;
            const int64_t e = static_cast<int64_t>(t);
            const double y = at(e) + (at(e + 1) - at(e)) * (t - e);
            a += std::sin(w * t) * y;
            b += std::cos(w * t) * y;
        }
        vx += 2 * a / p;
        vy += 2 * b / p;
        s2 += (2 * a / p) * (2 * a / p) + (2 * b / p) * (2 * b / p);
    }
    return std::exp(-(vx * vx + vy * vy) / s2);
}

struct Peak {
    Fit best;
    double date, prob;
};

// Independent scan in double: rises and falls of the coarse fit, each peak
// refined on the 0.01 grid of (ip - 2)/scale .. ip/scale, tested and dated
// at the first maximum of the fitted cycle; peaks above 0.25 cycles kept.
std::vector<Peak> reference_scan(const std::vector<double>& x, int64_t scale, int64_t from, int64_t to, double t0,
                                 double dt) {
    std::vector<Peak> peaks;
    double prev = 0;
    bool rising = false;
    for (int64_t ip = from; ip <= to; ++ip) {
        const Fit coarse = reference_fit(x, static_cast<double>(ip) / scale);
        const double d = prev - coarse.amp;
        bool peak = false;
        if (d < 0) rising = true;
        else if (rising) peak = true, rising = false;
        else if (d == 0) rising = true;
        prev = coarse.amp;
        if (!peak) continue;
        Fit best = coarse;
        for (int64_t g = 100 * (ip - 2) / scale; g <= 100 * ip / scale; ++g) {
            const Fit f = reference_fit(x, g / 100.0);
            if (f.amp > best.amp) best = f;
        }
        double u = std::atan2(best.csin, best.ccos) / kTwoPi * best.period;
        if (u < 0) u += best.period;
        if (best.cycles > 0.25) peaks.push_back({best, u * dt + t0, reference_prob(x, best.cycles)});
    }
    return peaks;
}

// The logged peaks match the independent scan: same number, and each line
// within the tolerances of single precision (the refined count within one
// grid step, as nearly equal fits may rank the other way round).
void expect_log(const std::vector<LogLine>& log, const std::vector<Peak>& want, int64_t n, double dt) {
    ASSERT_EQ(log.size(), want.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        const LogLine& l = log[i];
        const Peak& p = want[i];
        EXPECT_NEAR(l.cycles, p.best.cycles, 0.0101) << l.text;
        EXPECT_NEAR(l.period, static_cast<double>(n) / l.cycles, 2e-5 * l.period) << l.text;
        EXPECT_NEAR(l.amp, p.best.amp, 2e-4) << l.text;
        EXPECT_NEAR(l.prob, p.prob, 2e-3) << l.text;
        // One grid step shifts the fitted phase at observation 1 by a small angle.
        EXPECT_NEAR(l.date, p.date, 0.01 * p.best.period * std::fabs(dt) + 1e-6) << l.text;
    }
}

struct Outcome {
    sorv_test::RunResult result;
    std::vector<Fit> fits;  // the coarse spectrum, one fit a line of specout.csv
    std::vector<LogLine> log;
    std::string specout, speclog;
};

Outcome run(const Settings& s, const std::vector<double>& x, const std::string& old_log = "") {
    Scratch dir;
    dir.write("specin.csv", specin(s, x));
    if (!old_log.empty()) dir.write("speclog.csv", old_log);
    Outcome r;
    r.result = run_program("sorvspec", {}, dir.dir);
    EXPECT_EQ(r.result.status, 0);
    EXPECT_EQ(r.result.signal, 0);
    EXPECT_EQ(r.result.out, "");
    EXPECT_EQ(r.result.err, "");
    r.specout = dir.read("specout.csv");
    r.speclog = dir.read("speclog.csv");
    r.fits = spectrum(r.specout);
    if (r.speclog != old_log) r.log = log_lines(r.speclog);
    return r;
}

// The coarse spectrum: one line per step, each matching the independent fit.
void expect_spectrum(const Outcome& r, const Settings& s, const std::vector<double>& x) {
    ASSERT_EQ(r.fits.size(), static_cast<std::size_t>(s.to - s.from + 1));
    for (int64_t ip = s.from; ip <= s.to; ++ip) {
        const Fit& got = r.fits[static_cast<std::size_t>(ip - s.from)];
        const Fit want = reference_fit(x, static_cast<double>(ip) / static_cast<double>(s.scale));
        EXPECT_NEAR(got.cycles, want.cycles, 1e-6 * std::fabs(want.cycles)) << ip;
        EXPECT_NEAR(got.period, want.period, 1e-5 * want.period) << ip;
        EXPECT_NEAR(got.csin, want.csin, 2e-4) << ip;
        EXPECT_NEAR(got.ccos, want.ccos, 2e-4) << ip;
        EXPECT_NEAR(got.amp, want.amp, 2e-4) << ip;
    }
}

// A cycle of 23.4 counts over 1000 observations is found on the coarse scan,
// refined on the 0.01 grid and dated at its first maximum, for a positive
// phase and for one that atan2 gives as negative (dated one period on).
TEST(SorvspecE2e, KnownCycleIsLoggedWithItsCountPeriodAndDate) {
    for (double phase : {1.0, 4.0}) {
        const int n = 1000;
        const double cycles = 23.4;
        const Settings s{n, 1, 5, 60, 1850.0, 0.25};
        const std::vector<double> x = cycle(n, cycles, phase);
        const Outcome r = run(s, x);
        expect_spectrum(r, s, x);
        expect_log(r.log, reference_scan(x, s.scale, s.from, s.to, s.t0, s.dt), n, s.dt);

        // Against the construction itself: the strongest logged cycle.
        ASSERT_FALSE(r.log.empty());
        const LogLine* best = &r.log[0];
        for (const LogLine& l : r.log)
            if (l.amp > best->amp) best = &l;
        const double period = n / cycles;
        EXPECT_NEAR(best->cycles, cycles, 0.0205) << best->text;
        EXPECT_GT(best->amp, 0.99) << best->text;
        EXPECT_EQ(best->text.substr(63), " 0.00000000") << best->text;  // 23 steady cycles: e^-23
        EXPECT_NEAR(best->date, s.t0 + s.dt * phase / kTwoPi * period, 0.02 * period * s.dt) << best->text;
        // The date lies within the first period after t0.
        EXPECT_GE(best->date, s.t0);
        EXPECT_LT(best->date, s.t0 + s.dt * best->period);
    }
}

// Whole cycles at the first scanned step: the first step rises from 0, the
// second falls, so the peak is processed there and refined over 2.00..4.00.
TEST(SorvspecE2e, FitHighestAtTheFirstStep) {
    const int n = 300;
    const Settings s{n, 1, 3, 4, 1990.0, -1.0};
    const std::vector<double> x = cycle(n, 3.0, 0.5);
    const Outcome r = run(s, x);
    expect_spectrum(r, s, x);
    ASSERT_GT(r.fits[0].amp, r.fits[1].amp);
    const std::vector<Peak> want = reference_scan(x, s.scale, s.from, s.to, s.t0, s.dt);
    ASSERT_EQ(want.size(), 1u);
    expect_log(r.log, want, n, s.dt);
}

// Cycle counts that single precision cannot tell apart make a plateau: with
// scale 2^20, ip = 2^25 - 1 .. 2^25 + 2 all give 32 cycles. The first step
// rises, the second is flat after a rise (a peak, refined over 31.99..32.00),
// the third is flat after that (sets rising), the fourth flat again (a peak,
// whose grid holds only 32.00). The series cycles 31.99 times.
TEST(SorvspecE2e, PlateauIsProcessedAtItsSecondStep) {
    const int n = 640;
    const int64_t p25 = int64_t{1} << 25;
    const Settings s{n, int64_t{1} << 20, p25 - 1, p25 + 2, 2000.0, 1.0};
    const std::vector<double> x = cycle(n, 31.99, 2.0);
    const Outcome r = run(s, x);
    ASSERT_EQ(r.fits.size(), 4u);
    for (const Fit& f : r.fits) {
        EXPECT_EQ(f.cycles, 32.0);
        EXPECT_EQ(f.amp, r.fits[0].amp);
    }
    ASSERT_EQ(r.log.size(), 2u) << r.speclog;
    EXPECT_EQ(r.log[0].text.substr(0, 23), "    31.990,    20.00625") << r.log[0].text;
    EXPECT_EQ(r.log[1].text.substr(0, 23), "    32.000,    20.00000") << r.log[1].text;
    EXPECT_GT(r.log[0].amp, r.log[1].amp);
}

// Peaks at 0.25 cycles or less are never logged, even the strongest. At such
// low counts the fit falls as the count grows, so the first step rises from 0
// and the second falls: a peak, refined back to the lowest count of its grid.
// A log that is never written is left empty, with nothing of what an
// earlier run left; one that is written holds just the new line.
TEST(SorvspecE2e, PeakAtAQuarterCycleOrLessIsNotLogged) {
    const int n = 400;
    const std::vector<double> x = cycle(n, 0.25, 0.3);
    const std::string old_log(2 * 80, 'o');
    struct Case {
        int64_t from;
        const char* logged;  // the start of the one line logged, or none
    };
    // Peak at ip = from + 1, refined over (from - 1)/100 .. (from + 1)/100.
    for (const Case& c : {Case{24, nullptr}, Case{26, nullptr}, Case{27, "     0.260,  1538.46"}}) {
        const Settings s{n, 100, c.from, c.from + 1, 0.0, 1.0};
        const Outcome r = run(s, x, old_log);
        ASSERT_EQ(r.fits.size(), 2u);
        EXPECT_FLOAT_EQ(r.fits[0].cycles, c.from / 100.0);
        EXPECT_GT(r.fits[0].amp, r.fits[1].amp) << c.from;  // the second step falls
        if (!c.logged) {
            EXPECT_EQ(r.speclog, "") << c.from;
        } else {
            ASSERT_EQ(r.log.size(), 1u) << r.speclog;
            EXPECT_EQ(r.log[0].text.substr(0, 20), c.logged) << r.log[0].text;
            EXPECT_GT(r.log[0].amp, r.fits[0].amp);
        }
    }
}

// A fit that rises over the whole scan has no peak: nothing is logged, and
// the log holds nothing of its old content.
TEST(SorvspecE2e, RisingFitLogsNothing) {
    const int n = 400;
    const Settings s{n, 100, 22, 28, 0.0, 1.0};
    const std::string old_log = "an earlier log\r\n";
    const Outcome r = run(s, cycle(n, 1.0, 0.3), old_log);
    ASSERT_EQ(r.fits.size(), 7u);
    for (std::size_t i = 1; i < r.fits.size(); ++i) EXPECT_GT(r.fits[i].amp, r.fits[i - 1].amp) << i;
    EXPECT_EQ(r.speclog, "");
}

// A series store too large for the memory the run may have ends the run with
// the fatal report of exhausted memory, before any output file is opened.
TEST(SorvspecE2e, TooLargeForMemoryEndsWithTheFatalReport) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#else
    // 200 million values need 800 MB; the address space is limited to 512 MB.
    Scratch dir;
    dir.write("specin.csv", "200000000,1,1,2,0,1\r\n1,2\r\n");
    sorv_test::RunOptions options;
    options.cwd = dir.dir;
    options.address_space = std::size_t{512} << 20;
    const sorv_test::RunResult r = run_program("sorvspec", options);
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.err,
              "malloc failure: out of free space\napparent state: unit 3 named specin.csv\n"
              "last format: list io\nlately reading direct formatted external IO\n");
    EXPECT_FALSE(dir.exists("specout.csv"));
    EXPECT_FALSE(dir.exists("speclog.csv"));
#endif
}

}  // namespace
