// The long check of the single-precision functions (single.h) against their
// arbitrary-precision reference, run on demand by scripts/single_probe.sh:
//
//   single_probe [--random N] [--hard N] [--open N] [--every-float] [--seed S]
//                [function...]
//
// For each function (default: all of sqrt log exp atan2 sin cos): the edge
// cases, N random arguments (default 1000000), N hard ones (default 20000)
// and the arguments among N candidates (default 2^26) whose rounding the fast
// evaluation leaves open (see single_cases.h), each result compared with
// the reference and each evaluation with its error bound; with
// --every-float, also every float argument of log and exp, the ones that the
// fast evaluation leaves open compared with the reference. Prints a line per function and the total of
// mismatches; the status is 0 only when no result differs, no bound fails
// and no rounding is left undecided.
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "single_cases.h"

namespace {

using single_cases::Args;
using single_cases::Tally;
using single_reference::Fn;

void add(Tally& t, const Tally& u) {
    t.compared += u.compared;
    t.mismatches += u.mismatches;
    t.special += u.special;
    t.fast += u.fast;
    t.precise += u.precise;
    t.undecided += u.undecided;
    t.bound_failures += u.bound_failures;
}

Tally run(Fn f, const std::vector<Args>& cases) {
    Tally t;
    for (const Args& x : cases)
        if (!single_cases::check(f, x, true, t) && t.mismatches + t.bound_failures <= 10)
            std::printf("  %s(%a, %a): differs from the reference or its bound\n", single_reference::name(f), x.a,
                        x.b);
    return t;
}

// Every float argument of log or exp outside the special cases; those the
// fast evaluation leaves open are checked against the reference.
Tally every_float(Fn f) {
    Tally t;
    for (uint64_t bits = 0; bits <= 0xffffffffu; ++bits) {
        const float v = std::bit_cast<float>(static_cast<uint32_t>(bits));
        const Args x = {static_cast<double>(v), 0.0};
        float out;
        const single_tiers::Path path = single_cases::path_of(f, x, out);
        if (path == single_tiers::Path::special) continue;
        if (path == single_tiers::Path::fast) {
            ++t.fast;
            ++t.compared;
            continue;
        }
        Tally one;
        if (!single_cases::check(f, x, true, one)) std::printf("  %s(%a): differs\n", single_reference::name(f), x.a);
        one.fast = 0;
        add(t, one);
    }
    return t;
}

void print(const char* what, Fn f, const Tally& t, double seconds) {
    std::printf("%-6s %-11s %12" PRId64 " compared %6" PRId64 " mismatches %4" PRId64 " bound failures   paths: %" PRId64
                " special %" PRId64 " fast %" PRId64 " precise %" PRId64 " undecided  (%.1f s)\n",
                single_reference::name(f), what, t.compared, t.mismatches, t.bound_failures, t.special, t.fast,
                t.precise, t.undecided, seconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int random_count = 1000000, hard_count = 20000;
    int64_t open_tries = int64_t{1} << 26;
    uint64_t seed = 2025;
    bool every = false;
    std::vector<Fn> fns;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--random" && i + 1 < argc) random_count = std::atoi(argv[++i]);
        else if (arg == "--hard" && i + 1 < argc) hard_count = std::atoi(argv[++i]);
        else if (arg == "--open" && i + 1 < argc) open_tries = std::atoll(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--every-float") every = true;
        else {
            bool known = false;
            for (Fn f : {Fn::sqrt, Fn::log, Fn::exp, Fn::atan2, Fn::sin, Fn::cos})
                if (arg == single_reference::name(f)) fns.push_back(f), known = true;
            if (!known) {
                std::fprintf(stderr,
                             "usage: %s [--random N] [--hard N] [--open N] [--every-float] [--seed S] [function...]\n",
                             argv[0]);
                return 2;
            }
        }
    }
    if (fns.empty()) fns = {Fn::sqrt, Fn::log, Fn::exp, Fn::atan2, Fn::sin, Fn::cos};

    Tally total;
    for (Fn f : fns) {
        auto timed = [&](const char* what, auto make) {
            const auto start = std::chrono::steady_clock::now();
            const Tally t = make();
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            print(what, f, t, s);
            add(total, t);
        };
        timed("edges", [&] { return run(f, single_cases::edge_args(f)); });
        timed("random", [&] { return run(f, single_cases::random_args(f, random_count, seed)); });
        timed("hard", [&] { return run(f, single_cases::hard_args(f, hard_count, seed + 1)); });
        timed("open", [&] { return run(f, single_cases::open_args(f, open_tries, seed + 2)); });
        if (every && (f == Fn::log || f == Fn::exp)) timed("every float", [&] { return every_float(f); });
    }
    std::printf("mismatches: %" PRId64 " of %" PRId64 " compared; bound failures: %" PRId64 "; undecided: %" PRId64
                "\n",
                total.mismatches, total.compared, total.bound_failures, total.undecided);
    return total.mismatches == 0 && total.bound_failures == 0 && total.undecided == 0 ? 0 : 1;
}
