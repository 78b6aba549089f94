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

void LbfgsMemory::mix(Pair& p) const {
    if (!p.y2.empty())
        for (long i = 0; i < n_; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            p.y[k] = p.y1[k] + mu_ * p.y2[k];
        }
    p.sy = dot(p.s.data(), p.y.data(), n_);
    p.yy = dot(p.y.data(), p.y.data(), n_);
}

bool LbfgsMemory::push(const double* s, const double* y1, const double* y2) {
    Pair p;
    p.s.assign(s, s + n_);
    p.y.assign(y1, y1 + n_);
    if (y2) {
        p.y1 = p.y;
        p.y2.assign(y2, y2 + n_);
    }
    mix(p);
    if (!(p.sy > 0) || !(p.yy > 0)) return false;
    if (static_cast<int>(pairs_.size()) == m_) pairs_.erase(pairs_.begin());
    pairs_.push_back(std::move(p));
    return true;
}

void LbfgsMemory::set_mix(double mu) {
    mu_ = mu;
    for (Pair& p : pairs_) mix(p);
    // A pair whose curvature the new mixture loses is no help any more.
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [](const Pair& p) { return !(p.sy > 0); }),
                 pairs_.end());
}

void LbfgsMemory::direction(const double* g, double* d, const double* h0) const {
    std::copy(g, g + n_, d);
    const std::size_t k = pairs_.size();
    std::vector<double> alpha(k);
    for (std::size_t j = k; j-- > 0;) {
        const Pair& p = pairs_[j];
        alpha[j] = dot(p.s.data(), d, n_) / p.sy;
        for (long i = 0; i < n_; ++i) d[i] -= alpha[j] * p.y[static_cast<std::size_t>(i)];
    }
    if (h0) {
        for (long i = 0; i < n_; ++i) d[i] *= h0[i];
    } else {
        const double gamma = k > 0 ? pairs_.back().sy / pairs_.back().yy : 1.0;
        for (long i = 0; i < n_; ++i) d[i] *= gamma;
    }
    for (std::size_t j = 0; j < k; ++j) {
        const Pair& p = pairs_[j];
        const double beta = dot(p.y.data(), d, n_) / p.sy;
        for (long i = 0; i < n_; ++i) d[i] += (alpha[j] - beta) * p.s[static_cast<std::size_t>(i)];
    }
    for (long i = 0; i < n_; ++i) d[i] = -d[i];
}

}  // namespace quilmo
