/*
 * Symmetry tests on reflection indices, binning and a straight-line fit. Indices transform as a
 * row vector, h R. h·t over kDen gives the phase that decides systematic absence. is_centric looks
 * for an operator that maps h to -h, and epsilon counts the operators that leave h fixed. shells
 * sorts the points by x into bins of nearly equal counts and averages x and y in each; fit_line is
 * ordinary least squares.
 */
#include "crystal/shells.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quilmo {

// out[j] is the sum over i of h_i R_ij; the length of h sets the dimension used.
std::array<int, kMaxDim> indices_under(const Operator& op, std::span<const int> h) {
    std::array<int, kMaxDim> out{};
    for (std::size_t j = 0; j < h.size(); ++j)
        for (std::size_t i = 0; i < h.size(); ++i) out[j] += h[i] * op.rot[i][j];
    return out;
}

// A multiple of kDen means a whole number of phase cycles.
long phase_numerator(const Operator& op, std::span<const int> h) {
    long s = 0;
    for (std::size_t i = 0; i < h.size(); ++i) s += static_cast<long>(h[i]) * op.tran[i];
    return s;
}

// A centering vector with a fractional phase makes h absent: c = (1/2, 1/2, 1/2) and h = (1, 0, 0)
// give 10080. An operator that fixes h must, together with every centering vector, have a whole
// phase.
bool is_absent(const Group& g, std::span<const int> h) {
    for (const Operator& c : g.centering)
        if (phase_numerator(c, h) % kDen != 0) return true;
    for (const Operator& op : g.ops) {
        const std::array<int, kMaxDim> hr = indices_under(op, h);
        if (!std::equal(h.begin(), h.end(), hr.begin())) continue;
        for (const Operator& c : g.centering)
            if ((phase_numerator(op, h) + phase_numerator(c, h)) % kDen != 0) return true;
    }
    return false;
}

bool is_centric(const Group& g, std::span<const int> h) {
    for (const Operator& op : g.ops) {
        const std::array<int, kMaxDim> hr = indices_under(op, h);
        bool minus = true;
        for (std::size_t i = 0; i < h.size(); ++i) minus = minus && hr[i] == -h[i];
        if (minus) return true;
    }
    return false;
}

// Counts the operators of the complete list with h R = h, by the same sum as indices_under; an
// empty list still gives 1.
int epsilon(std::span<const int> h, std::span<const Operator> all) {
    const int dim = static_cast<int>(h.size());
    int eps = 0;
    for (const Operator& op : all) {
        bool fixed = true;
        for (int i = 0; i < dim && fixed; ++i) {
            int s = 0;
            for (int k = 0; k < dim; ++k) s += h[static_cast<std::size_t>(k)] * op.rot[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
            fixed = s == h[static_cast<std::size_t>(i)];
        }
        eps += fixed ? 1 : 0;
    }
    return std::max(eps, 1);
}

Shells shells(std::span<const double> x, std::span<const double> y, const ShellRule& rule) {
    const long n = static_cast<long>(x.size());
    Shells out;
    if (n == 0) return out;
    // n / per_shell, clamped between 1 and max_shells; for example, n = 1000 and per_shell = 300
    // give 3 shells.
    const long m = std::clamp(n / rule.per_shell, 1L, static_cast<long>(rule.max_shells));
    std::vector<long> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0L);
    auto at = [&](long k) { return x[static_cast<std::size_t>(k)]; };
    // The stable sort keeps equal x values in input order, so ties fall into the same shells on
    // every run.
    if (rule.stable)
        std::stable_sort(order.begin(), order.end(), [&](long a, long b) { return at(a) < at(b); });
    else
        std::sort(order.begin(), order.end(), [&](long a, long b) { return at(a) < at(b); });
    out.of.resize(static_cast<std::size_t>(n));
    for (long k = 0, shell = 0; k < n; ++k) {
        // For n = 10 and m = 3: remainder_last advances at k = 3 and 6, giving sizes 3, 3, 4.
        // Otherwise floor(k m / n) gives sizes 4, 3, 3.
        if (rule.remainder_last)
            while (shell + 1 < m && k >= n * (shell + 1) / m) ++shell;
        else
            shell = k * m / n;
        out.of[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = static_cast<int>(shell);
    }
    out.shells.resize(static_cast<std::size_t>(m));
    for (long k = 0; k < n; ++k) {
        Shell& s = out.shells[static_cast<std::size_t>(out.of[static_cast<std::size_t>(k)])];
        s.x += x[static_cast<std::size_t>(k)];
        s.mean += y[static_cast<std::size_t>(k)];
        ++s.count;
    }
    // When per_shell is at least 1, m does not exceed n and each shell gets at least one point.
    for (Shell& s : out.shells) {
        s.x /= s.count;
        s.mean /= s.count;
    }
    return out;
}

Line fit_line(std::span<const double> x, std::span<const double> y) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        sx += x[k];
        sy += y[k];
        sxx += x[k] * x[k];
        sxy += x[k] * y[k];
    }
    const double n = static_cast<double>(x.size());
    // det is n^2 times the variance of x. Below a relative 1e-12, or with fewer than two points,
    // the fit is skipped with slope 0, and the intercept becomes the mean of y.
    const double det = n * sxx - sx * sx;
    Line l;
    l.fitted = x.size() >= 2 && det > 1e-12 * n * sxx;
    l.slope = l.fitted ? (n * sxy - sx * sy) / det : 0;
    l.intercept = n > 0 ? (sy - l.slope * sx) / n : 0;
    return l;
}

}  // namespace quilmo
