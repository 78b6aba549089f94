// A symmetry operator of a crystal, held exactly: x' = R x + t with an
// integer rotation R and a translation t in whole multiples of 1/kDen, in
// any dimension up to 8 (the extra dimensions of a superspace description
// follow the three of space).  A centering vector is an operator whose
// rotation is the identity.
#pragma once

#include <array>
#include <optional>

namespace quilmo {

constexpr int kMaxDim = 8;

// Translations are whole multiples of 1/kDen.  2^6 3^2 5 7 holds every
// fraction of a crystallographic group (halves to sixths, and the eighths,
// tenths and twelfths of superspace groups) and the fractions of grids of
// up to 64 voxels along an axis.
constexpr int kDen = 20160;

struct Operator {
    int dim = 3;
    std::array<std::array<int, kMaxDim>, kMaxDim> rot{};  // rot[i][j]: row i, column j (from 0)
    std::array<int, kMaxDim> tran{};                       // numerators over kDen

    static Operator identity(int dim);
    // The pure translation by t (numerators over kDen).
    static Operator shift(int dim, const std::array<int, kMaxDim>& t);

    double r(int i, int j) const { return rot[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]; }
    double t(int i) const { return static_cast<double>(tran[static_cast<std::size_t>(i)]) / kDen; }

    // The operator that applies `b` first and then this one.
    Operator operator*(const Operator& b) const;
    // The inverse; the rotation must be unimodular (determinant +-1).
    Operator inverse() const;
    // Every translation component brought into [0, 1).
    Operator wrapped() const;
    // The rotation with its sign reversed, the translation kept.
    Operator negated_rotation() const;
    int determinant() const;
    bool is_translation() const;  // the rotation is the identity
    bool is_identity() const { return is_translation() && wrapped().tran == std::array<int, kMaxDim>{}; }
    // The action on the three axes of space (rows and columns 0..2); a
    // superspace operator leaves them among themselves.
    Operator part3() const;

    // Equal in every entry; ordered by dimension, rotation row by row,
    // translation (the order of gemmi's operators in sets and sorts).
    friend bool operator==(const Operator& a, const Operator& b) {
        return a.dim == b.dim && a.rot == b.rot && a.tran == b.tran;
    }
    friend bool operator!=(const Operator& a, const Operator& b) { return !(a == b); }
    friend bool operator<(const Operator& a, const Operator& b) {
        if (a.dim != b.dim) return a.dim < b.dim;
        if (a.rot != b.rot) return a.rot < b.rot;
        return a.tran < b.tran;
    }
};

// The numerator over kDen of a translation x, or nothing when x is no whole
// multiple of 1/kDen within `tol`.
std::optional<int> translation_numerator(double x, double tol = 1e-6);

// The operator of a rotation r(i, j) and a translation t(i) given as reals
// (indices from 0), or nothing when a rotation entry is not whole or a
// translation no multiple of 1/kDen.
template <class R, class T>
std::optional<Operator> operator_of(int dim, R r, T t, double tol = 1e-6) {
    Operator op;
    op.dim = dim;
    for (int i = 0; i < dim; ++i) {
        const std::optional<int> n = translation_numerator(t(i), tol);
        if (!n) return std::nullopt;
        op.tran[static_cast<std::size_t>(i)] = *n;
        for (int j = 0; j < dim; ++j) {
            const double x = r(i, j);
            if (!(x > -1e6 && x < 1e6)) return std::nullopt;
            const double k = static_cast<double>(static_cast<long>(x + (x < 0 ? -0.5 : 0.5)));
            if (!(x - k <= tol && k - x <= tol)) return std::nullopt;
            op.rot[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = static_cast<int>(k);
        }
    }
    return op;
}

}  // namespace quilmo
