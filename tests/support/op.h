// Operators of the hand-made run states, written as the tests think of
// them: the rotation row by row and the translation in fractions of the
// cell edges.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "crystal/operator.h"

namespace quilmo_test {

using quilmo::Operator;

// The rotation (sdim x sdim entries, row by row) and the translation; sdim
// is the length of the translation.
inline Operator op(const std::vector<int>& rows, const std::vector<double>& t) {
    const int sdim = static_cast<int>(t.size());
    const auto o = quilmo::operator_of(
        sdim, [&](int i, int j) { return static_cast<double>(rows[static_cast<std::size_t>(i * sdim + j)]); },
        [&](int i) { return t[static_cast<std::size_t>(i)]; });
    if (!o) throw std::invalid_argument("no exact operator");
    return *o;
}

inline Operator identity_op(int sdim) { return Operator::identity(sdim); }

// A diagonal operator with the given signs and translation.
inline Operator diag_op(const std::vector<int>& signs, const std::vector<double>& t) {
    const std::size_t n = signs.size();
    std::vector<int> rows(n * n, 0);
    for (std::size_t i = 0; i < n; ++i) rows[i * n + i] = signs[i];
    return op(rows, t);
}

// A pure translation (a centering vector).
inline Operator shift_op(const std::vector<double>& t) { return diag_op(std::vector<int>(t.size(), 1), t); }

// The 48 signed permutation matrices of the point group m-3m, identity
// first, for permutations in lexicographic order and sign patterns counted
// up (bit i: row i negated).
inline std::vector<Operator> signed_permutations() {
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::vector<Operator> ops;
    for (const auto& p : perms)
        for (int signs = 0; signs < 8; ++signs) {
            Operator o;
            for (std::size_t i = 0; i < 3; ++i)
                o.rot[i][static_cast<std::size_t>(p[i])] = (signs >> i & 1) ? -1 : 1;
            ops.push_back(o);
        }
    return ops;
}

}  // namespace quilmo_test
