// The symmetry as the density program will see it: the operator and
// centering lines read back with the program's own reader, the group checked
// with its own group check against the cell and a grid.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "crystal/cell.h"

namespace quilmo {

// The program's complaints (its console lines), empty when it accepts the
// symmetry block `operators`, the centers block `centers` (without the
// zero vector), the cell and the grid.
std::string program_symmetry_check(const Cell& cell, const std::vector<std::string>& operators,
                                   const std::vector<std::string>& centers, const std::array<int, 3>& grid);

// The same in a superspace: a grid of 3 + d axes and the d q-vectors.
std::string program_symmetry_check(const Cell& cell, const std::vector<std::string>& operators,
                                   const std::vector<std::string>& centers, const std::vector<int>& grid,
                                   const std::vector<std::array<double, 3>>& qvectors);

}  // namespace quilmo
