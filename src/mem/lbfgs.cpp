/*
 * Keeps up to m pairs of steps and gradient changes in a ring of slots within one flat store.
 * slot(j) maps age j (0 is the oldest) to a slot through first_ and count_. push fills the next
 * free slot or overwrites the oldest. set_mix recomputes each pair's curvature from its stored
 * dots and packs the pairs that keep it. direction brings every y to the current mixture through
 * remix, then runs the two-loop recursion.
 */
#include "mem/lbfgs.h"

#include <algorithm>
#include <cstddef>

namespace quilmo {

namespace {

double dot(const double* a, const double* b, long n) {
    double s = 0;
    for (long i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

}  // namespace

LbfgsMemory::LbfgsMemory(int m, long n)
    : m_(m),
      n_(n),
      store_(3 * static_cast<std::size_t>(m) * static_cast<std::size_t>(n)),
      pairs_(m),
      alpha_(m) {}

// p.mu records the mixture y(k) holds, so only the difference is added: going from mu 0.5 to 2
// adds 1.5 y2, and y again holds y1 + 2 y2.
void LbfgsMemory::remix(Pair& p, int k) {
    if (p.mu != mu_) {
        double* yk = y(k);
        const double* y2k = y2(k);
        const double dm = mu_ - p.mu;
        for (long i = 0; i < n_; ++i) yk[i] += dm * y2k[i];
        p.mu = mu_;
    }
    p.sy = p.s1 + mu_ * p.s2;
    p.yy = p.a11 + 2 * mu_ * p.a12 + mu_ * mu_ * p.a22;
}

bool LbfgsMemory::push(const double* sv, const double* y1, const double* y2v) {
    // The dots first: a pair without curvature must not take a slot.
    Pair p;
    p.s1 = dot(sv, y1, n_);
    p.a11 = dot(y1, y1, n_);
    if (y2v) {
        p.s2 = dot(sv, y2v, n_);
        p.a12 = dot(y1, y2v, n_);
        p.a22 = dot(y2v, y2v, n_);
    }
    p.mu = mu_;
    p.sy = p.s1 + mu_ * p.s2;
    p.yy = p.a11 + 2 * mu_ * p.a12 + mu_ * mu_ * p.a22;
    // Written as !(x > 0) so that a NaN dot is refused as well.
    if (!(p.sy > 0) || !(p.yy > 0)) return false;
    // Until m pairs are held, the slot after the newest is free. After that the oldest slot,
    // first_, is overwritten and first_ moves on to the next oldest.
    const int k = count_ < m_ ? slot(count_) : first_;
    double *sk = s(k), *yk = y(k), *y2k = y2(k);
    std::copy(sv, sv + n_, sk);
    if (y2v)
        std::copy(y2v, y2v + n_, y2k);
    else
        std::fill(y2k, y2k + n_, 0.0);
    for (long i = 0; i < n_; ++i) yk[i] = y1[i] + mu_ * y2k[i];
    pairs_[static_cast<std::size_t>(k)] = p;
    if (count_ < m_)
        ++count_;
    else
        first_ = (first_ + 1) % m_;
    return true;
}

void LbfgsMemory::set_mix(double mu) {
    mu_ = mu;
    // Remixed oldest first; those that keep their curvature move up.
    int kept = 0;
    for (int j = 0; j < count_; ++j) {
        const int k = slot(j);
        Pair& p = pairs_[static_cast<std::size_t>(k)];
        p.sy = p.s1 + mu_ * p.s2;
        p.yy = p.a11 + 2 * mu_ * p.a12 + mu_ * mu_ * p.a22;
        if (!(p.sy > 0) || !(p.yy > 0)) continue;
        // Since kept <= j, a pair only moves into a slot already visited. Its old p.mu moves with
        // it, so direction still remixes its y.
        const int to = slot(kept++);
        if (to != k) {
            std::copy(s(k), s(k) + n_, s(to));
            std::copy(y(k), y(k) + n_, y(to));
            std::copy(y2(k), y2(k) + n_, y2(to));
            pairs_[static_cast<std::size_t>(to)] = p;
        }
    }
    count_ = kept;
}

void LbfgsMemory::direction(const double* g, double* d, const double* h0) {
    for (int j = 0; j < count_; ++j) {
        const int k = slot(j);
        remix(pairs_[static_cast<std::size_t>(k)], k);
    }
    std::copy(g, g + n_, d);
    // alpha_ is indexed by age j, so the second loop finds each pair's coefficient again.
    for (int j = count_; j-- > 0;) {
        const int k = slot(j);
        const Pair& p = pairs_[static_cast<std::size_t>(k)];
        const double a = dot(s(k), d, n_) / p.sy;
        alpha_[static_cast<std::size_t>(j)] = a;
        const double* yk = y(k);
        for (long i = 0; i < n_; ++i) d[i] -= a * yk[i];
    }
    if (h0) {
        // The diagonal scaled to the curvature of the newest pair along y:
        // its form may be right, its size hardly ever is.
        double theta = 1;
        // theta_ is only stored for diagonal_fit; d is multiplied by h0 alone. theta_ stays 1
        // without pairs or when y.h0.y <= 0.
        if (count_ > 0) {
            const int k = slot(count_ - 1);
            const double* yk = y(k);
            double yhy = 0;
            for (long i = 0; i < n_; ++i) yhy += yk[i] * h0[i] * yk[i];
            if (yhy > 0) theta = pairs_[static_cast<std::size_t>(k)].sy / yhy;
        }
        theta_ = theta;
        for (long i = 0; i < n_; ++i) d[i] *= h0[i];
    } else if (count_ > 0) {
        const Pair& last = pairs_[static_cast<std::size_t>(slot(count_ - 1))];
        const double gamma = last.sy / last.yy;
        for (long i = 0; i < n_; ++i) d[i] *= gamma;
    }
    for (int j = 0; j < count_; ++j) {
        const int k = slot(j);
        const Pair& p = pairs_[static_cast<std::size_t>(k)];
        const double b = dot(y(k), d, n_) / p.sy;
        const double* sk = s(k);
        const double a = alpha_[static_cast<std::size_t>(j)];
        for (long i = 0; i < n_; ++i) d[i] += (a - b) * sk[i];
    }
    for (long i = 0; i < n_; ++i) d[i] = -d[i];
}

}  // namespace quilmo
