#include "import/amplitudes.h"

#include <algorithm>
#include <cmath>

namespace quilmo {

namespace {

constexpr int kPerShell = 50;     // reflections per resolution shell at least
constexpr int kPoints = 1200;     // integration points of the posterior

}  // namespace

Shells intensity_shells(const std::vector<MergedReflection>& refl, int per_shell) {
    // At most 20 shells, the remainder of an uneven division in the first.
    const ShellRule rule{per_shell, 20, false, false};
    std::vector<double> x, y;
    for (const MergedReflection& m : refl) {
        x.push_back(m.stol2);
        y.push_back(m.value / m.epsilon);
    }
    return shells(x, y, rule);
}

std::vector<double> shell_means(const std::vector<MergedReflection>& refl) {
    const Shells sh = intensity_shells(refl, kPerShell);
    // A shell whose mean is not positive (all noise) takes the mean sigma
    // as its scale, so that the prior stays a distribution.
    std::vector<double> floor(sh.shells.size(), 0);
    for (std::size_t k = 0; k < refl.size(); ++k)
        floor[static_cast<std::size_t>(sh.of[k])] += refl[k].sigma / refl[k].epsilon;
    std::vector<double> out(refl.size());
    for (std::size_t k = 0; k < refl.size(); ++k) {
        const Shell& s = sh.shells[static_cast<std::size_t>(sh.of[k])];
        const double f = floor[static_cast<std::size_t>(sh.of[k])] / s.count;
        out[k] = std::max(s.mean, f);
    }
    return out;
}

Amplitude french_wilson(double i, double sigma, double mean, bool centric) {
    // Posterior of F: F^a exp(-(I - F^2)^2 / (2 sigma^2) - F^2 / (k mean)),
    // a = 1, k = 1 for acentric and a = 0, k = 2 for centric reflections.
    // In u = F^2 its exponent is a normal one around mu = I - sigma^2/(k mean)
    // with width sigma, which bounds the range worth integrating.
    const double k = centric ? 2 : 1;
    const double mu = i - sigma * sigma / (k * mean);
    double ulo = 0, uhi = 0;
    if (mu > 0) {
        ulo = std::max(0.0, mu - 12 * sigma);
        uhi = mu + 12 * sigma;
    } else {
        uhi = std::min(12 * sigma, 30 * sigma * sigma / -mu);
    }
    const double flo = std::sqrt(ulo), fhi = std::sqrt(uhi), step = (fhi - flo) / kPoints;
    auto logp = [&](double f) {
        const double u = f * f, d = i - u;
        return -d * d / (2 * sigma * sigma) - u / (k * mean);
    };
    // Weights relative to the largest exponent, so that nothing underflows.
    double top = -INFINITY;
    for (int p = 0; p <= kPoints; ++p) top = std::max(top, logp(flo + p * step));
    // Moments about the middle of the range: a strong reflection's narrow
    // posterior keeps its width.
    const double mid = 0.5 * (flo + fhi);
    double s0 = 0, s1 = 0, s2 = 0;
    for (int p = 0; p <= kPoints; ++p) {
        const double f = flo + p * step;
        double w = std::exp(logp(f) - top) * (centric ? 1.0 : f);
        if (p == 0 || p == kPoints) w *= 0.5;
        s0 += w;
        s1 += w * (f - mid);
        s2 += w * (f - mid) * (f - mid);
    }
    // The width of a strong reflection by error propagation, when the
    // integral cannot resolve it.
    const double narrow = 0.5 * sigma / std::sqrt(std::max(i, sigma));
    if (!(s0 > 0)) return {std::sqrt(std::max(i, 0.0)), narrow};
    const double d = s1 / s0, var = s2 / s0 - d * d;
    return {mid + d, var > 0 ? std::sqrt(var) : narrow};
}

std::vector<Amplitude> amplitudes_from_intensities(const std::vector<MergedReflection>& refl, Progress* progress) {
    const std::vector<double> mean = shell_means(refl);
    std::vector<Amplitude> out;
    out.reserve(refl.size());
    for (std::size_t k = 0; k < refl.size(); ++k) {
        if (progress) progress->at(k);
        out.push_back(french_wilson(refl[k].value, refl[k].sigma, mean[k] * refl[k].epsilon, refl[k].centric));
    }
    return out;
}

}  // namespace quilmo
