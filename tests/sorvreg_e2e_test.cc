// sorvreg end to end, with expectations computed in the test: coefficients
// against a double-precision least-squares fit, inputs beyond the old fixed
// stores, null values, negative counts and degenerate tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference_linalg.h"
#include "run_program.h"

namespace {

using sorv_test::run_program;
using sorv_test::RunResult;
using sorv_test::Scratch;

// Savings ratio (last column) against pop15, pop75, dpi and ddpi of 50
// countries, 1960-1970 (Belsley, Kuh & Welsch).
const char* const kLifeCycleSavings =
    "4,50\r\n"
    "29.35,2.87,2329.68,2.87,11.43\r\n"  // Australia
    "23.32,4.41,1507.99,3.93,12.07\r\n"  // Austria
    "23.8,4.43,2108.47,3.82,13.17\r\n"  // Belgium
    "41.89,1.67,189.13,0.22,5.75\r\n"  // Bolivia
    "42.19,0.83,728.47,4.56,12.88\r\n"  // Brazil
    "31.72,2.85,2982.88,2.43,8.79\r\n"  // Canada
    "39.74,1.34,662.86,2.67,0.6\r\n"  // Chile
    "44.75,0.67,289.52,6.51,11.9\r\n"  // China
    "46.64,1.06,276.65,3.08,4.98\r\n"  // Colombia
    "47.64,1.14,471.24,2.8,10.78\r\n"  // Costa Rica
    "24.42,3.93,2496.53,3.99,16.85\r\n"  // Denmark
    "46.31,1.19,287.77,2.19,3.59\r\n"  // Ecuador
    "27.84,2.37,1681.25,4.32,11.24\r\n"  // Finland
    "25.06,4.7,2213.82,4.52,12.64\r\n"  // France
    "23.31,3.35,2457.12,3.44,12.55\r\n"  // Germany
    "25.62,3.1,870.85,6.28,10.67\r\n"  // Greece
    "46.05,0.87,289.71,1.48,3.01\r\n"  // Guatamala
    "47.32,0.58,232.44,3.19,7.7\r\n"  // Honduras
    "34.03,3.08,1900.1,1.12,1.27\r\n"  // Iceland
    "41.31,0.96,88.94,1.54,9\r\n"  // India
    "31.16,4.19,1139.95,2.99,11.34\r\n"  // Ireland
    "24.52,3.48,1390,3.54,14.28\r\n"  // Italy
    "27.01,1.91,1257.28,8.21,21.1\r\n"  // Japan
    "41.74,0.91,207.68,5.81,3.98\r\n"  // Korea
    "21.8,3.73,2449.39,1.57,10.35\r\n"  // Luxembourg
    "32.54,2.47,601.05,8.12,15.48\r\n"  // Malta
    "25.95,3.67,2231.03,3.62,10.25\r\n"  // Norway
    "24.71,3.25,1740.7,7.66,14.65\r\n"  // Netherlands
    "32.61,3.17,1487.52,1.76,10.67\r\n"  // New Zealand
    "45.04,1.21,325.54,2.48,7.3\r\n"  // Nicaragua
    "43.56,1.2,568.56,3.61,4.44\r\n"  // Panama
    "41.18,1.05,220.56,1.03,2.02\r\n"  // Paraguay
    "44.19,1.28,400.06,0.67,12.7\r\n"  // Peru
    "46.26,1.12,152.01,2,12.78\r\n"  // Philippines
    "28.96,2.85,579.51,7.48,12.49\r\n"  // Portugal
    "31.94,2.28,651.11,2.19,11.14\r\n"  // South Africa
    "31.92,1.52,250.96,2,13.3\r\n"  // South Rhodesia
    "27.74,2.87,768.79,4.35,11.77\r\n"  // Spain
    "21.44,4.54,3299.49,3.01,6.86\r\n"  // Sweden
    "23.49,3.73,2630.96,2.7,14.13\r\n"  // Switzerland
    "43.42,1.08,389.66,2.96,5.13\r\n"  // Turkey
    "46.12,1.21,249.87,1.13,2.81\r\n"  // Tunisia
    "23.27,4.46,1813.93,2.01,7.81\r\n"  // United Kingdom
    "29.81,3.43,4001.89,2.45,7.56\r\n"  // United States
    "46.4,0.9,813.39,0.53,9.22\r\n"  // Venezuela
    "45.25,0.56,138.33,5.14,18.56\r\n"  // Zambia
    "41.12,1.73,380.47,10.23,7.72\r\n"  // Jamaica
    "28.13,2.72,766.54,1.88,9.24\r\n"  // Uruguay
    "43.69,2.07,123.58,16.71,8.89\r\n"  // Libya
    "47.2,0.66,242.69,5.08,4.71\r\n"  // Malaysia
    ;

// Lines of a text, without their line ends (LF, or CR LF in files).
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

// The values of "regout.csv": every line a number, a comma on all but the last.
std::vector<double> read_regout(const std::string& text) {
    std::vector<std::string> lines = lines_of(text);
    std::vector<double> v;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string s = lines[i];
        const bool last = i + 1 == lines.size();
        EXPECT_EQ(!s.empty() && s.back() == ',', !last) << "line " << i + 1 << ": " << s;
        if (!last && !s.empty()) s.pop_back();
        v.push_back(std::strtod(s.c_str(), nullptr));
    }
    return v;
}

// Table as rows of k + 1 values (y last).
using Table = std::vector<std::vector<double>>;

Table parse_table(const std::string& regin, int& k) {
    std::istringstream in(regin);
    std::string line;
    std::getline(in, line);
    int n = 0;
    std::sscanf(line.c_str(), "%d,%d", &k, &n);
    Table t;
    while (std::getline(in, line) && static_cast<int>(t.size()) < n) {
        std::vector<double> row;
        std::istringstream ls(line);
        std::string cell;
        while (std::getline(ls, cell, ',')) row.push_back(std::strtod(cell.c_str(), nullptr));
        t.push_back(row);
    }
    return t;
}

// Least squares in double precision on the table as single-precision values
// (what the program reads): normal equations of the centred data, solved by
// the reference Gauss-Jordan elimination. Returns intercept, then slopes.
std::vector<double> double_fit(const Table& t, int k) {
    const int n = static_cast<int>(t.size());
    std::vector<double> mean(k + 1, 0.0);
    auto val = [&](int i, int j) { return static_cast<double>(static_cast<float>(t[i][j])); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= k; ++j) mean[j] += val(i, j);
    for (double& m : mean) m /= n;
    sorv_ref::Matrix sxx(k, sorv_ref::Vector(k, 0.0)), sxy(k, sorv_ref::Vector(1, 0.0));
    for (int i = 0; i < n; ++i)
        for (int p = 0; p < k; ++p) {
            const double dp = val(i, p) - mean[p];
            for (int q = 0; q < k; ++q) sxx[p][q] += dp * (val(i, q) - mean[q]);
            sxy[p][0] += dp * (val(i, k) - mean[k]);
        }
    const sorv_ref::Matrix slopes = sorv_ref::solve(sxx, sxy);
    std::vector<double> coef(k + 1);
    double c0 = 0;
    for (int p = 0; p < k; ++p) {
        coef[p + 1] = slopes[p][0];
        c0 += coef[p + 1] * mean[p];
    }
    coef[0] = mean[k] - c0;
    return coef;
}

struct RegRun {
    Scratch dir;
    RunResult r;
    explicit RegRun(const std::string& regin) {
        dir.write("regin.csv", regin);
        r = run_program("sorvreg", {}, dir.dir);
    }
};

// Coefficients agree with the double fit to single-precision accuracy,
// relative to the size of each term (coefficient times its variable's spread).
void expect_close_fit(const std::string& regin, double rel) {
    int k = 0;
    const Table t = parse_table(regin, k);
    const std::vector<double> want = double_fit(t, k);
    RegRun run(regin);
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const std::vector<double> got = read_regout(run.dir.read("regout.csv"));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t j = 0; j < want.size(); ++j)
        EXPECT_NEAR(got[j], want[j], rel * (std::abs(want[j]) + 1e-3)) << "coefficient " << j;
}

std::string random_regin(int n, int k, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    std::ostringstream s;
    s << k << "," << n << "\r\n";
    s.precision(7);
    for (int i = 0; i < n; ++i) {
        double y = 5.0;
        for (int j = 0; j < k; ++j) {
            const double x = 2.0 * j + (1.0 + 0.1 * j) * g(gen);
            y += (j % 2 ? -0.7 : 1.3) * x;
            s << x << ",";
        }
        s << y + 0.5 * g(gen) << "\r\n";
    }
    return s.str();
}

TEST(SorvregE2e, LifeCycleSavingsAgreesWithDoubleFit) {
    const std::string regin = kLifeCycleSavings;
    expect_close_fit(regin, 1e-4);
    // Published least-squares estimates for this model, to 5 digits.
    RegRun run(regin);
    const std::vector<double> got = read_regout(run.dir.read("regout.csv"));
    const double published[] = {28.566, -0.46119, -1.6915, -0.00033690, 0.40969};
    ASSERT_EQ(got.size(), 5u);
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(got[j] / published[j], 1.0, 5e-5) << j;
    const std::vector<std::string> out = lines_of(run.r.out);
    ASSERT_GE(out.size(), 7u);
    EXPECT_EQ(out[0], " The stack is :  4 by 50");
    EXPECT_EQ(out[5], " No. of Observations:  50");
    EXPECT_EQ(out[6], " Degrees of Freedom:  45");
}

TEST(SorvregE2e, RandomWellConditionedDataAgreesWithDoubleFit) {
    expect_close_fit(random_regin(40, 3, 1), 1e-4);
    expect_close_fit(random_regin(500, 9, 2), 1e-4);
}

TEST(SorvregE2e, BeyondTheOldFixedStores) {
    // 80 variables (the old correlation store held 71) and 60 000 observations
    // (the old table held 50 000) both run and fit correctly.
    expect_close_fit(random_regin(400, 80, 3), 1e-3);
    expect_close_fit(random_regin(60000, 1, 4), 1e-4);
}

TEST(SorvregE2e, NullValueLeavesZero) {
    // A null value (two commas, or a comma at the start of a line) leaves the
    // zero the table starts with: the same run as with explicit zeros.
    RegRun nulls("2,4\r\n,1,3\r\n2,,5\r\n1,4,8\r\n3,2,9\r\n");
    RegRun zeros("2,4\r\n0,1,3\r\n2,0,5\r\n1,4,8\r\n3,2,9\r\n");
    ASSERT_EQ(nulls.r.status, 0) << nulls.r.err;
    EXPECT_EQ(nulls.r.out, zeros.r.out);
    EXPECT_EQ(nulls.r.err, zeros.r.err);
    EXPECT_EQ(nulls.dir.read("reglog.csv"), zeros.dir.read("reglog.csv"));
    EXPECT_EQ(nulls.dir.read("regout.csv"), zeros.dir.read("regout.csv"));
}

TEST(SorvregE2e, NegativeCountsCountAsZero) {
    // k = -3 is a regression on the intercept alone; n = -2 an empty table.
    RegRun k_neg("-3,4\r\n1\r\n2\r\n3\r\n6\r\n");
    ASSERT_EQ(k_neg.r.status, 0) << k_neg.r.err;
    EXPECT_EQ(lines_of(k_neg.r.out)[0], " The stack is :  0 by 4");
    EXPECT_EQ(k_neg.dir.read("regout.csv"), "  3.\r\n");

    RegRun n_neg("2,-2\r\n1,2,3\r\n");
    ASSERT_EQ(n_neg.r.status, 0) << n_neg.r.err;
    EXPECT_EQ(lines_of(n_neg.r.out)[0], " The stack is :  2 by 0");
    EXPECT_EQ(lines_of(n_neg.dir.read("regout.csv")).size(), 3u);
}

TEST(SorvregE2e, DegenerateTablesAreWrittenAsComputed) {
    // One observation, zero degrees of freedom, a constant (singular)
    // variable: nothing is guarded, the run ends normally with every file.
    for (const char* regin : {"1,1\r\n2,3\r\n", "2,3\r\n1,2,3\r\n2,1,5\r\n4,4,4\r\n",
                              "2,4\r\n1,5,2\r\n2,5,4\r\n3,5,7\r\n4,5,8\r\n"}) {
        RegRun run(regin);
        EXPECT_EQ(run.r.status, 0) << regin << run.r.err;
        EXPECT_EQ(run.r.signal, 0) << regin;
        const std::vector<std::string> log = lines_of(run.dir.read("reglog.csv"));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], " MEANS");
        EXPECT_NE(run.dir.read("regout.csv"), "");
    }
}

}  // namespace
