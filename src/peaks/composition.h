// The element labels that the composition of the crystal gives the
// strongest peaks.
#pragma once

#include <vector>

#include "crystal/composition.h"
#include "peaks/table.h"

namespace quilmo {

// Formula units per cell: as given, else from the electrons per cell
// (rounded, at least 1), else one per general position.
double formula_units(const Composition& c, double electrons, int group_order);

// The highest peaks (the list is highest first) become atoms: each takes the
// heaviest element of which at least half an atom per cell is left and uses
// up its copies; hydrogen is left to refinement.  Labels run per element in
// the order of the list (C1, C2, ..., O1, ...); the other peaks stay Q-peaks,
// numbered Q1, Q2, ... in the same order.
void label_peaks(std::vector<Peak>& peaks, const Composition& c, double units);

}  // namespace quilmo
