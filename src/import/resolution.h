// The resolution a measurement can reach: no reflection lies beyond
// d = lambda/2 (sin theta <= 1).  One beyond it is a typing error or a
// column read wrongly, and it would make the grid and the count of possible
// reflections grow as 1/d^3.
#pragma once

#include <string>

#include <gemmi/unitcell.hpp>

#include "import/reflections.h"

namespace quilmo {

// Without a wavelength: no measurement reaches beyond sin(theta)/lambda =
// 5/A (thermal motion ends every crystal's scattering far before).
inline constexpr double kNoMeasurementBeyond = 0.1;  // A

struct ResolutionLimit {
    double physical = kNoMeasurementBeyond;  // A
    std::string why;                         // how `physical` was found, for the messages
    double cut = 0;                          // A, the user's --dmin; 0: none
};

// lambda/2 for a known wavelength (with `source` naming its file), else
// kNoMeasurementBeyond; never below kNoMeasurementBeyond.
ResolutionLimit resolution_limit(double wavelength, const std::string& source, double cut);

// Leaves out of `r` the reflections beyond the limit.  A few beyond the
// physical limit (at most 3, or 1 in 100 of those read) are typing errors
// and are named in the warning; more end the import, since the wavelength
// or the columns of the file must be wrong.
// In a superspace the `qvectors` add the satellites' m q to h.
LeftOut apply_resolution_limit(ReflectionSet& r, const gemmi::UnitCell& cell, const ResolutionLimit& limit,
                               const std::vector<std::array<double, 3>>& qvectors = {});

}  // namespace quilmo
