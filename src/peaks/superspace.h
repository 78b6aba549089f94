// A superspace run's map as the peak search sees it: the average structure
// (the density averaged over the internal coordinates, a 3-D map searched
// in the frame of the run) and the internal part of the grid.
#pragma once

#include <string>
#include <vector>

#include "peaks/modulation.h"
#include "peaks/table.h"
#include "run/state.h"

namespace quilmo {

// The internal axes of the grid and their wave vectors.
Internal internal_of(const RunState& st);

// rho summed over the sections: the average density in electrons per voxel
// of the 3-D grid.
std::vector<double> average_map(const RunState& st);

// The satellite index vectors of the expanded F and G reflections.
std::vector<std::vector<int>> satellites_of(const RunState& st);

// The complete superspace operator list, "x1,-x2,x3,x4+1/2" each.
std::vector<std::string> superspace_operators(const RunState& st);

// The modulation functions of the atoms of the map rho: the labelled peaks
// of `t` (the table of its average structure, frame `f`), or every listed
// peak when none is labelled.
ModulationInfo modulation_of(const RunState& st, const Frame& f, const PeakTable& t);

// The run summary's records of the atoms.
std::vector<ModulationRecord> modulation_records(const PeakTable& t, const ModulationInfo& mod);

}  // namespace quilmo
