/*
 * Symmetry counts and grouping of powder reflections. images applies each point operator to an
 * index, and the multiplicity and Friedel test build on that set. overlap_groups clusters
 * reflections by their d from the cell, and amplitude_sigma turns sigma(F^2) into sigma(F).
 */
#include "import/powder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include <gemmi/unitcell.hpp>

namespace quilmo {

namespace {

// h R of every point operator: the reflections equivalent to h.
std::set<gemmi::Miller> images(const Group& g, const gemmi::Miller& h) {
    std::set<gemmi::Miller> out;
    for (const Operator& op : g.ops) {
        gemmi::Miller k{};
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t i = 0; i < 3; ++i)
                k[j] += h[i] * static_cast<int>(op.r(static_cast<int>(i), static_cast<int>(j)));
        out.insert(k);
    }
    return out;
}

}  // namespace

int powder_multiplicity(const Group& g, const gemmi::Miller& h) {
    std::set<gemmi::Miller> all = images(g, h);
    // With the identity as the only operator, h = (1,2,3) gives {h, -h}, multiplicity 2; h =
    // (0,0,0) gives 1.
    for (const gemmi::Miller& k : images(g, h)) all.insert({-k[0], -k[1], -k[2]});
    return static_cast<int>(all.size());
}

bool friedel_mate_is_image(const Group& g, const gemmi::Miller& h) {
    return images(g, h).count({-h[0], -h[1], -h[2]}) > 0;
}

std::vector<std::vector<std::size_t>> overlap_groups(const std::vector<PowderReflection>& refl, const Cell& cell,
                                                     double tolerance, bool by_peak) {
    const gemmi::UnitCell uc(cell.six());
    std::vector<double> d(refl.size());
    for (std::size_t i = 0; i < refl.size(); ++i) d[i] = uc.calculate_d(refl[i].h);
    std::vector<std::size_t> order(refl.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so reflections of equal d keep their input order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return d[a] > d[b]; });
    std::vector<std::vector<std::size_t>> groups;
    std::map<std::string, std::size_t> of_peak;  // a peak's members need not be neighbours in d
    for (std::size_t n = 0; n < order.size(); ++n) {
        const std::size_t i = order[n];
        if (by_peak) {
            const std::string& peak = refl[i].peak;
            // A reflection with no peak id never joins another one and starts a group of its own.
            const auto it = peak.empty() ? of_peak.end() : of_peak.find(peak);
            if (it != of_peak.end()) {
                groups[it->second].push_back(i);
                continue;
            }
            if (!peak.empty()) of_peak[peak] = groups.size();
        } else if (n > 0 && (d[order[n - 1]] - d[i]) / d[order[n - 1]] <= tolerance) {
            groups.back().push_back(i);
            continue;
        }
        groups.push_back({i});
    }
    return groups;
}

double amplitude_sigma(double f2, double sigma2) {
    const double f = std::sqrt(std::max(f2, 0.0));
    // For f2 = 100 and sigma2 = 40, f = 10 and sqrt(140) - 10 = 1.83.
    return std::sqrt(f * f + sigma2) - f;
}

}  // namespace quilmo
