/*
 * Builds and tests space groups held as coset representatives (ops) and centering translations:
 * all() expands them into every operator, centering times representative, and the inversion,
 * closure and equality tests work on that list. generated() closes generators under
 * multiplication, and split_centering sorts the result back into the two parts.
 */
#include "crystal/group.h"

#include <algorithm>
#include <set>

namespace quilmo {

namespace {

bool same_rotation(const Operator& a, const Operator& b) { return a.rot == b.rot; }

bool contains(const std::vector<Operator>& list, const Operator& op) {
    return std::find(list.begin(), list.end(), op) != list.end();
}

}  // namespace

std::vector<Operator> Group::all() const {
    std::vector<Operator> out;
    for (const Operator& c : centering)
        for (const Operator& s : ops) out.push_back((c * s).wrapped());
    return out;
}

bool Group::is_centrosymmetric() const {
    const Operator minus = Operator::identity(dim()).negated_rotation();
    // Only the rotation is compared, so inversion through any point counts; inverts_at_origin asks
    // for the translation too, up to a centering.
    return std::any_of(ops.begin(), ops.end(), [&](const Operator& op) { return same_rotation(op, minus); });
}

bool Group::inverts_at_origin() const {
    const Operator minus = Operator::identity(dim()).negated_rotation();
    for (const Operator& op : all())
        for (const Operator& c : centering)
            if (op == (c * minus).wrapped()) return true;
    return false;
}

bool Group::is_closed() const {
    const std::vector<Operator> list = all();
    const std::set<Operator> members(list.begin(), list.end());
    for (const Operator& a : list)
        for (const Operator& b : list)
            if (members.count((a * b).wrapped()) == 0) return false;
    return true;
}

bool Group::same_as(const Group& other) const {
    // The same members split differently between representatives and centerings give false here.
    if (ops.size() != other.ops.size() || centering.size() != other.centering.size()) return false;
    std::vector<Operator> a = all(), b = other.all();
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

Group split_centering(const std::vector<Operator>& list) {
    const int dim = list.empty() ? 3 : list.front().dim;
    Group g;
    g.ops.push_back(Operator::identity(dim));
    for (const Operator& op : list) {
        const auto old = std::find_if(g.ops.begin(), g.ops.end(), [&](const Operator& o) { return same_rotation(o, op); });
        if (old == g.ops.end()) {
            g.ops.push_back(op);
            continue;
        }
        // A repeated rotation is a centering when is_translation accepts it, and a copy with zero
        // translation replaces the representative's translation.
        if (op.is_translation()) g.centering.push_back(op);
        if (op.tran == std::array<int, kMaxDim>{}) old->tran = op.tran;
    }
    // The zero translation leads the centerings, so all() starts with the representatives times
    // it.
    const auto zero = std::find(g.centering.begin(), g.centering.end(), Operator::identity(dim));
    if (zero == g.centering.end())
        g.centering.insert(g.centering.begin(), Operator::identity(dim));
    else
        std::iter_swap(g.centering.begin(), zero);
    return g;
}

Group generated(const std::vector<Operator>& generators, std::vector<Operator> centering) {
    const int dim = generators.empty() ? 3 : generators.front().dim;
    std::vector<Operator> list = {Operator::identity(dim)};
    for (const Operator& c : centering) list.push_back(c.wrapped());
    for (const Operator& op : generators) list.push_back(op.wrapped());
    // Products until nothing new appears; a group of a crystal has at most
    // a few hundred members, so the quadratic search stays cheap.
    for (std::size_t k = 0; k < list.size() && list.size() <= 2048; ++k)
        for (std::size_t j = 0; j <= k && list.size() <= 2048; ++j)
            for (const Operator& p : {(list[k] * list[j]).wrapped(), (list[j] * list[k]).wrapped()})
                if (!contains(list, p)) list.push_back(p);
    return split_centering(list);
}

}  // namespace quilmo
