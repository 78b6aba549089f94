// The pair that every reader of an import gives (or one half of it) and
// every step takes and returns: what is known of the crystal, and its
// reflections.
#pragma once

#include <array>

#include "import/crystal.h"
#include "import/reflections.h"

namespace quilmo {

struct CrystalData {
    Crystal crystal;
    ReflectionSet reflections;
    std::array<int, kMaxDim> grid{};  // voxels of the density along a, b, c (x4, ...), once chosen
};

}  // namespace quilmo
