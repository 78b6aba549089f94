// Merging of symmetry equivalents in the Laue group, Friedel mates
// included: weighted means, R_int, systematic absences left out.
#pragma once

#include <vector>

#include "run/progress.h"
#include "import/reciprocal.h"
#include "import/reflections.h"

namespace quilmo {

// In a superspace group the satellites go with h k l, and `qvectors` (one
// per satellite index) give the length of the scattering vector.
MergeResult merge(const ReflectionSet& data, const ReciprocalSymmetry& sym, const gemmi::UnitCell& cell,
                  Progress* progress = nullptr, const std::vector<std::array<double, 3>>& qvectors = {});

// (sin(theta)/lambda)^2 of h + sum m_i q_i.
double stol_sq(const gemmi::UnitCell& cell, const gemmi::Miller& h, const Satellites& m,
               const std::vector<std::array<double, 3>>& qvectors);

}  // namespace quilmo
