// Symmetry operators as the files of a refinement write them (SHELX SYMM
// lines and LATT, CIF operator loops, Hall and Hermann-Mauguin symbols),
// turned into the groups of the crystal model; gemmi's tables name them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gemmi/symmetry.hpp>

#include "crystal/group.h"

namespace quilmo {

// One operator triplet ("-X,Y+1/2,-Z", "0.5-x, y, z"), translations in
// [0, 1); decimal translations are taken to the nearest 24th.  Anything
// else ends the import with a message naming file and line.
Operator parse_operator(std::string_view text, const std::string& file, int line);

// The group of a SHELX file: the identity and the SYMM operators, the
// inversion added for a positive LATT, the centering vectors of |LATT|.
Group shelx_group(int latt, const std::vector<Operator>& symm, const std::string& file, int line);

// The group of a complete operator list (a CIF loop): point operators and
// centering vectors.  The list must be the whole group, each operator
// once, up to whole-cell translations.
Group group_from_list(const std::vector<Operator>& ops, const std::string& file, int line);

// The group of a Hall symbol, or of a Hermann-Mauguin symbol or table
// number (alpha and gamma tell the rhombohedral from the hexagonal axes).
Group group_from_hall(const std::string& hall, const std::string& file, int line);
Group group_from_name(const std::string& name, double alpha, double gamma, const std::string& file, int line);

// An operator as gemmi holds it (in 24ths), the group as gemmi's tables hold
// groups, and its table entry (its
// symbol, Laue class and reciprocal asymmetric unit), or null for a setting
// the tables do not hold.
gemmi::Op gemmi_op(const Operator& op);
gemmi::GroupOps gemmi_group(const Group& group);
Group group_of(const gemmi::GroupOps& g);
const gemmi::SpaceGroup* table_entry(const Group& group);

}  // namespace quilmo
