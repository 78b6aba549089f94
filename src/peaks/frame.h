// The crystal as the peak search sees it: the grid, the metric and the
// complete operator list (centering included, identity first), in plain
// 3-D form so the kernels can be fed by a test without a whole run.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/operator.h"
#include "run/state.h"

namespace quilmo {

using Vec3 = std::array<double, 3>;

struct Frame {
    std::array<int, 3> nvox{};     // grid points per axis
    std::array<double, 9> g{};     // direct metric, A^2, row-major
    std::array<double, 3> rlen{};  // reciprocal axis lengths, 1/A
    double capvx = 1;              // voxel volume, A^3
    std::vector<Operator> ops;     // complete list, centering included, identity first, translations in [0, 1)
};

// The frame of a run after the input step; of a superspace run, the frame
// of its average structure (the first three axes of the grid).
Frame frame_of(const RunState& st);

inline Vec3 image(const Operator& op, const Vec3& x) {
    Vec3 y;
    for (int i = 0; i < 3; ++i) y[i] = op.r(i, 0) * x[0] + op.r(i, 1) * x[1] + op.r(i, 2) * x[2] + op.t(i);
    return y;
}

// Length of a fractional difference vector, A.
inline double length(const Frame& f, const Vec3& d) {
    double s = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s += d[i] * f.g[3 * i + j] * d[j];
    return std::sqrt(std::max(s, 0.0));
}

// The nearest whole number, without a library call (the searches round
// millions of differences, all far below 2^63).
inline double nearest(double x) { return static_cast<double>(static_cast<long>(x + (x >= 0 ? 0.5 : -0.5))); }

// The difference a - b brought to its nearest lattice image by rounding
// each component (exact for the short differences the tolerances compare).
inline Vec3 wrapped(const Vec3& a, const Vec3& b) {
    Vec3 d;
    for (int i = 0; i < 3; ++i) d[i] = a[i] - b[i] - nearest(a[i] - b[i]);
    return d;
}

// False when a fractional difference is surely longer than `r` A: a vector
// of length r has no component beyond r |a*_i|.
inline bool within(const Frame& f, const Vec3& d, double r) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(d[i]) > r * f.rlen[i]) return false;
    return true;
}

// Each component brought into [0, 1).
inline Vec3 in_cell(Vec3 x) {
    for (double& c : x) {
        c -= std::floor(c);
        if (c >= 1) c = 0;
    }
    return x;
}

}  // namespace quilmo
