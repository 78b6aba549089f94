// Reflections under the symmetry of the crystal: the representative of a
// reflection's orbit (with the phase shift that takes a phase there), the
// largest indices of the orbits, and the completeness of a data set.
#pragma once

#include <array>
#include <span>
#include <vector>

#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include "crystal/group.h"
#include "crystal/shells.h"
#include "run/progress.h"

namespace quilmo {

// The symmetry of reciprocal space: the group, and its table entry when it
// has one (the representative then lies in the table's asymmetric unit).
class ReciprocalSymmetry {
public:
    explicit ReciprocalSymmetry(const Group& group);
    const Group& group() const { return group_; }
    const gemmi::SpaceGroup* table() const { return table_; }

    // The representative of h in the Laue group (Friedel mates included):
    // phase(rep) = sign * (phase(h) + shift), shift in degrees.
    struct Representative {
        gemmi::Miller h{};
        double shift = 0;
        int sign = 1;
    };
    Representative representative(const gemmi::Miller& h) const;
    // The same for an index in the group's dimension (h k l and the
    // satellites of a superspace group, whose orbits no table holds: the
    // largest image is the representative).
    struct FullRepresentative {
        std::array<int, kMaxDim> index{};
        double shift = 0;
        int sign = 1;
    };
    FullRepresentative representative(std::span<const int> index) const;

    // Indices in the group's dimension.
    bool absent(std::span<const int> h) const { return is_absent(group_, h); }
    bool centric(std::span<const int> h) const { return is_centric(group_, h); }
    int epsilon(std::span<const int> h) const { return quilmo::epsilon(h, all_); }

    // The phase of a centric reflection is phi0 or phi0 + 180 degrees; this
    // gives the one of the two nearest to `phase` (degrees), and any other
    // reflection's phase as it is.
    double allowed_phase(std::span<const int> index, double phase) const;

    // The largest |h_i| along each axis over the orbits of the reflections
    // (indices in the group's dimension).
    std::array<int, kMaxDim> max_indices(const std::vector<std::array<int, kMaxDim>>& index) const;

    // Unique reflections that are not absent with d >= dmin (000 excluded):
    // counted one by one where that takes a second at most, else estimated
    // from the volume of the sphere (a few per cent low in groups with many
    // mirror planes, whose reflections on them have smaller orbits).
    struct Possible {
        double count = 0;
        bool estimated = false;
    };
    Possible possible(const gemmi::UnitCell& cell, double dmin, Progress* progress = nullptr) const;

private:
    Group group_;
    std::vector<Operator> all_;  // the complete list
    const gemmi::SpaceGroup* table_ = nullptr;
};

}  // namespace quilmo
