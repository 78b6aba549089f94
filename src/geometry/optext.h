// Symmetry operators as text, the way crystallographic files write them.
#pragma once

#include <string>

namespace quilmo {

// x' = R x + t (R row-major n x n, t fractions) as one line of comma-
// separated rows: "-x,y+1/2,-z" for a CIF in 3-D, "x1,-x2,x3+1/2,x4" for
// the superspace operators of a CIF, "-X, 0.5+Y, -Z" for SHELX (3-D only:
// upper-case axes, decimal translations first).
enum class OpStyle { cif, shelx };
std::string operator_text(const double* r, const double* t, int n, OpStyle style);

}  // namespace quilmo
