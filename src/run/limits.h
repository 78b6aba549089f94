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

}  // namespace quilmo
