// sorvfactor end to end, with expectations computed here: the moments,
// correlations and eigenvalues of the input in double precision (by the
// reference Jacobi solver), and the scores that "factorout.csv" gives on the
// input data.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "reference_linalg.h"
#include "run_program.h"

namespace {

using sorv_test::RunResult;
using sorv_test::Scratch;
using Table = std::vector<std::vector<double>>;  // observations of m values

std::vector<std::string> split_lines(const std::string& text, const std::string& eol) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(eol, at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + eol.size();
    }
    return lines;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// A number written by the program (list-directed or F10.4), NaN when the
// text is not a finite number.
double number(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    while (*end == ' ') ++end;
    if (end == begin || *end != '\0') return std::nan("");
    return v;
}

// Values of a block of F10.4 lines following the title line.
std::vector<double> block(const std::vector<std::string>& log, const std::string& title, std::size_t count) {
    std::vector<double> values;
    auto it = std::find(log.begin(), log.end(), title);
    if (it == log.end()) {
        ADD_FAILURE() << "no line " << title;
        return values;
    }
    while (values.size() < count && ++it != log.end()) {
        EXPECT_EQ(it->size(), 10 * std::min<std::size_t>(8, count - values.size())) << title << ": " << *it;
        for (std::size_t p = 0; p + 10 <= it->size(); p += 10) values.push_back(number(it->substr(p, 10)));
    }
    EXPECT_EQ(values.size(), count) << title;
    return values;
}

struct Component {
    double c = 0;
    std::vector<double> w;
};

// Parses "factorout.csv", checking its line layout: for each of m components
// the intercept and m - 1 coefficients followed by ",", the last coefficient
// alone, and a line holding one blank.
std::vector<Component> components(const std::string& text, std::size_t m) {
    const std::vector<std::string> lines = split_lines(text, "\r\n");
    EXPECT_EQ(lines.size(), m * (m + 2));
    std::vector<Component> out;
    for (std::size_t k = 0; k < m && (k + 1) * (m + 2) <= lines.size(); ++k) {
        const std::string* l = &lines[k * (m + 2)];
        Component comp;
        for (std::size_t i = 0; i <= m; ++i) {
            std::string s = l[i];
            if (i < m) {
                EXPECT_EQ(s.back(), ',') << "line " << k * (m + 2) + i + 1;
                s.pop_back();
            }
            EXPECT_EQ(s[0], ' ');
            (i == 0 ? comp.c : comp.w.emplace_back()) = number(s);
        }
        EXPECT_EQ(l[m + 1], " ");
        out.push_back(comp);
    }
    return out;
}

std::string input_text(const Table& x, std::size_t m) {
    std::string s = std::to_string(m) + "," + std::to_string(x.size()) + "\r\n";
    char buf[64];
    for (const auto& row : x) {
        for (std::size_t j = 0; j < m; ++j) {
            std::snprintf(buf, sizeof buf, "%s%.7g", j ? "," : "", row[j]);
            s += buf;
        }
        s += "\r\n";
    }
    return s;
}

struct Moments {
    std::vector<double> mean, sd;
    Table corr;
};

Moments moments(const Table& x) {
    const sorv_ref::Matrix columns = sorv_ref::transpose(x);
    Moments r;
    for (const std::vector<double>& column : columns) {
        r.mean.push_back(sorv_ref::mean(column));
        r.sd.push_back(sorv_ref::standard_deviation(column));
    }
    r.corr = sorv_ref::correlation_matrix(columns);
    return r;
}

// Data from a few common factors plus noise, rounded as the file holds them.
Table generate(std::size_t m, std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> z(0.0, 1.0);
    const std::size_t factors = 3;
    Table load(m, std::vector<double>(factors));
    std::vector<double> mu(m), sigma(m);
    for (std::size_t j = 0; j < m; ++j) {
        for (auto& l : load[j]) l = z(gen);
        mu[j] = 20.0 * z(gen);
        sigma[j] = 0.5 + std::fabs(z(gen)) * 3;
    }
    Table x(n, std::vector<double>(m));
    char buf[64];
    for (auto& row : x) {
        double f[factors];
        for (auto& v : f) v = z(gen);
        for (std::size_t j = 0; j < m; ++j) {
            double v = z(gen);
            for (std::size_t q = 0; q < factors; ++q) v += load[j][q] * f[q];
            std::snprintf(buf, sizeof buf, "%.7g", mu[j] + sigma[j] * v);
            row[j] = static_cast<float>(std::strtod(buf, nullptr));
        }
    }
    return x;
}

RunResult run(const Scratch& dir) { return sorv_test::run_program("sorvfactor", {}, dir.dir); }

TEST(SorvfactorE2E, TwoVariablesWithKnownCorrelation) {
    // x1 = 1 2 3 4, x2 = 2 1 4 3: means 2.5, variances 5/3, correlation 3/5.
    Scratch dir;
    dir.write("factorin.csv", "2,4\r\n1,2\r\n2,1\r\n3,4\r\n4,3\r\n");
    const RunResult r = run(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log =
        " MEANS\r\n    2.5000    2.5000\r\n STD.DEVS.\r\n    1.2910    1.2910\r\n CORR.COEF\r\n"
        "    1.0000\r\n    0.6000    1.0000\r\n EIGEN VALUES\r\n    1.6000    0.4000\r\n";
    EXPECT_EQ(dir.read("factorlog.csv"), log);
    EXPECT_EQ(r.err, replace_all(log, "\r\n", "\n"));
    EXPECT_EQ(r.out, "");

    // Eigenvectors (1, 1)/sqrt 2 for 1 + rho and (-1, 1)/sqrt 2 for 1 - rho,
    // the signs as the single rotation leaves them; each divided by the root
    // of its eigenvalue and the standard deviation sqrt(5/3).
    const std::vector<Component> comp = components(dir.read("factorout.csv"), 2);
    ASSERT_EQ(comp.size(), 2u);
    const double sd = std::sqrt(5.0 / 3.0), h = std::sqrt(0.5);
    const double w1 = h / (std::sqrt(1.6) * sd), w2 = h / (std::sqrt(0.4) * sd);
    EXPECT_NEAR(comp[0].w[0], w1, 1e-6 * w1);
    EXPECT_NEAR(comp[0].w[1], w1, 1e-6 * w1);
    EXPECT_NEAR(comp[0].c, -5 * w1, 1e-5);
    EXPECT_NEAR(comp[1].w[0], -w2, 1e-6 * w2);
    EXPECT_NEAR(comp[1].w[1], w2, 1e-6 * w2);
    EXPECT_NEAR(comp[1].c, 0.0, 1e-5);
}

TEST(SorvfactorE2E, UsArrestsAgreesWithPublishedComponents) {
    // The example data: murder, assault and rape arrests and urban population
    // in the 50 US states. Published principal components of its correlation
    // matrix: standard deviations 1.5748783, 0.9948694, 0.5971291, 0.4164494
    // and first loadings 0.5358995, 0.5831836, 0.2781909, 0.5434321 (their
    // common sign is arbitrary).
    const std::filesystem::path data =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "examples/sorvfactor/factorin.csv";
    Scratch dir;
    dir.write("factorin.csv", sorv_test::read_file(data));
    const RunResult r = run(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> log = split_lines(dir.read("factorlog.csv"), "\r\n");
    const std::vector<double> sd = block(log, " STD.DEVS.", 4);
    const std::vector<double> eig = block(log, " EIGEN VALUES", 4);
    const double published_sd[] = {1.5748783, 0.9948694, 0.5971291, 0.4164494};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(eig[k], published_sd[k] * published_sd[k], 6e-5);

    // Loading of variable i = coefficient * root of the eigenvalue * standard deviation.
    const std::vector<Component> comp = components(dir.read("factorout.csv"), 4);
    ASSERT_EQ(comp.size(), 4u);
    const double published_loading[] = {0.5358995, 0.5831836, 0.2781909, 0.5434321};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(std::fabs(comp[0].w[i]) * published_sd[0] * sd[i], published_loading[i], 5e-5);
}

struct Sized {
    std::size_t m, n;
    unsigned seed;
};

TEST(SorvfactorE2E, AgreesWithDoubleAndScoresAreStandardised) {
    // Four variables; twelve (no correlation rows on the console); eighty and
    // sixty thousand observations, beyond the old fixed stores.
    for (const Sized& c : {Sized{4, 500, 1}, Sized{12, 300, 2}, Sized{80, 400, 3}, Sized{3, 60000, 4}}) {
        SCOPED_TRACE(testing::Message() << "m=" << c.m << " n=" << c.n);
        const Table x = generate(c.m, c.n, c.seed);
        Scratch dir;
        dir.write("factorin.csv", input_text(x, c.m));
        const RunResult r = run(dir);
        ASSERT_EQ(r.status, 0) << r.err;

        const std::string log_text = dir.read("factorlog.csv");
        const std::vector<std::string> log = split_lines(log_text, "\r\n");
        const Moments ref = moments(x);
        const std::vector<double> mean = block(log, " MEANS", c.m);
        const std::vector<double> sd = block(log, " STD.DEVS.", c.m);
        const std::vector<double> eig = block(log, " EIGEN VALUES", c.m);
        const std::vector<double> ref_eig = sorv_ref::symmetric_eigen(ref.corr).values;
        ASSERT_EQ(eig.size(), c.m);
        // Printing rounds to 5e-5; sums in single precision over n observations
        // drift by a few units of 1e-7 of their size per thousand terms.
        const double drift = 1e-6 + 2e-10 * static_cast<double>(c.n);
        for (std::size_t j = 0; j < c.m; ++j) {
            EXPECT_NEAR(mean[j], ref.mean[j], 5.1e-5 + drift * std::fabs(ref.mean[j]));
            EXPECT_NEAR(sd[j], ref.sd[j], 5.1e-5 + drift * ref.sd[j]);
            EXPECT_NEAR(eig[j], ref_eig[j], 5.1e-5 + 2e-6 * c.m);
        }

        // Correlation rows: row i holds the lower triangle of variable i.
        auto row = std::find(log.begin(), log.end(), " CORR.COEF");
        ASSERT_NE(row, log.end());
        for (std::size_t i = 0; i < c.m; ++i) {
            std::vector<double> vals;
            while (vals.size() < i + 1) {
                ++row;
                for (std::size_t p = 0; p + 10 <= row->size(); p += 10) vals.push_back(number(row->substr(p, 10)));
            }
            ASSERT_EQ(vals.size(), i + 1);
            for (std::size_t j = 0; j <= i; ++j) EXPECT_NEAR(vals[j], ref.corr[i][j], 5.1e-5 + 1e-6);
        }
        EXPECT_EQ(*++row, " EIGEN VALUES");

        // The console gets the same blocks, the correlations only up to 8 variables.
        std::string console = log_text;
        if (c.m > 8) {
            const std::size_t from = console.find(" CORR.COEF\r\n"), to = console.find(" EIGEN VALUES\r\n");
            console.erase(from, to - from);
        }
        EXPECT_EQ(r.err, replace_all(console, "\r\n", "\n"));

        // Scores on the input data: mean 0, variance 1, uncorrelated.
        const std::vector<Component> comp = components(dir.read("factorout.csv"), c.m);
        ASSERT_EQ(comp.size(), c.m);
        Table scores(c.m, std::vector<double>(c.n));
        for (std::size_t k = 0; k < c.m; ++k) {
            for (std::size_t i = 0; i < c.n; ++i) {
                double s = comp[k].c;
                for (std::size_t j = 0; j < c.m; ++j) s += comp[k].w[j] * x[i][j];
                scores[k][i] = s;
            }
        }
        // Single-precision sums over the observations and rotations over the
        // variables leave errors of a few 1e-6, growing with m and n.
        const double tol = 5e-6 * std::sqrt(static_cast<double>(c.m)) + 5e-10 * static_cast<double>(c.n);
        for (std::size_t k = 0; k < c.m; ++k) {
            double mk = 0;
            for (double s : scores[k]) mk += s / c.n;
            EXPECT_NEAR(mk, 0.0, tol) << "k=" << k;
            for (std::size_t q = k; q < c.m && q < k + 3; ++q) {
                double cov = 0;
                for (std::size_t i = 0; i < c.n; ++i) cov += scores[k][i] * scores[q][i];
                cov /= (c.n - 1);
                EXPECT_NEAR(cov, k == q ? 1.0 : 0.0, tol) << "k=" << k << " q=" << q;
            }
        }
    }
}

// Degenerate data: every line is still written, with what was computed.
TEST(SorvfactorE2E, DegenerateDataWritesEveryLine) {
    struct Case {
        const char* name;
        std::string input;
        std::size_t m;
    };
    const Case cases[] = {
        {"single observation", "2,1\r\n1.5,2.5\r\n", 2},
        {"no observations", "2,0\r\n", 2},
        {"negative count of observations", "2,-5\r\n1,2\r\n", 2},
        {"constant variable", "3,4\r\n1,7,2\r\n2,7,1\r\n4,7,3\r\n3,7,5\r\n", 3},
        {"dependent variable", "3,5\r\n1,2,3\r\n2,0,2\r\n4,1,5\r\n3,5,8\r\n0,3,3\r\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        dir.write("factorin.csv", c.input);
        const RunResult r = run(dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> log = split_lines(dir.read("factorlog.csv"), "\r\n");
        EXPECT_EQ(log.size(), 2 + 2 + 1 + c.m + 2u);
        const std::vector<double> mean = block(log, " MEANS", c.m);
        const std::vector<double> eig = block(log, " EIGEN VALUES", c.m);
        const std::vector<Component> comp = components(dir.read("factorout.csv"), c.m);
        ASSERT_EQ(comp.size(), c.m);
        const std::string name = c.name;
        if (name == "single observation") {
            EXPECT_EQ(mean, (std::vector<double>{1.5, 2.5}));
            for (double e : eig) EXPECT_TRUE(std::isnan(e));
        } else if (name == "no observations" || name == "negative count of observations") {
            for (double v : mean) EXPECT_TRUE(std::isnan(v));
        } else if (name == "constant variable") {
            EXPECT_EQ(mean[1], 7.0);
            for (const Component& k : comp) EXPECT_TRUE(std::isnan(k.c));
        } else {
            // x3 = x1 + x2: eigenvalues sum to 3, the last is 0 to single precision.
            EXPECT_NEAR(eig[0] + eig[1] + eig[2], 3.0, 2e-4);
            EXPECT_NEAR(eig[2], 0.0, 1e-4);
            EXPECT_FALSE(std::isfinite(comp[2].w[0]) && std::fabs(comp[2].w[0]) < 50);
        }
    }
}

TEST(SorvfactorE2E, CountsTooLargeToHoldEndWithOutOfSpace) {
    Scratch dir;
    dir.write("factorin.csv", "2000000000,2000000000\r\n1,2\r\n");
    dir.write("factorlog.csv", "old log\r\n");
    // The sanitizer's allocator must report the failure instead of stopping.
    std::string asan = "allocator_may_return_null=1";
    if (const char* old = std::getenv("ASAN_OPTIONS")) asan = std::string(old) + ":" + asan;
    sorv_test::RunOptions options;
    options.cwd = dir.dir;
    options.environment = {{"ASAN_OPTIONS", asan}};
    const RunResult r = sorv_test::run_program("sorvfactor", options);
    EXPECT_EQ(r.signal, SIGABRT);
    // Under the sanitizer its own warning line comes first.
    std::string err = r.err;
    if (err.rfind("==", 0) == 0) err.erase(0, err.find('\n') + 1);
    EXPECT_EQ(err,
              "malloc failure: out of free space\n"
              "apparent state: unit 11 named factorin.csv\n"
              "last format: list io\n"
              "lately reading direct formatted external IO\n");
    EXPECT_EQ(dir.read("factorlog.csv"), "old log\r\n");
    EXPECT_FALSE(dir.exists("factorout.csv"));
}

}  // namespace
