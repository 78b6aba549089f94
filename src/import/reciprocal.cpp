#include "import/reciprocal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "import/operators.h"

namespace quilmo {

namespace {

constexpr double kPi = 3.141592653589793;

// Index triples examined one by one at most: about a second's work (10 to
// 20 ns each, measured).
constexpr double kMaxCounted = 1e8;

}  // namespace

// The tables hold no superspace groups: their entry of the operators' action
// on space alone would be another group's.
ReciprocalSymmetry::ReciprocalSymmetry(const Group& group)
    : group_(group), all_(group.all()), table_(group.dim() == 3 ? table_entry(group) : nullptr) {}

namespace {

gemmi::Miller image(const Operator& op, const gemmi::Miller& h) {
    const std::array<int, kMaxDim> r = indices_under(op, h);
    return {r[0], r[1], r[2]};
}

}  // namespace

ReciprocalSymmetry::Representative ReciprocalSymmetry::representative(const gemmi::Miller& h) const {
    std::optional<gemmi::ReciprocalAsu> asu;
    if (table_) asu.emplace(table_);
    Representative best;
    bool have = false;
    for (const Operator& op : group_.ops) {
        const gemmi::Miller hr = image(op, h);
        // F(hR) = F(h) exp(-2 pi i h.t)
        const double shift = -360.0 * static_cast<double>(phase_numerator(op, h)) / kDen;
        for (int sign : {1, -1}) {
            const gemmi::Miller c{sign * hr[0], sign * hr[1], sign * hr[2]};
            if (asu) {
                if (asu->is_in(c)) return {c, shift, sign};
            } else if (!have || c > best.h) {
                best = {c, shift, sign};
                have = true;
            }
        }
    }
    return best;
}

ReciprocalSymmetry::FullRepresentative ReciprocalSymmetry::representative(std::span<const int> index) const {
    const int dim = group_.dim();
    if (dim == 3) {
        const Representative r = representative(gemmi::Miller{index[0], index[1], index[2]});
        return {{r.h[0], r.h[1], r.h[2]}, r.shift, r.sign};
    }
    FullRepresentative best;
    bool have = false;
    for (const Operator& op : group_.ops) {
        const std::array<int, kMaxDim> hr = indices_under(op, index);
        const double shift = -360.0 * static_cast<double>(phase_numerator(op, index)) / kDen;
        for (int sign : {1, -1}) {
            std::array<int, kMaxDim> c{};
            for (int i = 0; i < dim; ++i) c[static_cast<std::size_t>(i)] = sign * hr[static_cast<std::size_t>(i)];
            if (!have || c > best.index) {
                best = {c, shift, sign};
                have = true;
            }
        }
    }
    return best;
}

std::array<int, kMaxDim> ReciprocalSymmetry::max_indices(const std::vector<std::array<int, kMaxDim>>& index) const {
    std::array<int, kMaxDim> m{};
    for (const std::array<int, kMaxDim>& h : index)
        for (const Operator& op : group_.ops) {
            const std::array<int, kMaxDim> hr = indices_under(op, std::span<const int>(h.data(), static_cast<std::size_t>(op.dim)));
            for (std::size_t i = 0; i < kMaxDim; ++i) m[i] = std::max(m[i], std::abs(hr[i]));
        }
    return m;
}

double ReciprocalSymmetry::allowed_phase(std::span<const int> index, double phase) const {
    for (const Operator& op : group_.ops) {
        const std::array<int, kMaxDim> hr = indices_under(op, index);
        bool minus = true;
        for (std::size_t i = 0; i < index.size(); ++i) minus = minus && hr[i] == -index[i];
        if (!minus) continue;
        // F(-h) = F(h) exp(-2 pi i h.t) and F(-h) = F(h)*: phi = 180 h.t mod 180.
        const double phi0 = 180.0 * static_cast<double>(phase_numerator(op, index)) / kDen;
        return phi0 + 180 * std::round((phase - phi0) / 180);
    }
    return phase;
}

ReciprocalSymmetry::Possible ReciprocalSymmetry::possible(const gemmi::UnitCell& cell, double dmin,
                                                          Progress* progress) const {
    const double limit = 1 / (dmin * dmin) * (1 + 1e-9);
    const int hmax = static_cast<int>(std::ceil(cell.a / dmin)), kmax = static_cast<int>(std::ceil(cell.b / dmin)),
              lmax = static_cast<int>(std::ceil(cell.c / dmin));
    const double box = (2.0 * hmax + 1) * (2.0 * kmax + 1) * (2.0 * lmax + 1);
    if (box > kMaxCounted) {
        // Lattice points in the sphere, over the Laue group's order and the
        // lattice points of the cell; the absences of screw axes and glide
        // planes lie on lines and planes and are few against the rest.
        const double points = 4 * kPi / 3 * cell.volume / (dmin * dmin * dmin);
        const double laue = static_cast<double>(group_.ops.size()) * (group_.is_centrosymmetric() ? 1 : 2);
        return {points / (laue * static_cast<double>(group_.centering.size())), true};
    }
    // With a table entry, the representative of an orbit is the member in
    // the table's asymmetric unit: a test of a few comparisons.
    std::optional<gemmi::ReciprocalAsu> asu;
    if (table_) asu.emplace(table_);
    int count = 0;
    for (int h = -hmax; h <= hmax; ++h)
        for (int k = -kmax; k <= kmax; ++k) {
            if (progress) progress->at(static_cast<std::size_t>((h + hmax) * (2 * kmax + 1) + k + kmax));
            for (int l = -lmax; l <= lmax; ++l) {
                const gemmi::Miller m{h, k, l};
                if (m == gemmi::Miller{0, 0, 0} || cell.calculate_1_d2(m) > limit) continue;
                if (asu ? !asu->is_in(m) : representative(m).h != m) continue;
                if (!absent(m)) ++count;
            }
        }
    return {static_cast<double>(count), false};
}

}  // namespace quilmo
