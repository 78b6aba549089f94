// The element labels that the composition of the crystal gives the
// strongest peaks.
#pragma once

#include <string>
#include <vector>

#include "crystal/composition.h"
#include "peaks/table.h"

namespace quilmo {

// Formula units per cell: as given, else from the electrons per cell
// (rounded, at least 1), else one per general position.
double formula_units(const Composition& c, double electrons, int group_order);

// The highest peaks (the list is highest first) become atoms, within the
// composition's atoms per cell: by height, each takes the heaviest element of
// which at least half an atom is left and that has room for all its copies
// (a peak on more positions than any element has left stays a Q-peak).  Then
// two peaks with as many copies exchange their elements where that makes
// the whole fit better: the heights (ln h linear in ln Z) and the basins'
// electrons (linear in Z), both fitted to the labelled peaks, and the bonds
// between the atoms (needs the contacts): each length within the range of
// its two elements, no element with more bonds than it forms.  Hydrogen is
// left to refinement.  Labels run per element in the order of the list (C1,
// C2, ..., O1, ...); the other peaks stay Q-peaks, numbered Q1, Q2, ... in
// the same order.  Returns what contradicts the composition (a peak higher
// than atoms that fits no element), empty when nothing does.
std::string label_peaks(std::vector<Peak>& peaks, const Composition& c, double units);

}  // namespace quilmo
