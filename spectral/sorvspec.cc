// sorvspec: scans a series for periodic cycles. Reads "specin.csv" (the
// settings n, scale, from, to, t0, dt, then n values), writes the harmonic fit
// of every scanned cycle count to "specout.csv", refines each local maximum of
// the fit on a grid of a hundredth of a cycle, tests it and dates its first
// maximum, and logs the retained cycles to "speclog.csv".
#include <cmath>
#include <cstdint>
#include <span>

#include "bartels.h"
#include "recio.h"
#include "single.h"
#include "sorvspec_help.h"
#include "speccalc.h"

namespace {

constexpr int32_t in_unit = 3;
constexpr int32_t out_unit = 2;
constexpr int32_t log_unit = 4;

struct Settings {
    int32_t n = 0;
    int32_t scale = 0;
    int32_t from = 0;
    int32_t to = 0;
    double t0 = 0.0;
    double dt = 0.0;
};

// The fit of one frequency, labelled with its cycle count.
struct Fit {
    float cycles = 0.0f;
    float period = 0.0f;
    float csin = 0.0f;
    float ccos = 0.0f;
    float amp = 0.0f;
};

Fit fit_at(std::span<const float> x, int32_t n, float cycles) {
    Fit f;
    f.cycles = cycles;
    speccalc(x, 1, n, cycles / static_cast<float>(n), f.period, f.csin, f.ccos, f.amp);
    return f;
}

// The peak found at coarse step ip (the step after the maximum): refines the
// cycle count over (ip - 2)/scale .. ip/scale in steps of 0.01, tests it, dates
// the first maximum of the fitted cycle and logs it when above 0.25 cycles.
void process_peak(std::span<const float> x, const Settings& s, int64_t ip, const Fit& coarse) {
    // The refinement grid needs integer divisions by scale; with no scale
    // there is no grid, so the peak is left alone.
    if (s.scale == 0) return;
    Fit best = coarse;
    // 64-bit arithmetic: no overflow for any 32-bit ip and scale (-1 included).
    const int64_t q0 = 100 * (ip - 2) / s.scale;
    const int64_t q1 = 100 * ip / s.scale;
    for (int64_t g = q0; g <= q1; ++g) {
        const Fit f = fit_at(x, s.n, static_cast<float>(g) / 100.0f);
        if (f.amp > best.amp) best = f;
    }

    float prob = 0.0f;
    bartels(x, 1, s.n, best.cycles / static_cast<float>(s.n), prob);

    // Position of the first maximum of the fitted cycle, in observations
    // after observation 1; a negative phase is moved one period on.
    const float phi = atan2_f(best.csin, best.ccos);
    double u = static_cast<double>(phi * best.period / 6.2831855f);
    if (u < 0.0) u = u + static_cast<double>(best.period);
    const double date = u * s.dt + s.t0;

    if (best.cycles > 0.25f) {
        static const FormatPtr log_format = parse_format("(F10.3,A1,F12.5,A1,G25.17,A1,F12.6,A1,F11.8)");
        write_formatted(log_unit, log_format, {best.cycles, ",", best.period, ",", date, ",", best.amp, ",", prob});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (answer_usage(argc, argv, "sorvspec", sorvspec_help)) return 0;
    Settings s;
    open_unit(in_unit, "specin.csv");
    read_list(in_unit, {&s.n, &s.scale, &s.from, &s.to, &s.t0, &s.dt});
    Store<float> x(store_count({s.n}));
    read_list(in_unit, {x.span()});
    close_unit(in_unit);

    open_unit(out_unit, "specout.csv");
    open_unit(log_unit, "speclog.csv");
    const std::span<const float> series = x.span();
    float prev = 0.0f;
    bool rising = false;
    for (int64_t ip = s.from; ip <= s.to; ++ip) {
        const Fit f = fit_at(series, s.n, static_cast<float>(ip) / static_cast<float>(s.scale));
        write_list(out_unit, {f.cycles, ",", f.period, ",", f.csin, ",", f.ccos, ",", f.amp});
        const float d = prev - f.amp;
        if (d < 0.0f) {
            rising = true;
        } else if (d > 0.0f) {
            if (rising) {
                rising = false;
                process_peak(series, s, ip, f);
            }
        } else if (rising) {  // flat, or not a number
            rising = false;
            process_peak(series, s, ip, f);
        } else {
            rising = true;
        }
        prev = f.amp;
    }
    close_unit(out_unit);
    close_unit(log_unit);
    stop_run();
}
