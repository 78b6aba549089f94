// The modulation of an atom on a special position made to obey its site
// symmetry in superspace.
//
// A superspace operator (R, M, E | t, t4) takes (x, x4) to
// (R x + t, M x + E x4 + t4).  When R xb + t = xb + L (L a lattice
// vector) it takes the string (xb + u(xb4), xb4 + q.u) of the atom onto
// itself, and so u(E xb4 + delta) = R u(xb4) with delta = M xb + t4.  The
// mean of R^-1 u(E xb4 + delta) over these operators is the part of u that
// obeys them all: harmonic n goes to n E with its phase turned by
// 2 pi n.delta.  The charge is a scalar: R drops out.
#include <algorithm>
#include <cmath>
#include <utility>

#include "peaks/modulation.h"
#include "peaks/table.h"

namespace quilmo {

namespace {

// The term of harmonic n, up to sign, among the atom's terms; -1 when the
// fit has none.
int term_of(const AtomModulation& a, std::vector<int> n) {
    const auto first = std::find_if(n.begin(), n.end(), [](int v) { return v != 0; });
    if (first != n.end() && *first < 0)
        for (int& v : n) v = -v;
    for (std::size_t k = 0; k < a.terms.size(); ++k)
        if (a.terms[k].n == n) return static_cast<int>(k);
    return -1;
}

// cos and sin of 2 pi p, exact at the quarter turns the translations of
// the groups give (so that a forbidden term cancels to 0, not to 1e-17).
std::pair<double, double> turn(double p) {
    const double quarters = 4 * (p - std::floor(p));
    const double k = std::round(quarters);
    if (std::fabs(quarters - k) < 1e-9) {
        constexpr double c[] = {1, 0, -1, 0}, s[] = {0, 1, 0, -1};
        const int i = static_cast<int>(k) % 4;
        return {c[i], s[i]};
    }
    return {std::cos(2 * M_PI * p), std::sin(2 * M_PI * p)};
}

}  // namespace

void symmetrize_terms(const Frame& f, const std::vector<Operator>& ops, AtomModulation& a) {
    // The terms as one vector: u0, then per term cos, sin (A along a, b, c)
    // and the charge's cos and sin.  The mean over the operators is a
    // matrix, summed first and applied once: a term the site forbids has a
    // row of whole-number zeros (the rotations and the phases of the
    // translations are whole or quarter turns) and comes out exactly 0.
    const std::size_t nt = a.terms.size(), n = 3 + 8 * nt;
    std::vector<double> p(n * n, 0.0);
    auto at = [&](std::size_t row, std::size_t col) -> double& { return p[row * n + col]; };
    Vec3 edge;
    for (std::size_t i = 0; i < 3; ++i) edge[i] = std::sqrt(f.g[4 * i]);
    int count = 0;
    for (const Operator& op : ops) {
        if (!fixes(f, op, a.average)) continue;
        // R^-1 on vectors in A along the axes (R acts on fractions).
        const Operator inv = op.part3().inverse();
        double r[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i][j] = inv.r(i, j) * edge[static_cast<std::size_t>(i)] / edge[static_cast<std::size_t>(j)];
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) at(i, j) += r[i][j];
        const int d = op.dim - 3;
        for (std::size_t h = 0; h < nt; ++h) {
            std::vector<int> m(static_cast<std::size_t>(d), 0);
            double turns = 0;
            for (int k = 0; k < d; ++k) {
                const int nk = a.terms[h].n[static_cast<std::size_t>(k)];
                double delta = op.t(3 + k);
                for (int j = 0; j < 3; ++j) delta += op.r(3 + k, j) * a.average[static_cast<std::size_t>(j)];
                turns += nk * delta;
                for (int l = 0; l < d; ++l)
                    m[static_cast<std::size_t>(l)] +=
                        nk * op.rot[static_cast<std::size_t>(3 + k)][static_cast<std::size_t>(3 + l)];
            }
            const int to = term_of(a, m);
            // A harmonic whose image the fit dropped (an atom present over
            // part of the internal space): the terms are left as fitted.
            if (to < 0) return;
            // c cos(x + phase) + s sin(x + phase), and x -> -x when n E is
            // the harmonic's negative.
            const double flip = m == a.terms[static_cast<std::size_t>(to)].n ? 1 : -1;
            const auto [c, s] = turn(turns);
            const std::size_t src = 3 + 8 * h, dst = 3 + 8 * static_cast<std::size_t>(to);
            for (std::size_t i = 0; i < 3; ++i)
                for (std::size_t j = 0; j < 3; ++j) {
                    at(dst + i, src + j) += r[i][j] * c;
                    at(dst + i, src + 3 + j) += r[i][j] * s;
                    at(dst + 3 + i, src + 3 + j) += flip * r[i][j] * c;
                    at(dst + 3 + i, src + j) -= flip * r[i][j] * s;
                }
            at(dst + 6, src + 6) += c;
            at(dst + 6, src + 7) += s;
            at(dst + 7, src + 7) += flip * c;
            at(dst + 7, src + 6) -= flip * s;
        }
        ++count;
    }
    if (count <= 1) return;
    std::vector<double> v(n);
    for (std::size_t i = 0; i < 3; ++i) v[i] = a.shift[i];
    for (std::size_t h = 0; h < nt; ++h) {
        const Harmonic& t = a.terms[h];
        for (std::size_t i = 0; i < 3; ++i) v[3 + 8 * h + i] = t.cos[i], v[3 + 8 * h + 3 + i] = t.sin[i];
        v[3 + 8 * h + 6] = t.charge_cos;
        v[3 + 8 * h + 7] = t.charge_sin;
    }
    std::vector<double> w(n, 0.0);
    for (std::size_t row = 0; row < n; ++row) {
        for (std::size_t col = 0; col < n; ++col)
            if (at(row, col) != 0) w[row] += at(row, col) * v[col];
        w[row] = w[row] / count + 0.0;
    }
    for (std::size_t i = 0; i < 3; ++i) a.shift[i] = w[i];
    for (std::size_t h = 0; h < nt; ++h) {
        Harmonic& t = a.terms[h];
        for (std::size_t i = 0; i < 3; ++i) t.cos[i] = w[3 + 8 * h + i], t.sin[i] = w[3 + 8 * h + 3 + i];
        t.charge_cos = w[3 + 8 * h + 6];
        t.charge_sin = w[3 + 8 * h + 7];
    }
}

}  // namespace quilmo
