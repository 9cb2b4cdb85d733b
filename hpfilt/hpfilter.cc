#include "hpfilter.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "pair_div.h"

// The recursions compute every quantity exactly as written, one rounding per
// operation in the order given; what differs from a line-by-line transcription
// is only the schedule. The work table and the forward pass run in one loop,
// since row i of the table is all that step i of the forward pass needs: the
// table's recursion and the forward recursion do not wait for each other, and
// their divisions go two at a time where the processor allows it.

namespace {

// Row i of the work table: its three columns.
struct Row {
    double v1, v2, v3;
};

// The work table's recursion. It depends on lambda alone (not on the series):
// each row comes from the state (p, q, r) the row before left.
struct Table {
    double inverse;
    double p = 1.0, r = 1.0, q = 0.0;

    Row next() {
        const double a = p;
        const double b = q;
        p = (inverse + (a - b) * 4.0) + r;
        q = (a + a) - b;
        r = a;
        const double det = p * r - q * q;
        const double s = 1.0 + p;
        const double c = p;
        // r/det, p/det, q/det, p*p/s, q*q/s and c*q/s, the three that carry
        // the recursion first.
        const Quotients pq = pair_div(p * p, s, q * q, s);
        const Quotients cq = pair_div(c * q, s, q, det);
        const Quotients rp = pair_div(r, det, p, det);
        p = p - pq.first;
        r = r - pq.second;
        q = q - cq.first;
        return {rp.first, -cq.second, rp.second};
    }
};

// The two-value state of a pass and its step, shared by both passes.
struct Pass {
    double m1, m2;

    // Moves the state on by one observation.
    void extrapolate() {
        const double a = m1;
        m1 = (m1 + m1) - m2;
        m2 = a;
    }

    // Corrects the state by observation y with row w of the table.
    void correct(double y, const Row& w) {
        const double det = w.v1 * w.v3 - w.v2 * w.v2;
        const Quotients g = pair_div(w.v3, det, w.v2, det);
        const double g1 = g.first;
        const double g2 = -g.second;
        const double z = (y - m1) / (1.0 + g1);
        m1 = g1 * z + m1;
        m2 = g2 * z + m2;
    }
};

// Step i of the forward pass with row w: the predictions into t(i - 1) and
// d(i - 1) (indexes from 1), then the correction by y(i).
inline void forward(Pass& s, const double* y, double* t, double* d, int32_t i, const Row& w) {
    s.extrapolate();
    t[i - 2] = w.v1 * s.m1 + w.v2 * s.m2;
    d[i - 2] = w.v2 * s.m1 + w.v3 * s.m2;
    s.correct(y[i - 1], w);
}

// The backward pass, reading the table's rows through row(i), in reverse
// order, and the deviations of the rows it does not finish. Needs the forward
// pass's t(n), t(n - 1) and its predictions.
template <class RowAt>
void backward(const double* y_, double* d_, double* t_, int32_t n, const RowAt& row) {
    auto y = [&](int32_t i) -> double { return y_[i - 1]; };
    auto t = [&](int32_t i) -> double& { return t_[i - 1]; };
    auto d = [&](int32_t i) -> double& { return d_[i - 1]; };
    Pass s{y(n - 1), y(n)};
    for (int32_t i = n - 2; i >= 1; --i) {
        const Row w = row(n - i + 1);
        s.extrapolate();
        if (i > 2) {
            const Row u = row(i + 1);
            const double e1 = w.v3 * s.m2 + w.v2 * s.m1 + t(i);
            const double e2 = w.v2 * s.m2 + w.v1 * s.m1 + d(i);
            const double b11 = w.v3 + u.v1;
            const double b12 = w.v2 + u.v2;
            const double b22 = w.v1 + u.v3;
            const double det = b11 * b22 - b12 * b12;
            t(i) = (-(b12 * e1) + b11 * e2) / det;
            d(i) = y(i) - t(i);  // both final now: the pass reads d(i) no more
        }
        s.correct(y(i), w);
    }
    t(1) = s.m1;
    t(2) = s.m2;
    // Rows 3 to n - 2 have their deviations.
    for (int32_t i : {1, 2, n - 1, n}) d(i) = y(i) - t(i);
}

bool finite(const Row& w) { return std::isfinite(w.v1) && std::isfinite(w.v2) && std::isfinite(w.v3); }

// The trend where the work table's recursion breaks down. For lambda = 0, and
// for lambda so small (below about 1.1e-16) that adding 1/lambda loses the
// rest of the state and a division by zero follows, the table and with it
// the whole trend would be not-a-numbers. The trend the filter tends to as
// lambda goes to 0 is the series itself, and for these lambdas it lies
// closer to the series than any value written can show: the series is the
// trend. A negative lambda, which has no such limit, keeps what the
// recursions give.
void take_series_if_broken(const double* y, double* d, double* t, int32_t n, double lambda, bool broken) {
    if (!broken || !(lambda >= 0.0)) return;
    for (int32_t i = 0; i < n; ++i) {
        t[i] = y[i];
        d[i] = y[i] - t[i];
    }
}

// The same state bit for bit (not-a-numbers included): the recursion then
// repeats every row that followed it.
bool same_state(const Table& a, const Table& b) {
    const double x[3] = {a.p, a.q, a.r}, z[3] = {b.p, b.q, b.r};
    return std::memcmp(x, z, sizeof x) == 0;
}

}  // namespace

void hpfilt(const double* y, double* d, double* t, double* v_, int32_t ldv, int32_t n, double lambda,
            int16_t reuse, HpfiltState& state) {
    // Column k of row i (both from 1) at (k - 1) * ldv + i - 1.
    auto v = [&](int32_t i, int32_t k) -> double& {
        return v_[static_cast<int64_t>(k - 1) * ldv + (i - 1)];
    };
    auto row = [&](int32_t i) { return Row{v(i, 1), v(i, 2), v(i, 3)}; };

    Pass s{y[1], y[0]};
    if (!(reuse == 1 && n == state.n && lambda == state.lambda)) {
        state.lambda = lambda;
        state.n = n;
        Table table{1.0 / lambda};
        for (int32_t i = 3; i <= n; ++i) {
            const Row w = table.next();
            v(i, 1) = w.v1;
            v(i, 3) = w.v3;
            v(i, 2) = w.v2;
            forward(s, y, t, d, i, w);
        }
    } else {
        for (int32_t i = 3; i <= n; ++i) forward(s, y, t, d, i, row(i));
    }
    t[n - 1] = s.m1;
    t[n - 2] = s.m2;
    backward(y, d, t, n, row);
    bool broken = false;
    for (int32_t i = 3; i <= n; ++i) broken = broken || !finite(row(i));
    take_series_if_broken(y, d, t, n, lambda, broken);
}

void hpfilt_trend(const double* y, double* d, double* t, double* work, int32_t n, double lambda) {
    // Row i (from 3) at work[3 * (i - 3)]; rows up to `last` are stored, and
    // every later row repeats the stored ones from `first` with the period.
    auto store = [&](int32_t i, const Row& w) {
        double* at = work + 3 * static_cast<int64_t>(i - 3);
        at[0] = w.v1;
        at[1] = w.v2;
        at[2] = w.v3;
    };
    auto stored = [&](int32_t i) {
        const double* at = work + 3 * static_cast<int64_t>(i - 3);
        return Row{at[0], at[1], at[2]};
    };
    int32_t last = n, first = n, period = 1;

    // The table and the forward pass in one loop while the table's state is
    // new, watching for a repeat: the state is compared with one kept state,
    // replaced each time the distance to it reaches a doubled bound, so that a
    // cycle is met within a small multiple of its start and length.
    Pass s{y[1], y[0]};
    Table table{1.0 / lambda};
    Table kept = table;
    int32_t kept_at = 2;
    int64_t bound = 1;
    int32_t i = 3;
    for (; i <= n; ++i) {
        const Row w = table.next();
        store(i, w);
        forward(s, y, t, d, i, w);
        if (same_state(table, kept)) {
            last = i;
            first = kept_at + 1;
            period = i - kept_at;
            ++i;
            break;
        }
        if (i - kept_at == bound) {
            kept = table;
            kept_at = i;
            bound *= 2;
        }
    }
    auto row = [&](int32_t j) {
        if (j <= last) return stored(j);
        if (period == 1) return stored(last);
        return stored(first + (j - first) % period);
    };
    // The rest of the forward pass over the repeating rows (none left when
    // the table did not repeat within n rows).
    if (i > n) {
    } else if (period == 1) {
        const Row w = stored(last);
        for (; i <= n; ++i) forward(s, y, t, d, i, w);
    } else {
        for (int32_t j = first + (i - first) % period; i <= n; ++i) {
            forward(s, y, t, d, i, stored(j));
            if (++j == first + period) j = first;
        }
    }
    t[n - 1] = s.m1;
    t[n - 2] = s.m2;
    backward(y, d, t, n, row);
    // Every row the passes read is one of the stored ones.
    bool broken = false;
    for (int32_t j = 3; j <= last; ++j) broken = broken || !finite(stored(j));
    take_series_if_broken(y, d, t, n, lambda, broken);
}
