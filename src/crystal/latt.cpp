/*
 * Converts between a complete operator list and the LATT/SYMM pair of a SHELX file, in both
 * directions. lattice_centering gives each lattice type's centering vectors in sixths of a cell,
 * and lattice_type matches a set of vectors against them in any order. shelx_symmetry collects the
 * pure translations of a list, decides whether an inversion through the origin is present, and
 * keeps the first operator of each coset. shelx_group rebuilds a Group from LATT and SYMM and adds
 * the inverted copies when LATT is positive.
 */
#include "crystal/latt.h"

#include <algorithm>
#include <cstdlib>

namespace quilmo {

namespace {

// kSixth is 20160 / 6 = 3360, so vector6(3, 3, 3) is the translation (1/2, 1/2, 1/2).
constexpr int kSixth = kDen / 6;

Operator vector6(int a, int b, int c) { return Operator::shift(3, {a * kSixth, b * kSixth, c * kSixth}); }

// Translations are compared after wrapping into [0, 1), so numerators -10080 and 10080 match;
// rotations are not compared.
bool same_translation(const Operator& a, const Operator& b) { return a.wrapped().tran == b.wrapped().tran; }

// The centering vector's rotation is the identity, so the result keeps op's rotation and adds c's
// translation to op's.
Operator shifted(const Operator& op, const Operator& c) { return c * op; }

}  // namespace

std::vector<Operator> lattice_centering(int type) {
    switch (type) {
        case 1: return {vector6(0, 0, 0)};
        case 2: return {vector6(0, 0, 0), vector6(3, 3, 3)};
        // In cell fractions these are (2/3, 1/3, 1/3) and (1/3, 2/3, 2/3).
        case 3: return {vector6(0, 0, 0), vector6(4, 2, 2), vector6(2, 4, 4)};
        case 4: return {vector6(0, 0, 0), vector6(0, 3, 3), vector6(3, 0, 3), vector6(3, 3, 0)};
        case 5: return {vector6(0, 0, 0), vector6(0, 3, 3)};
        case 6: return {vector6(0, 0, 0), vector6(3, 0, 3)};
        case 7: return {vector6(0, 0, 0), vector6(3, 3, 0)};
        default: return {};
    }
}

// A type matches when the sizes agree and each of its vectors is found among the given ones up to
// whole cells; for example {0, (1/2, 1/2, 0)} matches type 7 only.
int lattice_type(const std::vector<Operator>& centering) {
    for (int type = 1; type <= 7; ++type) {
        const std::vector<Operator> want = lattice_centering(type);
        if (want.size() != centering.size()) continue;
        const bool all = std::all_of(want.begin(), want.end(), [&](const Operator& c) {
            return std::any_of(centering.begin(), centering.end(),
                               [&](const Operator& u) { return same_translation(c, u); });
        });
        if (all) return type;
    }
    return 0;
}

ShelxSymmetry shelx_symmetry(const std::vector<Operator>& all) {
    ShelxSymmetry s;
    std::vector<Operator> centering;
    // Every operator whose three-axis part is a pure translation counts here, even when its
    // superspace rows are not the identity.
    for (const Operator& op : all)
        if (op.part3().is_translation()) centering.push_back(op.part3());
    int type = lattice_type(centering);
    if (type == 0) {
        // Translations SHELX cannot name are listed as operators.
        type = 1;
        // With only the zero vector as centering, every translation of the list stays a separate
        // SYMM operator.
        centering = {Operator::identity(3)};
    }
    const Operator minus = Operator::identity(3).negated_rotation();
    bool centric = false;
    // The list is centric when some three-axis rotation is -1 and its translation equals a
    // centering vector, so the inversion lies at the origin modulo centering.
    for (const Operator& op : all)
        for (const Operator& c : centering)
            centric = centric || (op.part3().rot == minus.rot && same_translation(op.part3(), c));
    std::vector<Operator> reps;
    // An operator is covered by an earlier representative with the same rotation shifted by a
    // centering vector or, when centric, by its inversion partner -R x - t shifted by c; the first
    // of each class is kept, in list order.
    for (const Operator& full : all) {
        const Operator op = full.part3();
        bool covered = false;
        for (const Operator& r : reps)
            for (const Operator& c : centering) {
                Operator inverted = r;
                for (int i = 0; i < 3; ++i) inverted.tran[static_cast<std::size_t>(i)] = -r.tran[static_cast<std::size_t>(i)];
                covered = covered || (op.rot == r.rot && same_translation(op, shifted(r, c))) ||
                          (centric && op.rot == r.negated_rotation().rot && same_translation(op, shifted(inverted, c)));
            }
        if (!covered) reps.push_back(op);
    }
    // A positive LATT tells SHELX that the inversion is implied.
    s.latt = centric ? type : -type;
    for (const Operator& r : reps)
        if (!r.is_identity()) s.symm.push_back(r);
    return s;
}

std::optional<Group> shelx_group(int latt, const std::vector<Operator>& symm) {
    Group g;
    g.centering = lattice_centering(std::abs(latt));
    if (g.centering.empty() || latt == 0) return std::nullopt;
    g.ops.push_back(Operator::identity(3));
    for (const Operator& op : symm) {
        const Operator w = op.wrapped();
        // A pure translation among the SYMM lines is a centering vector.
        if (w.is_translation()) {
            if (std::find(g.centering.begin(), g.centering.end(), w) == g.centering.end()) g.centering.push_back(w);
        } else if (std::find(g.ops.begin(), g.ops.end(), w) == g.ops.end()) {
            g.ops.push_back(w);
        }
    }
    // Only the n operators present before the loop are inverted, so the added copies are not
    // inverted again. For example, (x, y+1/2, z) gives (-x, -y-1/2, -z), which wraps to (-x,
    // -y+1/2, -z).
    if (latt > 0 && !g.is_centrosymmetric()) {
        const std::size_t n = g.ops.size();
        for (std::size_t i = 0; i < n; ++i) {
            Operator inv = g.ops[i].negated_rotation();
            for (int k = 0; k < 3; ++k) inv.tran[static_cast<std::size_t>(k)] = -inv.tran[static_cast<std::size_t>(k)];
            g.ops.push_back(inv.wrapped());
        }
    }
    return g;
}

}  // namespace quilmo
