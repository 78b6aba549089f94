// A space group, or a superspace group, as its point operators (one per
// coset of the lattice and centering translations, the identity first) and
// its centering vectors (the zero vector first).
#pragma once

#include <vector>

#include "crystal/operator.h"

namespace quilmo {

struct Group {
    std::vector<Operator> ops;        // point operators, the identity first
    std::vector<Operator> centering;  // pure translations, the zero vector first

    int dim() const { return ops.empty() ? 3 : ops.front().dim; }
    int order() const { return static_cast<int>(ops.size() * centering.size()); }
    // The complete list in the order of the run state: for each centering
    // vector c, for each point operator s, s shifted by c, translations in
    // [0, 1).
    std::vector<Operator> all() const;
    // An operator whose rotation is the inversion (anywhere in the cell).
    bool is_centrosymmetric() const;
    // The inversion through the origin, or through a centering vector.
    bool inverts_at_origin() const;
    // Every product of two operators of the complete list is in it, up to
    // whole-cell translations.
    bool is_closed() const;
    // The same complete list, up to whole-cell translations.
    bool same_as(const Group& other) const;
};

// The group of an operator list that is closed up to whole-cell
// translations: the pure translations become the centering vectors, in
// the order of the list with the zero vector swapped to the front; the
// identity comes first, then one operator of each other rotation, the
// first of the list, or the one without translation when the list has it.
Group split_centering(const std::vector<Operator>& list);

// The group that the operators generate, with the given centering vectors
// (the zero vector added when missing).
Group generated(const std::vector<Operator>& generators, std::vector<Operator> centering);

}  // namespace quilmo
