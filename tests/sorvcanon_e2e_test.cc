// sorvcanon end to end on random correlated data, checked against properties
// that pin the canonical analysis down, computed independently in double
// precision from the data the program read: the raw-score variates of each
// pair correlate with the printed canonical correlation and have equal
// spread, the standardised right-hand weights have unit length, variates of
// different pairs are uncorrelated, each variate has mean zero (the
// intercepts), and the squared correlations sum to the trace of
// R22^-1 R21 R11^-1 R12 and multiply (as 1 - rho^2) to det R / (det R11 det R22).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference_linalg.h"
#include "run_program.h"

namespace {

using sorv_test::RunResult;
using sorv_test::Scratch;
using sorv_ref::correlation;
using sorv_ref::Matrix;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));  // a line without CR LF: shows as a failure below
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// The numbers of one list-directed line (blanks and commas separate them).
std::vector<double> numbers(const std::string& line) {
    std::vector<double> out;
    std::string text = line, token;
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text);
    while (in >> token) out.push_back(std::strtod(token.c_str(), nullptr));
    return out;
}

// The log's sections: the numbers after each header up to the next one.
std::vector<double> section(const std::vector<std::string>& log, const std::string& header, int& blanks) {
    std::vector<double> out;
    blanks = 0;
    std::size_t i = 0;
    while (i < log.size() && log[i] != " " + header) ++i;
    for (++i; i < log.size() && log[i].find(':') == std::string::npos; ++i) {
        if (log[i] == " ") ++blanks;
        for (double v : numbers(log[i])) out.push_back(v);
    }
    return out;
}

Matrix block(const Matrix& r, int r0, int rows, int c0, int cols) {
    Matrix b(rows, std::vector<double>(cols));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) b[i][j] = r[r0 + i][c0 + j];
    return b;
}

// Runs sorvcanon on the input text holding the values x (variable by
// variable, as read: to single precision) and checks everything it wrote.
void check_run(int p, int q, const std::vector<std::vector<double>>& x, const std::string& input) {
    const int t = p + q, n = static_cast<int>(x[0].size());
    Scratch dir;
    dir.write("canonin.csv", input);
    const RunResult run = sorv_test::run_program("sorvcanon", {}, dir.dir);
    ASSERT_EQ(run.signal, 0) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // Reference moments.
    std::vector<double> mean, sd;
    for (const std::vector<double>& column : x) {
        mean.push_back(sorv_ref::mean(column));
        sd.push_back(sorv_ref::standard_deviation(column));
    }
    const Matrix r = sorv_ref::correlation_matrix(x);

    const std::vector<std::string> log = lines_of(dir.read("canonlog.txt"));
    int blanks = 0;
    const std::vector<double> means = section(log, "MEANS:", blanks);
    const std::vector<double> stds = section(log, "STANDARD DEVIATIONS:", blanks);
    const std::vector<double> eig = section(log, "EIGENVALUES:", blanks);
    const std::vector<double> corr = section(log, "CORRELATION COEFFICIENTS:", blanks);
    EXPECT_EQ(blanks, t);
    const std::vector<double> rho = section(log, "CANONICAL CORRELATIONS:", blanks);
    ASSERT_EQ(means.size(), static_cast<std::size_t>(t));
    ASSERT_EQ(stds.size(), static_cast<std::size_t>(t));
    ASSERT_EQ(eig.size(), static_cast<std::size_t>(q));
    ASSERT_EQ(corr.size(), static_cast<std::size_t>(t * t));
    ASSERT_EQ(rho.size(), static_cast<std::size_t>(q));
    for (int j = 0; j < t; ++j) {
        EXPECT_NEAR(means[j], mean[j], 1e-5 * std::fabs(mean[j]));
        EXPECT_NEAR(stds[j], sd[j], 1e-4 * sd[j]);
        for (int i = 0; i < t; ++i) EXPECT_NEAR(corr[j * t + i], r[j][i], 1e-4);
    }
    // Standard output repeats the last two log entries (the second may take several lines).
    std::string tail;
    std::size_t from = 0;
    while (from < log.size() && log[from] != " CANONICAL CORRELATIONS:") ++from;
    for (std::size_t i = from; i < log.size(); ++i) {
        tail += log[i];
        tail += '\n';  // the console ends lines with LF, files with CR LF
    }
    EXPECT_EQ(run.out, tail);

    // Sum and product of the roots against the correlation blocks.
    const Matrix r11 = block(r, 0, p, 0, p), r12 = block(r, 0, p, p, q), r22 = block(r, p, q, p, q);
    const Matrix t1 = sorv_ref::solve(r11, r12);  // R11^-1 R12
    const Matrix m = sorv_ref::solve(r22, sorv_ref::multiply(sorv_ref::transpose(r12), t1));
    // Only min(p, q) roots are positive in exact arithmetic; the others are
    // written with canonical correlation 0 and zero weights (or, if their
    // computed root happens to be positive, delivered; those are not checked).
    const int real = std::min(p, q);
    double trace = 0.0, sum = 0.0, prod = 1.0;
    for (int k = 0; k < q; ++k) {
        trace += m[k][k];
        sum += eig[k];
        if (k >= real) {
            EXPECT_NEAR(eig[k], 0.0, 1e-5);
            if (eig[k] <= 0.0) {
                EXPECT_EQ(rho[k], 0.0);
            }
            continue;
        }
        prod *= 1.0 - rho[k] * rho[k];
        EXPECT_NEAR(rho[k] * rho[k], eig[k], 1e-6);
        if (k > 0) {
            EXPECT_LE(rho[k], rho[k - 1]);
        }
        EXPECT_GT(rho[k], 0.0);
    }
    EXPECT_NEAR(sum, trace, 1e-4);
    EXPECT_NEAR(prod, sorv_ref::determinant(r) / (sorv_ref::determinant(r11) * sorv_ref::determinant(r22)), 1e-4);

    // Raw-score variates from canonout.csv.
    const std::vector<std::string> out = lines_of(dir.read("canonout.csv"));
    ASSERT_EQ(out.size(), static_cast<std::size_t>(q * (p + q + 4)));
    std::vector<std::vector<double>> left(q, std::vector<double>(n)), right(q, std::vector<double>(n));
    for (int k = 0; k < q; ++k) {
        SCOPED_TRACE(k);
        const std::size_t base = static_cast<std::size_t>(k) * (p + q + 4);
        std::vector<double> wl, wr;
        for (int i = 0; i <= p; ++i) wl.push_back(numbers(out[base + i]).at(0));
        EXPECT_EQ(out[base + p + 1], " ");
        for (int i = 0; i <= q; ++i) wr.push_back(numbers(out[base + p + 2 + i]).at(0));
        EXPECT_EQ(out[base + p + q + 3], " ");
        if (rho[k] == 0.0) {  // not delivered
            for (double w : wl) EXPECT_EQ(w, 0.0);
            for (double w : wr) EXPECT_EQ(w, 0.0);
            continue;
        }
        // Scale: the weights of the standardised right-hand variables (the raw
        // weights times rho and the standard deviation) have unit length.
        double len = 0.0;
        for (int i = 0; i < q; ++i) len += std::pow(wr[i + 1] * rho[k] * sd[p + i], 2);
        EXPECT_NEAR(len, 1.0, 1e-4);
        for (int i = 0; i < n; ++i) {
            left[k][i] = wl[0];
            right[k][i] = wr[0];
            for (int j = 0; j < p; ++j) left[k][i] += wl[j + 1] * x[j][i];
            for (int j = 0; j < q; ++j) right[k][i] += wr[j + 1] * x[p + j][i];
        }
    }
    for (int k = 0; k < real; ++k) {
        SCOPED_TRACE(k);
        double ml = 0, mr = 0, vl = 0, vr = 0;
        for (int i = 0; i < n; ++i) {
            ml += left[k][i] / n;
            mr += right[k][i] / n;
            vl += left[k][i] * left[k][i];
            vr += right[k][i] * right[k][i];
        }
        EXPECT_NEAR(ml, 0.0, 1e-3 * std::sqrt(vl / n));
        EXPECT_NEAR(mr, 0.0, 1e-3 * std::sqrt(vr / n));
        EXPECT_NEAR(correlation(left[k], right[k]), rho[k], 1e-3);
        EXPECT_NEAR(vl / vr, 1.0, 1e-3);  // both variates of a pair have the same spread
        for (int j = 0; j < k; ++j) {
            EXPECT_NEAR(correlation(left[k], left[j]), 0.0, 1e-3);
            EXPECT_NEAR(correlation(right[k], right[j]), 0.0, 1e-3);
            EXPECT_NEAR(correlation(left[k], right[j]), 0.0, 1e-3);
            EXPECT_NEAR(correlation(right[k], left[j]), 0.0, 1e-3);
        }
    }
}

struct Case {
    int p, q, n;
};

// A failed case is reported by its sizes, not by its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << "p=" << c.p << " q=" << c.q << " n=" << c.n; }

class Sorvcanon : public testing::TestWithParam<Case> {};

TEST_P(Sorvcanon, CanonicalVariatesOfRandomData) {
    const auto [p, q, n] = GetParam();
    const int t = p + q;
    std::mt19937 gen(100 * p + q);
    std::normal_distribution<double> z(0.0, 1.0);
    std::vector<double> load(t * 3);
    for (double& w : load) w = z(gen);

    // The data as the program reads them: written with 7 significant digits,
    // read back here the same way (to single precision).
    std::vector<std::vector<double>> x(t, std::vector<double>(n));
    std::string input = std::to_string(p) + "," + std::to_string(q) + "," + std::to_string(n) + "\r\n";
    char buf[32];
    for (int i = 0; i < n; ++i) {
        const double f[3] = {z(gen), z(gen), z(gen)};
        for (int j = 0; j < t; ++j) {
            const double v = 50.0 + j + 5.0 * (load[j * 3] * f[0] + load[j * 3 + 1] * f[1] +
                                               load[j * 3 + 2] * f[2] + z(gen));
            std::snprintf(buf, sizeof buf, "%.7g", v);
            x[j][i] = std::strtof(buf, nullptr);
            input += buf;
            input += j + 1 < t ? "," : "\r\n";
        }
    }
    check_run(p, q, x, input);
}

// The second case lies beyond the fixed stores of old (q > 11, p * q > 128).
INSTANTIATE_TEST_SUITE_P(Sizes, Sorvcanon, testing::Values(Case{3, 2, 150}, Case{14, 13, 400}),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = "p";
                             name += std::to_string(info.param.p);
                             name += 'q';
                             name += std::to_string(info.param.q);
                             return name;
                         });

// The bundled example: age structure against saving and income of 50
// countries (p = 2, q = 3, so the third variate is written as zeros).
TEST(SorvcanonExample, LifeCycleSavings) {
    const std::filesystem::path file =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "examples/sorvcanon/canonin.csv";
    const std::string input = sorv_test::read_file(file);
    const std::vector<std::string> lines = lines_of(input);
    const std::vector<double> counts = numbers(lines.at(0));
    ASSERT_EQ(counts, (std::vector<double>{2, 3, 50}));
    std::vector<std::vector<double>> x(5);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<double> v = numbers(lines[i]);
        ASSERT_EQ(v.size(), 5u);
        for (int j = 0; j < 5; ++j) x[j].push_back(static_cast<float>(v[j]));
    }
    check_run(2, 3, x, input);
}

}  // namespace
