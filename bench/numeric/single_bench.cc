// Throughput of the single-precision functions (numeric/single.h) beside the
// platform library's double-precision functions rounded to float, which they
// replace, on arguments like the programs': logarithms of values in (0, 1]
// (sorvcanon's Wilks' lambdas), exponentials of [0, 20] (sorvspec's Bartels
// test), arc tangents of correlations, sines and cosines of angles up to 10^4
// and of large angles (2^21 to 2^40, reduced with the digits of 2/pi).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "single.h"

namespace {

constexpr int kCount = 4096;

std::vector<float> floats(double lo, double hi, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    std::vector<float> v(kCount);
    for (float& e : v) {
        do e = static_cast<float>(d(gen));
        while (e == 0.0f);
    }
    return v;
}

std::vector<double> angles(bool large, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> k(21, 40);
    std::vector<double> v(kCount);
    for (double& a : v) a = large ? std::ldexp(unit(gen), k(gen)) : 1e4 * unit(gen);
    return v;
}

template <class Arg, class F>
void run(benchmark::State& state, const std::vector<Arg>& args, F f) {
    for (auto _ : state) {
        float sum = 0.0f;
        for (Arg a : args) sum += f(a);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(args.size()));
}

const std::vector<float> log_args = floats(0.0, 1.0, 1);
const std::vector<float> exp_args = floats(0.0, 20.0, 2);
const std::vector<float> atan_y = floats(-1.0, 1.0, 3), atan_x = floats(-1.0, 1.0, 4);
const std::vector<double> moderate = angles(false, 5), large = angles(true, 6);

void BM_Log(benchmark::State& s) { run(s, log_args, [](float x) { return log_f(x); }); }
void BM_LogLibrary(benchmark::State& s) {
    run(s, log_args, [](float x) { return static_cast<float>(std::log(static_cast<double>(x))); });
}
void BM_Exp(benchmark::State& s) { run(s, exp_args, [](float x) { return exp_f(x); }); }
void BM_ExpLibrary(benchmark::State& s) {
    run(s, exp_args, [](float x) { return static_cast<float>(std::exp(static_cast<double>(x))); });
}

// The pairs by index, so that both sides read the same memory.
std::vector<int> indexes() {
    std::vector<int> v(kCount);
    for (int i = 0; i < kCount; ++i) v[i] = i;
    return v;
}
const std::vector<int> pair_index = indexes();
void BM_Atan2(benchmark::State& s) { run(s, pair_index, [](int i) { return atan2_f(atan_y[i], atan_x[i]); }); }
void BM_Atan2Library(benchmark::State& s) {
    run(s, pair_index, [](int i) {
        return static_cast<float>(std::atan2(static_cast<double>(atan_y[i]), static_cast<double>(atan_x[i])));
    });
}

void BM_Sin(benchmark::State& s) { run(s, s.range(0) ? large : moderate, [](double a) { return sin_f(a); }); }
void BM_SinLibrary(benchmark::State& s) {
    run(s, s.range(0) ? large : moderate, [](double a) { return static_cast<float>(std::sin(a)); });
}
void BM_Cos(benchmark::State& s) { run(s, s.range(0) ? large : moderate, [](double a) { return cos_f(a); }); }
void BM_CosLibrary(benchmark::State& s) {
    run(s, s.range(0) ? large : moderate, [](double a) { return static_cast<float>(std::cos(a)); });
}

}  // namespace

BENCHMARK(BM_Log);
BENCHMARK(BM_LogLibrary);
BENCHMARK(BM_Exp);
BENCHMARK(BM_ExpLibrary);
BENCHMARK(BM_Atan2);
BENCHMARK(BM_Atan2Library);
BENCHMARK(BM_Sin)->ArgName("large")->Arg(0)->Arg(1);
BENCHMARK(BM_SinLibrary)->ArgName("large")->Arg(0)->Arg(1);
BENCHMARK(BM_Cos)->ArgName("large")->Arg(0)->Arg(1);
BENCHMARK(BM_CosLibrary)->ArgName("large")->Arg(0)->Arg(1);
BENCHMARK_MAIN();
