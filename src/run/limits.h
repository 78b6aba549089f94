// Tolerances shared by the steps of a run.
#pragma once

namespace quilmo {

// A value this close to zero counts as zero, and one this close to an
// integer as that integer: the test of sums, weights, moduli and operator
// entries that must not be divided by or must lie on the grid.
inline constexpr double kZeroTol = 1e-6;

}  // namespace quilmo

namespace quilmo {

// Cell edges (Å) a crystal can have: no interatomic distance is below 1 Å,
// and the largest cells measured (virus crystals) stay far below 10,000 Å.
// Outside these bounds a value is a typing error, and the grid searches
// that scale with the cell would run for ever.
inline constexpr double kMinCellEdge = 1.0;
inline constexpr double kMaxCellEdge = 10000.0;

// Lattice planes of a crystal's cell lie at least this far apart (A): the
// faces of a reduced cell with edges of 1 A or more are 0.7 A apart at the
// least.  Closer planes come from angles that leave a lattice vector
// shorter than any bond, or from a cell so skewed that no grid follows it;
// the searches over lattice translations would grow without bound.
inline constexpr double kMinPlaneSpacing = 0.5 * kMinCellEdge;

// The largest structure factor (electrons), G value and electron count a
// run takes: F(000) of the largest cells measured is below 10^13 electrons,
// and a synthesis of 2^31 terms of 10^30, its squares and the moments of
// the constraints stay far inside the range of double numbers, where
// 10^308 overflowed them.
inline constexpr double kMaxStructureFactor = 1e30;

}  // namespace quilmo
