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
    Vec3 edge;
    for (std::size_t i = 0; i < 3; ++i) edge[i] = std::sqrt(f.g[4 * i]);
    // R^-1 v for v in A along the axes: R acts on fractions.
    auto turned = [&](const Operator& inv, const Vec3& v) {
        Vec3 w{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) w[static_cast<std::size_t>(i)] += inv.r(i, j) * v[static_cast<std::size_t>(j)] / edge[static_cast<std::size_t>(j)];
        for (std::size_t i = 0; i < 3; ++i) w[i] *= edge[i];
        return w;
    };
    AtomModulation sum = a;
    sum.shift = {};
    for (Harmonic& h : sum.terms) h.cos = h.sin = {}, h.charge_cos = h.charge_sin = 0;
    int count = 0;
    for (const Operator& op : ops) {
        if (!fixes(f, op, a.average)) continue;
        const Operator inv = op.part3().inverse();
        const int d = op.dim - 3;
        const Vec3 u0 = turned(inv, a.shift);
        for (std::size_t i = 0; i < 3; ++i) sum.shift[i] += u0[i];
        for (const Harmonic& h : a.terms) {
            std::vector<int> m(static_cast<std::size_t>(d), 0);
            double turns = 0;
            for (int k = 0; k < d; ++k) {
                const int nk = h.n[static_cast<std::size_t>(k)];
                double delta = op.t(3 + k);
                for (int j = 0; j < 3; ++j) delta += op.r(3 + k, j) * a.average[static_cast<std::size_t>(j)];
                turns += nk * delta;
                for (int l = 0; l < d; ++l) m[static_cast<std::size_t>(l)] += nk * op.rot[static_cast<std::size_t>(3 + k)][static_cast<std::size_t>(3 + l)];
            }
            const int k = term_of(a, m);
            // A harmonic whose image the fit dropped (an atom present over
            // part of the internal space): the terms are left as fitted.
            if (k < 0) return;
            // c cos(x + phase) + s sin(x + phase), and x -> -x when n E is
            // the harmonic's negative.
            const double flip = m == a.terms[static_cast<std::size_t>(k)].n ? 1 : -1;
            const auto [c, s] = turn(turns);
            Vec3 vc, vs;
            for (std::size_t i = 0; i < 3; ++i) {
                vc[i] = h.cos[i] * c + h.sin[i] * s;
                vs[i] = flip * (h.sin[i] * c - h.cos[i] * s);
            }
            Harmonic& to = sum.terms[static_cast<std::size_t>(k)];
            const Vec3 tc = turned(inv, vc), ts = turned(inv, vs);
            for (std::size_t i = 0; i < 3; ++i) to.cos[i] += tc[i], to.sin[i] += ts[i];
            to.charge_cos += h.charge_cos * c + h.charge_sin * s;
            to.charge_sin += flip * (h.charge_sin * c - h.charge_cos * s);
        }
        ++count;
    }
    if (count <= 1) return;
    for (std::size_t i = 0; i < 3; ++i) a.shift[i] = sum.shift[i] / count;
    for (std::size_t k = 0; k < a.terms.size(); ++k) {
        Harmonic& h = a.terms[k];
        const Harmonic& s = sum.terms[k];
        for (std::size_t i = 0; i < 3; ++i) h.cos[i] = s.cos[i] / count + 0.0, h.sin[i] = s.sin[i] / count + 0.0;
        h.charge_cos = s.charge_cos / count;
        h.charge_sin = s.charge_sin / count;
    }
}

}  // namespace quilmo
