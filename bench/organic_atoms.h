// The atoms of an organic crystal on a cubic grid, for the benchmarks of
// the map analysis: sites at least 1.4 A apart, about one per 18 A^3, and
// Gaussian atoms of 6 to 8 electrons drawn on the grid.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "peaks/frame.h"

namespace quilmo {

inline std::vector<Vec3> organic_sites(const Frame& f, double edge, std::mt19937& gen) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<Vec3> atoms;
    const int want = static_cast<int>(std::pow(edge, 3) / 18);
    for (int tries = 0; static_cast<int>(atoms.size()) < want && tries < 100 * want; ++tries) {
        const Vec3 x = {u(gen), u(gen), u(gen)};
        bool free = true;
        for (const Vec3& y : atoms) free = free && length(f, wrapped(x, y)) >= 1.4;
        if (free) atoms.push_back(x);
    }
    return atoms;
}

// The electrons of site number a: 6, 7 or 8.
inline double organic_electrons(std::size_t a) { return 6 + static_cast<double>(a % 3); }

// Adds a Gaussian atom of z electrons and width 0.3 A at x to the n^3 map
// rho of the cubic frame f (electrons per voxel), out to 1.8 A.
inline void add_atom(const Frame& f, double edge, double* rho, const Vec3& x, double z) {
    const int n = f.nvox[0];
    const double sigma = 0.3, reach = 1.8;
    const int box = static_cast<int>(reach / edge * n) + 1;
    const double peak = z / std::pow(2 * M_PI * sigma * sigma, 1.5) * f.capvx;
    const int c[3] = {static_cast<int>(x[0] * n), static_cast<int>(x[1] * n), static_cast<int>(x[2] * n)};
    for (int k = c[2] - box; k <= c[2] + box; ++k)
        for (int j = c[1] - box; j <= c[1] + box; ++j)
            for (int i = c[0] - box; i <= c[0] + box; ++i) {
                const Vec3 p = {double(i) / n, double(j) / n, double(k) / n};
                const double r = length(f, wrapped(p, x));
                if (r > reach) continue;
                const long v = ((static_cast<long>((k + n) % n) * n) + (j + n) % n) * n + (i + n) % n;
                rho[v] += peak * std::exp(-r * r / (2 * sigma * sigma));
            }
}

}  // namespace quilmo
