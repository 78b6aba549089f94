// The symmetry of a SHELX file: the lattice type LATT (1 P, 2 I, 3 R
// obverse, 4 F, 5 A, 6 B, 7 C; positive with the inversion through the
// origin, negative without) and the SYMM operators besides the identity.
#pragma once

#include <optional>
#include <vector>

#include "crystal/group.h"

namespace quilmo {

// The centering vectors of lattice type 1..7 (the zero vector first);
// empty for any other number.
std::vector<Operator> lattice_centering(int type);

// The lattice type of a set of centering vectors (the zero vector
// included), 0 when SHELX has none for it.
int lattice_type(const std::vector<Operator>& centering);

struct ShelxSymmetry {
    int latt = -1;
    std::vector<Operator> symm;  // without the identity
};

// LATT and SYMM of a complete operator list (the order of the run state):
// one operator per coset of the centering translations, and one of each
// pair related by the inversion when the inversion through the origin is
// there.  Centering that SHELX cannot name stays among the operators.
ShelxSymmetry shelx_symmetry(const std::vector<Operator>& all);

// The group of LATT and the SYMM lines: the identity and the operators,
// the inversion added for a positive LATT, the centering vectors of |LATT|
// and of the pure translations among the SYMM lines.  Nothing for a LATT
// that is no lattice type.
std::optional<Group> shelx_group(int latt, const std::vector<Operator>& symm);

}  // namespace quilmo
