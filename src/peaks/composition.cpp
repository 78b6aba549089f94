/*
 * Counts formula units per cell from the given count, else from the electrons, else from the group
 * order.
 */
#include "peaks/composition.h"

#include <algorithm>
#include <cmath>

namespace quilmo {

double formula_units(const Composition& c, double electrons, int group_order) {
    if (c.z > 0) return c.z;
    // For example, 86 electrons with 42 per unit rounds to 2; a ratio below 0.5 still gives 1.
    if (electrons > 0) return std::max(1.0, std::round(electrons / c.electrons()));
    return group_order;
}

}  // namespace quilmo
