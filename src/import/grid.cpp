/*
 * Sizes a voxel grid to fit a group's symmetry. grid_rule finds each axis's divisor from the
 * operator translations and joins axes that a rotation mixes into classes sharing one divisor.
 * choose_grid and internal_points round a least size up to that divisor, then step by it until
 * only the primes 2, 3, 5 and 7 remain.
 */
#include "import/grid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "textio/stop.h"

namespace quilmo {

namespace {

constexpr int kMaxSize = 4096;

// Strips the factors 2, 3, 5 and 7: 90 ends at 1 and passes, while 22 ends at 11 and fails. n must
// be positive, as both callers' starting values are.
bool smooth(int n) {
    for (int p : {2, 3, 5, 7})
        while (n % p == 0) n /= p;
    return n == 1;
}

}  // namespace

GridRule grid_rule(const Group& group) {
    GridRule r;
    for (const Operator& op : group.all())
        for (std::size_t i = 0; i < static_cast<std::size_t>(op.dim); ++i) {
            // The translation is reduced into [0, kDen), negative ones included. A count of
            // kDen/gcd(t, kDen) voxels makes it whole, and t = 0 gives gcd kDen and so divisor 1.
            const int t = ((op.tran[i] % kDen) + kDen) % kDen;
            int& d = i < 3 ? r.divisor[i] : r.internal[i - 3];
            d = std::lcm(d, kDen / std::gcd(t, kDen));
        }
    // Axes that a rotation sends into each other form one class, named by
    // its smallest axis.
    auto related = [&](std::size_t i, std::size_t j) {
        return std::any_of(group.ops.begin(), group.ops.end(), [&](const Operator& op) { return op.rot[i][j] != 0; });
    };
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            if (i != j && related(i, j)) {
                // Merges the two classes under the smaller label: a rotation mixing axes 0 and 1
                // turns {0, 1, 2} into {0, 0, 2}.
                const int ci = r.coupled[i], cj = r.coupled[j], a = std::min(ci, cj);
                for (int& c : r.coupled)
                    if (c == ci || c == cj) c = a;
            }
    std::array<int, 3> d = r.divisor;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t c = static_cast<std::size_t>(r.coupled[i]);
        // Divisors {2, 3, 1} with classes {0, 0, 2} give {6, 6, 1}, so coupled axes end with equal
        // sizes.
        d[c] = std::lcm(d[c], r.divisor[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) r.divisor[i] = d[static_cast<std::size_t>(r.coupled[i])];
    return r;
}

int internal_points(int order, int divisor) {
    // Four points per order: beyond the largest grid the satellites are no
    // measurement's, and the count would overflow long before it ends.
    if (order > kMaxSize / 4)
        throw RunStop("satellites of order " + std::to_string(order) + " would need more than " +
                      std::to_string(kMaxSize) + " points along an internal axis");
    int n = (4 * std::max(order, 1) + divisor - 1) / divisor * divisor;
    while (!smooth(n)) n += divisor;
    return n;
}

std::array<int, 3> choose_grid(const Cell& cell, double step, const std::array<int, 3>& hmax,
                               const GridRule& rule) {
    std::array<double, 3> least{};
    for (std::size_t i = 0; i < 3; ++i)
        least[i] = std::max(std::ceil(cell[i] / step - 1e-6), 2.0 * hmax[i] + 1);
    std::array<int, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        double lo = 1;
        for (std::size_t j = 0; j < 3; ++j)
            if (rule.coupled[j] == rule.coupled[i]) lo = std::max(lo, least[j]);
        const int d = rule.divisor[i];
        if (!(lo <= kMaxSize))
            throw RunStop("a grid with a voxel edge of at most " + std::to_string(step) + " A would need more than " +
                          std::to_string(kMaxSize) + " points along an axis; give a larger --step");
        // With a least size of 25 and divisor 2, 26 = 2·13 fails and 28 = 4·7 passes.
        int n = (static_cast<int>(lo) + d - 1) / d * d;
        while (!smooth(n)) n += d;
        out[i] = n;
    }
    return out;
}

}  // namespace quilmo
