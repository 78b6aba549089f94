// Merging of symmetry equivalents in the Laue group, Friedel mates
// included: weighted means, R_int, systematic absences left out.
#pragma once

#include <vector>

#include "run/progress.h"
#include "import/reciprocal.h"
#include "import/reflections.h"

namespace quilmo {

MergeResult merge(const ReflectionSet& data, const ReciprocalSymmetry& sym, const gemmi::UnitCell& cell,
                  Progress* progress = nullptr);

}  // namespace quilmo
