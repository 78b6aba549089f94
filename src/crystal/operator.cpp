/*
 * Exact integer arithmetic on Operators: composition, inverse through integer cofactors, wrapping,
 * sign reversal, restriction to the three axes of space, and conversion of a real translation to a
 * numerator over kDen. Determinants come from a recursive cofactor expansion that tracks the
 * columns already used in a bitmask.
 */
#include "crystal/operator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quilmo {

namespace {

std::size_t u(int i) { return static_cast<std::size_t>(i); }

// For example, -3360 gives 16800 and 40320 gives 0.
int wrap(int t) { return ((t % kDen) + kDen) % kDen; }

// Determinant of the leading n x n block by expansion along the first row
// of the remaining columns (n <= 8, entries small integers).
long minor_det(const Operator& op, int row, unsigned used, int n) {
    if (row == n) return 1;
    long det = 0;
    int sign = 1;
    for (int j = 0; j < n; ++j) {
        if (used & (1u << j)) continue;
        const int a = op.rot[u(row)][u(j)];
        if (a != 0) det += sign * a * minor_det(op, row + 1, used | (1u << j), n);
        sign = -sign;
    }
    return det;
}

}  // namespace

Operator Operator::identity(int dim) {
    Operator op;
    op.dim = dim;
    for (int i = 0; i < dim; ++i) op.rot[u(i)][u(i)] = 1;
    return op;
}

Operator Operator::shift(int dim, const std::array<int, kMaxDim>& t) {
    Operator op = identity(dim);
    for (int i = 0; i < dim; ++i) op.tran[u(i)] = t[u(i)];
    return op;
}

// (A B) x = R_a (R_b x + t_b) + t_a. The translation R_a t_b + t_a is summed in long and is not
// wrapped; the dimension is taken from this operator.
Operator Operator::operator*(const Operator& b) const {
    Operator c;
    c.dim = dim;
    for (int i = 0; i < dim; ++i) {
        long t = tran[u(i)];
        for (int j = 0; j < dim; ++j) {
            int s = 0;
            for (int k = 0; k < dim; ++k) s += rot[u(i)][u(k)] * b.rot[u(k)][u(j)];
            c.rot[u(i)][u(j)] = s;
            t += static_cast<long>(rot[u(i)][u(j)]) * b.tran[u(j)];
        }
        c.tran[u(i)] = static_cast<int>(t);
    }
    return c;
}

int Operator::determinant() const { return static_cast<int>(minor_det(*this, 0, 0, dim)); }

Operator Operator::inverse() const {
    // A unimodular integer matrix has an integer inverse: its adjugate times
    // the determinant (+-1), built column by column from the cofactors.
    const int det = determinant();
    // inv.rot[i][j] takes cofactor (j, i), so the transposed cofactor matrix, the adjugate, is
    // built directly.
    Operator inv;
    inv.dim = dim;
    for (int i = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j) {
            // Cofactor (j, i): the determinant with row j and column i struck out.
            Operator m;
            // For dim 1 the minor has dim 0, whose determinant is 1, so the inverse of [±1] is
            // itself.
            m.dim = dim - 1;
            for (int r = 0, mr = 0; r < dim; ++r) {
                if (r == j) continue;
                for (int c = 0, mc = 0; c < dim; ++c) {
                    if (c == i) continue;
                    m.rot[u(mr)][u(mc++)] = rot[u(r)][u(c)];
                }
                ++mr;
            }
            const int sign = (i + j) % 2 == 0 ? 1 : -1;
            inv.rot[u(i)][u(j)] = sign * m.determinant() * det;  // det = +-1, so 1/det = det
        }
    // The inverse translation is -R^-1 t, left unwrapped.
    for (int i = 0; i < dim; ++i) {
        long t = 0;
        for (int j = 0; j < dim; ++j) t -= static_cast<long>(inv.rot[u(i)][u(j)]) * tran[u(j)];
        inv.tran[u(i)] = static_cast<int>(t);
    }
    return inv;
}

Operator Operator::wrapped() const {
    Operator op = *this;
    for (int i = 0; i < dim; ++i) op.tran[u(i)] = wrap(op.tran[u(i)]);
    return op;
}

Operator Operator::negated_rotation() const {
    Operator op = *this;
    for (int i = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j) op.rot[u(i)][u(j)] = -op.rot[u(i)][u(j)];
    return op;
}

bool Operator::is_translation() const {
    for (int i = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j)
            if (rot[u(i)][u(j)] != (i == j ? 1 : 0)) return false;
    return true;
}

Operator Operator::part3() const {
    Operator op;
    op.dim = std::min(dim, 3);
    for (int i = 0; i < op.dim; ++i) {
        op.tran[u(i)] = tran[u(i)];
        for (int j = 0; j < op.dim; ++j) op.rot[u(i)][u(j)] = rot[u(i)][u(j)];
    }
    return op;
}

std::optional<int> translation_numerator(double x, double tol) {
    // The numerator must fit an int: |x| kDen < 2^31.
    if (!(std::fabs(x) < 1e5)) return std::nullopt;
    const double n = std::round(x * kDen);
    // The tolerance is scaled by kDen so that it is measured in cell fractions; 0.5 gives 10080.
    if (std::fabs(x * kDen - n) > tol * kDen) return std::nullopt;
    return static_cast<int>(n);
}

}  // namespace quilmo
