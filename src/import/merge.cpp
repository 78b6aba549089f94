/*
 * Merges symmetry-equivalent observations into unique reflections. merge maps each observation's
 * full index (h k l plus any satellite indices) to its representative under the reciprocal
 * symmetry. For each representative it sums inverse-variance weights, weighted values and weighted
 * phasors. Each group then becomes a MergedReflection with its mean, sigma, phase, count, centric
 * flag, epsilon and (sin theta/lambda)^2. Systematically absent groups are counted and kept out of
 * the unique list, and R_int is taken over the groups with more than one observation.
 */
#include "import/merge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <complex>
#include <map>

namespace quilmo {

namespace {

constexpr double kDegree = 0.017453292519943295;

// sw and swv are the sums of weights and of weighted values; values keeps each observation for the
// R_int sums.
struct Equivalents {
    double sw = 0, swv = 0;
    std::complex<double> phase;  // sum of weighted unit phasors
    std::vector<double> values;
};

}  // namespace

std::array<int, kMaxDim> full_index(const gemmi::Miller& h, const Satellites& m) {
    std::array<int, kMaxDim> out{h[0], h[1], h[2]};
    std::copy(m.begin(), m.end(), out.begin() + 3);
    return out;
}

// Sum of the absolute satellite indices: (1, -2) gives 3.
int satellite_order(const Satellites& m) {
    int n = 0;
    for (int i : m) n += std::abs(i);
    return n;
}

double stol_sq(const gemmi::UnitCell& cell, const gemmi::Miller& h, const Satellites& m,
               const std::vector<std::array<double, 3>>& qvectors) {
    // Satellite indices beyond the number of q-vectors add nothing to the scattering vector.
    std::array<double, 3> s{static_cast<double>(h[0]), static_cast<double>(h[1]), static_cast<double>(h[2])};
    for (std::size_t i = 0; i < qvectors.size() && i < m.size(); ++i)
        for (std::size_t j = 0; j < 3; ++j) s[j] += m[i] * qvectors[i][j];
    return cell.calculate_1_d2_double(s[0], s[1], s[2]) / 4;
}

MergeResult merge(const ReflectionSet& data, const ReciprocalSymmetry& sym, const gemmi::UnitCell& cell,
                  Progress* progress, const std::vector<std::array<double, 3>>& qvectors) {
    const std::size_t dim = static_cast<std::size_t>(sym.group().dim());
    std::map<std::array<int, kMaxDim>, Equivalents> groups;
    for (const Observation& o : data.obs) {
        if (progress) progress->at(static_cast<std::size_t>(&o - data.obs.data()));
        const std::array<int, kMaxDim> index = full_index(o.h, o.m);
        const auto rep = sym.representative(std::span<const int>(index.data(), dim));
        Equivalents& g = groups[rep.index];
        const double w = 1 / (o.sigma * o.sigma);
        g.sw += w;
        g.swv += w * o.value;
        g.values.push_back(o.value);
        // Phases are averaged as weighted unit vectors, so 10 and 350 degrees with equal weights
        // give 0, not 180.
        if (data.phased) g.phase += w * std::polar(1.0, rep.sign * (o.phase + rep.shift) * kDegree);
    }
    MergeResult r;
    double dev = 0, sum = 0;
    for (const auto& [index, g] : groups) {
        const std::span<const int> h(index.data(), dim);
        MergedReflection m;
        m.h = {index[0], index[1], index[2]};
        std::copy(index.begin() + 3, index.end(), m.m.begin());
        m.value = g.swv / g.sw;
        // Two observations with sigma 2 each give sw = 0.5 and a merged sigma of about 1.41.
        m.sigma = 1 / std::sqrt(g.sw);
        m.phase = data.phased ? std::arg(g.phase) / kDegree : 0;
        m.count = static_cast<int>(g.values.size());
        m.centric = sym.centric(h);
        m.epsilon = sym.epsilon(h);
        m.stol2 = stol_sq(cell, m.h, m.m, qvectors);
        // Multiplicity is checked before the absence test, so absent groups still enter the R_int
        // sums.
        if (m.count > 1) {
            ++r.multiple;
            for (double v : g.values) {
                dev += std::fabs(v - m.value);
                sum += v;
            }
        }
        if (sym.absent(h)) {
            ++r.absences;
            if (m.value > 3 * m.sigma) r.strong_absences.push_back(m);
            continue;
        }
        r.unique.push_back(m);
    }
    r.rint = sum > 0 ? dev / sum : 0;
    return r;
}

}  // namespace quilmo
