// sorvspec: scans a series for periodic cycles. Reads "specin.csv" (the
// settings n, scale, from, to, t0, dt, then n values), writes the harmonic fit
// of every scanned cycle count to "specout.csv", refines each local maximum of
// the fit on a grid of a hundredth of a cycle, tests it and dates its first
// maximum, and logs the retained cycles to "speclog.csv".
#include <algorithm>
#include <cstdint>
#include <span>

#include "bartels.h"
#include "recio.h"
#include "single.h"
#include "sorvspec_help.h"
#include "speccalc.h"

namespace {

// Units: the files of the run.
constexpr int32_t kIn = 3;   // specin.csv
constexpr int32_t kOut = 2;  // specout.csv
constexpr int32_t kLog = 4;  // speclog.csv

struct Settings {
    int32_t n = 0;
    int32_t scale = 0;
    int32_t from = 0;
    int32_t to = 0;
    double t0 = 0.0;
    double dt = 0.0;
};

// Everything a run holds: the settings and the series.
struct Run {
    Settings s;
    Store<float> x;
};

// The fit of one frequency, labelled with its cycle count.
struct Fit {
    float cycles = 0.0f;
    float period = 0.0f;
    float csin = 0.0f;
    float ccos = 0.0f;
    float amp = 0.0f;
};

// A refined and tested peak, dated at the first maximum of its fitted cycle.
struct Peak {
    Fit best;
    float prob = 0.0f;
    double date = 0.0;
};

// Reads the settings and the n values; the input is closed before any output
// is opened, so a failed read leaves the outputs as they were.
void read_input(Run& run) {
    Settings& s = run.s;
    open_unit(kIn, "specin.csv");
    read_list(kIn, {&s.n, &s.scale, &s.from, &s.to, &s.t0, &s.dt});
    run.x = Store<float>(store_count({s.n}));
    read_list(kIn, {run.x.span()});
    close_unit(kIn);
}

// The fits of the cycle counts cycles[k] (at most kChunk), computed side by
// side.
constexpr int kChunk = 256;

void fits_at(std::span<const float> x, int32_t n, std::span<const float> cycles, Fit* out) {
    float freq[kChunk];
    SpecFit fit[kChunk];
    const std::size_t count = cycles.size();
    for (std::size_t k = 0; k < count; ++k) freq[k] = cycles[k] / static_cast<float>(n);
    speccalc_many(x, 1, n, std::span<const float>(freq, count), std::span<SpecFit>(fit, count));
    for (std::size_t k = 0; k < count; ++k) out[k] = {cycles[k], fit[k].period, fit[k].csin, fit[k].ccos, fit[k].amp};
}

// The peak found at coarse step ip (the step after the maximum): refines the
// cycle count over (ip - 2)/scale .. ip/scale in steps of 0.01, tests it and
// dates the first maximum of the fitted cycle. False when there is no grid to
// refine on (scale 0): the peak is then left alone.
bool refine_peak(std::span<const float> x, const Settings& s, int64_t ip, const Fit& coarse, Peak& peak) {
    if (s.scale == 0) return false;
    Fit best = coarse;
    // 64-bit arithmetic: no overflow for any 32-bit ip and scale (-1 included).
    const int64_t q0 = 100 * (ip - 2) / s.scale;
    const int64_t q1 = 100 * ip / s.scale;
    for (int64_t g0 = q0; g0 <= q1; g0 += kChunk) {
        const int count = static_cast<int>(std::min<int64_t>(kChunk, q1 - g0 + 1));
        float cycles[kChunk];
        Fit fits[kChunk];
        for (int k = 0; k < count; ++k) cycles[k] = static_cast<float>(g0 + k) / 100.0f;
        fits_at(x, s.n, std::span<const float>(cycles, count), fits);
        for (int k = 0; k < count; ++k)
            if (fits[k].amp > best.amp) best = fits[k];
    }
    peak.best = best;

    peak.prob = 0.0f;
    bartels(x, 1, s.n, best.cycles / static_cast<float>(s.n), peak.prob);

    // Position of the first maximum of the fitted cycle, in observations
    // after observation 1; a negative phase is moved one period on.
    const float phi = atan2_f(best.csin, best.ccos);
    double u = static_cast<double>(phi * best.period / 6.2831855f);
    if (u < 0.0) u = u + static_cast<double>(best.period);
    peak.date = u * s.dt + s.t0;
    return true;
}

void write_step(const Fit& f) {
    write_list(kOut, {f.cycles, ",", f.period, ",", f.csin, ",", f.ccos, ",", f.amp});
}

void write_peak(const Peak& p) {
    static const FormatPtr log_format = parse_format("(F10.3,A1,F12.5,A1,G25.17,A1,F12.6,A1,F11.8)");
    write_formatted(kLog, log_format,
                    {p.best.cycles, ",", p.best.period, ",", p.date, ",", p.best.amp, ",", p.prob});
}

// A peak is processed at the coarse step after the maximum; it is logged when
// above 0.25 cycles.
void process_peak(const Run& run, int64_t ip, const Fit& coarse) {
    Peak peak;
    if (refine_peak(run.x.span(), run.s, ip, coarse, peak) && peak.best.cycles > 0.25f) write_peak(peak);
}

// The coarse scan from/scale .. to/scale, fitted kScanChunk steps at a time.
// Each step is written as soon as its chunk is computed (and a peak as soon
// as it is found): a scan can be long, and an interrupted run keeps every
// step before the signal but the few of the chunk under way.
constexpr int kScanChunk = 32;

void scan(const Run& run) {
    const Settings& s = run.s;
    const std::span<const float> series = run.x.span();
    float prev = 0.0f;
    bool rising = false;
    for (int64_t ip0 = s.from; ip0 <= s.to; ip0 += kScanChunk) {
        const int count = static_cast<int>(std::min<int64_t>(kScanChunk, int64_t{s.to} - ip0 + 1));
        float cycles[kScanChunk];
        Fit fits[kScanChunk];
        for (int k = 0; k < count; ++k) cycles[k] = static_cast<float>(ip0 + k) / static_cast<float>(s.scale);
        fits_at(series, s.n, std::span<const float>(cycles, count), fits);
        for (int k = 0; k < count; ++k) {
            const int64_t ip = ip0 + k;
            const Fit& f = fits[k];
            write_step(f);
            const float d = prev - f.amp;
            if (d < 0.0f) {
                rising = true;
            } else if (d > 0.0f) {
                if (rising) {
                    rising = false;
                    process_peak(run, ip, f);
                }
            } else if (rising) {  // flat, or not a number
                rising = false;
                process_peak(run, ip, f);
            } else {
                rising = true;
            }
            prev = f.amp;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = answer_usage(argc, argv, "sorvspec", sorvspec_help); status >= 0) return status;
    // None of the outputs may be the input or another output.
    static constexpr DeclaredOutput outputs[] = {{kOut, "specout.csv"}, {kLog, "speclog.csv"}};
    declare_outputs(outputs);
    Run run;
    read_input(run);
    // Both outputs are opened before the scan, the scan output first: if
    // either cannot be opened the run ends before a line is written (a scan
    // output that was missing has been created by then).
    open_output_unit(kOut, "specout.csv");
    open_output_unit(kLog, "speclog.csv");
    scan(run);
    close_unit(kOut);
    close_unit(kLog);
    stop_run();
}
