// The reflections of a powder pattern as constraints: overlapping
// reflections form groups that share one observed value, a lone reflection
// stays a structure factor with its phase.
#pragma once

#include <string>
#include <vector>

#include "crystal/cell.h"
#include "crystal/group.h"
#include "import/pdcif.h"

namespace quilmo {

// The number of distinct reflections equivalent to h in the Laue group
// (h and -h both counted): the powder multiplicity.
int powder_multiplicity(const Group& g, const gemmi::Miller& h);

// -h is among the images of h under the point operators.
bool friedel_mate_is_image(const Group& g, const gemmi::Miller& h);

// The reflections in groups, largest d first: a reflection joins the group
// of the one before it in d when (d_prev - d) / d_prev <= `tolerance`
// (single linkage), or, when `by_peak`, when both lie in the same listed
// peak.  Indices into `refl`; d from the cell.
std::vector<std::vector<std::size_t>> overlap_groups(const std::vector<PowderReflection>& refl, const Cell& cell,
                                                     double tolerance, bool by_peak);

// sigma(F) of F = sqrt(max(F^2, 0)) from sigma(F^2): sqrt(F^2 + s) - F,
// s/(2F) for a strong reflection and sqrt(s) for a zero one.
double amplitude_sigma(double f2, double sigma2);

}  // namespace quilmo
