// The model's atoms: their structure factors (IT92 form factors, isotropic
// or anisotropic displacements, occupancies) and their electrons.
#pragma once

#include <complex>
#include <vector>

#include <gemmi/it92.hpp>
#include <gemmi/math.hpp>
#include <gemmi/unitcell.hpp>

#include "import/crystal.h"
#include "run/progress.h"

namespace quilmo {

// Ueq = (1/3) sum_ij U_ij a*_i a*_j (a_i . a_j) of anisotropic displacements
// given on the reciprocal axes, A^2.
double u_equivalent(const gemmi::SMat33<double>& u, const Cell& cell);

// The IT92 form factor of an atom of the model; an element without one ends
// the import.
const gemmi::IT92<double>::Coef& form_factor(const Crystal& c, const gemmi::SmallStructure::Site& site);

// Calculated structure factors of the model at the given indices, in
// electrons, with the crystal's symmetry.
std::vector<std::complex<double>> model_structure_factors(const Crystal& c, const std::vector<gemmi::Miller>& hkl,
                                                          Progress* progress = nullptr);

// The calculated structure factors that vanish, zero by symmetry but for
// the rounding: their phase means nothing.
std::vector<bool> vanishing(const Crystal& c, const std::vector<gemmi::Miller>& hkl,
                            const std::vector<std::complex<double>>& fc, Progress* progress = nullptr);

// Occupancies per crystallographic site: an atom on a special position
// keeps the fraction of its site images that coincide (a CIF gives the
// chemical occupancy).
void make_occupancies_crystallographic(Crystal& c);

// The cell contents that the atoms give: per element the occupancies
// summed over the symmetry images (the occupancies per crystallographic
// site, see above), deuterium counted as hydrogen, the elements in Hill's
// order; Z as the file gives it.  Empty without atoms.
Contents atom_contents(const Crystal& c);

}  // namespace quilmo
