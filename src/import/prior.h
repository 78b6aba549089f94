// The procrystal prior: the density of the model's independent atoms on
// the run's grid, written as a density file the program reads as the
// starting density of maximum entropy.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "import/crystal.h"
#include "import/keyword_file.h"
#include "import/pipeline.h"
#include "run/progress.h"

namespace quilmo {

// Electrons per voxel of every atom at all its symmetry images, each the
// sum of the Gaussians of its IT92 form factor smeared by its displacements
// (isotropic or anisotropic) times its occupancy, sampled at the voxels
// (first axis fastest); no voxel below a millionth of the mean, and the
// whole scaled to `electrons` in the cell.  A displacement tensor that is
// not positive definite ends the import.
std::vector<double> procrystal_density(const Crystal& c, const std::array<int, 3>& grid, double electrons,
                                       Progress* progress = nullptr);

// The density as the program's own text density file ("QLascii"), with the
// cell as the keyword file gives it.
std::string qlascii_text(const std::vector<double>& rho, const std::array<int, 3>& grid, const Cell& cell);

// The prior of --prior model for the last pair, as the text of its file,
// scaled to the electrons of the keyword file `k`, which is made to name
// it; the report says what it holds.  A model without atoms ends the
// import.  A long calculation says on `out` how far it is.
std::string prior_file(const ImportOptions& o, const CrystalData& d, KeywordFile& k, ImportReport& rep,
                       std::ostream& out);

}  // namespace quilmo
