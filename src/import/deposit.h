// One-file deposits: a CIF that holds the model and its reflections, as an
// embedded SHELX reflection file (with the instruction file that says how
// to read it) or as a _refln_ loop.
#pragma once

#include "import/crystal_data.h"
#include "import/options.h"

namespace quilmo {

// The model of the CIF of --cif: its cell, symmetry, contents and atoms; a
// crystal with only the file named when no block has a cell (the embedded
// instruction file gives it then).
Crystal read_deposit_model(const ImportOptions& o);

// Its reflections: the embedded reflection file read as its instruction
// file says (HKLF code, scale, matrix), with what that file says of the
// crystal; else the reflection loop.  Neither, or a cell that nothing
// gives, ends the import.
CrystalData read_deposit_reflections(const ImportOptions& o, const Crystal& model);

}  // namespace quilmo
