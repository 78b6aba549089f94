// Reflections under the symmetry of the crystal and their statistics in
// resolution shells: absences, centric reflections and the epsilon factors
// that put intensities of special reflections on the footing of general
// ones; shells of equal count, the mean intensity of each, and the Wilson
// line through them.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "crystal/group.h"

namespace quilmo {

// Reflections h (indices in the dimension of the group) under the group:
// absent when some operator that keeps h gives it a phase shift other than
// whole turns; centric when some operator turns h into -h.
bool is_absent(const Group& g, std::span<const int> h);
bool is_centric(const Group& g, std::span<const int> h);

// h R, the indices of h under the rotation of an operator.
std::array<int, kMaxDim> indices_under(const Operator& op, std::span<const int> h);

// h t in numerators over kDen: the phase shift of an operator at h is
// -2 pi h t.
long phase_numerator(const Operator& op, std::span<const int> h);

// epsilon(h): how many operators of the complete list (centering included)
// leave the indices h unchanged, h R = h; at least 1.
int epsilon(std::span<const int> h, std::span<const Operator> all);

// How points (x, y) are cut into shells of about equal count along x.  The
// charge-flipping normalisation and the importer's Wilson statistics have
// always cut differently; each keeps its rule so that its results stay as
// they were.
struct ShellRule {
    int per_shell;   // at least this many points a shell (fewer when there are fewer points)
    int max_shells;  // at most this many shells
    // Points of equal x keep the order given (the normalisation hands them
    // in sorted); otherwise their order is that of an unstable sort.
    bool stable;
    // With n points in m shells, shell k starts at point n k / m rounded
    // down (the remainder goes to the later shells), else rounded up (to
    // the earlier ones).
    bool remainder_last;
};

struct Shell {
    double x = 0;     // mean x of the shell
    double mean = 0;  // mean y of the shell
    int count = 0;
};

struct Shells {
    std::vector<Shell> shells;  // in increasing x; none without points
    std::vector<int> of;        // the shell of each point
};

// Sums run over the points in the order given.
Shells shells(std::span<const double> x, std::span<const double> y, const ShellRule& rule);

// The least-squares line y = intercept + slope x through the points; with
// fewer than two distinct x the slope is 0 and the intercept the mean y.
struct Line {
    double intercept = 0, slope = 0;
    bool fitted = false;  // the slope was fitted
};
Line fit_line(std::span<const double> x, std::span<const double> y);

}  // namespace quilmo
