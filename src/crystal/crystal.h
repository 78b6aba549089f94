// A crystal as the files of a refinement describe it: its cell, its
// symmetry, its contents and the wavelength it was measured with.
#pragma once

#include <string>

#include "crystal/cell.h"
#include "crystal/composition.h"
#include "crystal/group.h"

namespace quilmo {

struct Crystal {
    std::string title;
    Cell cell;
    Group group;              // empty when not known
    Composition composition;  // no atoms when not known
    double wavelength = 0;    // A, 0 when not known
    std::string symbol;       // space-group symbol as a file gives it, may be empty
};

}  // namespace quilmo
