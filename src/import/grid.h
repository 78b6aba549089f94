// The voxel grid of the keyword file.
#pragma once

#include <array>

#include "crystal/cell.h"
#include "crystal/group.h"

namespace quilmo {

// What the symmetry demands of the grid: along each axis the number of
// points must be a multiple of divisor[i] (every translation of an operator
// or centering vector a whole number of voxels), and axes that a rotation
// couples must have the same number of points (class[i] names the axis's
// class, the smallest axis number in it).
struct GridRule {
    std::array<int, 3> divisor{1, 1, 1};
    std::array<int, 3> coupled{0, 1, 2};
    // The same divisors along the internal axes x4, x5, ... of a superspace.
    std::array<int, kMaxDim - 3> internal{1, 1, 1, 1, 1};
};
GridRule grid_rule(const Group& group);

// The smallest grid that the rule allows with a voxel edge of at most
// `step` A along every axis, more than 2 max|h_i| points along axis i, and
// sizes with the prime factors 2, 3, 5 and 7 only.  Sizes are at most 4096.
// Points along an internal axis of a superspace: at least 4 per unit of the
// highest satellite order `order` along it (a harmonic of that order is
// then sampled 4 times a period; 4 points without satellites), a multiple of
// `divisor`, with the prime factors 2, 3, 5 and 7 only.  An order above
// 1024 ends the import.
int internal_points(int order, int divisor);

std::array<int, 3> choose_grid(const Cell& cell, double step, const std::array<int, 3>& hmax,
                               const GridRule& rule);

}  // namespace quilmo
