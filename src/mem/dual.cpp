#include "mem/dual.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "fourier/fft.h"
#include "grid/orbitlist.h"
#include "grid/voxels.h"
#include "mem/gradient.h"
#include "run/limits.h"
#include "run/simd.h"

namespace quilmo {

namespace {

// phi(x) = 2 Re sum_k conj(t_k) exp(2 pi i h_k.x) at every voxel of sf's
// density.  t_k belongs at the position of h_k and conj(t_k) at that of
// -h_k, added, so that a reflection that is its own Friedel mate on the grid
// gets both terms; the slot that keeps F(h_k) then receives t_k and the one
// that keeps its conjugate conj(t_k).  The backward transform, left
// unscaled, gives phi.
void phi_on_grid(DensityPart& dens, const DualProblem& p, const double* t) {
    dens.sf.clear_half(p.nthreads);
    dens.sf.sparse().active = false;  // the half itself is written, not the sparse values
    cplx* half = dens.sf.half();
    for (int k = 0; k < p.nf; ++k) {
        const cplx tk(t[2 * k], t[2 * k + 1]);
        const HalfPos& pos = p.pos[static_cast<std::size_t>(k)];
        if (pos.direct >= 0) half[pos.direct] += tk;
        if (pos.mirror >= 0) half[pos.mirror] += std::conj(tk);
    }
    fft_backward_unscaled(dens, p.nthreads);
}

// The orbit means of the density of sf into phibar.  Only the given
// constraints are placed: the mean over each orbit is what symmetrises phi,
// exactly, whatever the orbit of h holds (its symmetry images, -h itself).
// With the orbit of every voxel at hand the grid is read in voxel order.
void orbit_means(const DensityPart& dens, const DualProblem& p, std::vector<double>& phibar) {
    const double* rho = dens.sf.density();
    const std::size_t norb = p.m.size();
    if (p.identity) {
        phibar.assign(rho, rho + norb);
        return;
    }
    phibar.assign(norb, 0.0);
    if (!p.of.empty()) {
        double* sum = phibar.data();
        const int* of = p.of.data();
        for (long v = 0; v < static_cast<long>(p.of.size()); ++v) sum[of[v]] += rho[v];
        for (std::size_t i = 0; i < norb; ++i) phibar[i] /= p.m[i];
        return;
    }
    for_each_orbit(dens.rhotab, dens.norb, [&](int i, Orbit orbit) {
        double sum = 0;
        for (int j = 0; j < orbit.m; ++j) sum += rho[orbit.voxel[j]];
        phibar[static_cast<std::size_t>(i - 1)] = sum / orbit.m;
    });
}

// The largest -h over the orbits of positive prior, h = phi + a psi.
QUILMO_CLONES
double line_top(const double* phi, const double* psi, const double* rau, double a, long n) {
    double top = -HUGE_VAL;
    QUILMO_SIMD(reduction(max : top))
    for (long i = 0; i < n; ++i) {
        const double e = rau[i] > 0 ? -(phi[i] + a * psi[i]) : -HUGE_VAL;
        top = e > top ? e : top;
    }
    return top;
}

// One channel: u = rau exp(-h - top) and the sums of m u, m u psi, m u psi^2
// and m u h; `high` gets the largest -h where the prior is positive.
QUILMO_CLONES
LineSums line_one(const double* phi, const double* psi, const double* rau, const double* m, double a,
                  double top, double* u, long n, double q, double& high) {
    double z = 0, z1 = 0, z2 = 0, zh = 0, hi = -HUGE_VAL;
    QUILMO_SIMD(reduction(+ : z, z1, z2, zh) reduction(max : hi))
    for (long i = 0; i < n; ++i) {
        const double ps = psi[i], h = phi[i] + a * ps;
        const bool on = rau[i] > 0;
        const double ui = on ? rau[i] * std::exp(-h - top) : 0.0;
        const double e = on ? -h : -HUGE_VAL;
        hi = e > hi ? e : hi;
        u[i] = ui;
        const double mu = m[i] * ui;
        z += mu;
        z1 += mu * ps;
        z2 += mu * ps * ps;
        zh += mu * h;
    }
    high = hi;
    const double e1 = z1 / z;
    LineSums s;
    s.p = q * (top + std::log(z));
    s.d1 = -q * e1;
    s.d2 = q * std::max(z2 / z - e1 * e1, 0.0);
    s.top = top;
    s.z = z;
    s.h = zh / z;
    return s;
}

// Two channels: u+ = rau+ exp(-h), u- = rau- exp(h), and the sums of m (u+
// + u-), -m psi (u+ - u-), m psi^2 (u+ + u-) and m h (u+ - u-).
QUILMO_CLONES
LineSums line_two(const double* phi, const double* psi, const double* rp, const double* rm, const double* m,
                  double a, double* up, double* um, long n) {
    double s0 = 0, s1 = 0, s2 = 0, sh = 0;
    QUILMO_SIMD(reduction(+ : s0, s1, s2, sh))
    for (long i = 0; i < n; ++i) {
        const double ps = psi[i], h = phi[i] + a * ps;
        const double e = std::exp(-h);
        const double vp = rp[i] * e, vm = rm[i] / e;
        up[i] = vp;
        um[i] = vm;
        const double both = m[i] * (vp + vm), diff = m[i] * (vp - vm);
        s0 += both;
        s1 -= ps * diff;
        s2 += ps * ps * both;
        sh += h * diff;
    }
    LineSums s;
    s.p = s0;
    s.d1 = s1;
    s.d2 = s2;
    s.h = sh;
    return s;
}

// What the forward transform gives at the members: F into fc, the
// gradient part 2 (T - F) into g, and sum Re(conj(t) (F - T)).
QUILMO_CLONES
double fit(const double* half, const DualProblem& p, const double* t, double* fc, double* g) {
    const int* at = p.at.data();
    const double *ta = p.ta.data(), *tb = p.tb.data();
    double tf = 0;
    QUILMO_SIMD(reduction(+ : tf))
    for (long k = 0; k < p.nf; ++k) {
        const auto [ar, ai] = half_value(half, at[k], 1.0);
        fc[2 * k] = ar;
        fc[2 * k + 1] = ai;
        const double dr = ta[k] - ar, di = tb[k] - ai;
        tf -= t[2 * k] * dr + t[2 * k + 1] * di;
        g[2 * k] = 2 * dr;
        g[2 * k + 1] = 2 * di;
    }
    return tf;
}

// Which components of F_h a symmetric density can take: the structure
// factors of two random orbit densities.  Both zero: an absence; parallel: a
// line; otherwise free.
void free_components(DensityPart& dens, DualProblem& p) {
    std::mt19937 rng(20261209);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> r1(static_cast<std::size_t>(dens.norb)), r2(r1.size());
    for (std::size_t i = 0; i < r1.size(); ++i) {
        r1[i] = u(rng);
        r2[i] = u(rng);
    }
    std::vector<double> f(4 * static_cast<std::size_t>(p.nf));
    double big = 0;
    for (int which = 0; which < 2; ++which) {
        expandsf(dens, which == 0 ? r1.data() : r2.data(), p.nthreads);
        fft(dens, 1, p.nthreads);
        for (int k = 0; k < p.nf; ++k) {
            const std::size_t kk = static_cast<std::size_t>(k);
            const cplx fk = dens.sf.read(p.pos[kk]);
            f[4 * kk + 2 * static_cast<std::size_t>(which)] = fk.real();
            f[4 * kk + 2 * static_cast<std::size_t>(which) + 1] = fk.imag();
            big = std::max(big, std::abs(fk));
        }
    }
    // Rounding leaves about 1e-16 of the largest structure factor.
    const double tol = 1e-9 * big;
    const std::size_t nf = static_cast<std::size_t>(p.nf);
    p.kind.assign(nf, 2);
    p.dr.assign(nf, 0.0);
    p.di.assign(nf, 0.0);
    p.nx = 0;
    for (int k = 0; k < p.nf; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        const double a1 = f[4 * kk], b1 = f[4 * kk + 1], a2 = f[4 * kk + 2], b2 = f[4 * kk + 3];
        const double n1 = std::hypot(a1, b1), n2 = std::hypot(a2, b2);
        if (std::max(n1, n2) <= tol) {
            p.kind[kk] = 0;
        } else if (std::fabs(a1 * b2 - b1 * a2) <= tol * std::max(n1, n2)) {
            p.kind[kk] = 1;
            const double n = n1 >= n2 ? n1 : n2;
            p.dr[kk] = (n1 >= n2 ? a1 : a2) / n;
            p.di[kk] = (n1 >= n2 ? b1 : b2) / n;
        }
        p.nx += p.kind[kk];
    }
}

// The component of (a, b) that member k can take.
std::pair<double, double> along(const DualProblem& p, std::size_t k, double a, double b) {
    switch (p.kind[k]) {
        case 2:
            return {a, b};
        case 1: {
            const double s = a * p.dr[k] + b * p.di[k];
            return {s * p.dr[k], s * p.di[k]};
        }
        default:
            return {0.0, 0.0};
    }
}

// Adds a block of the given members (refl entries) to p: an F-constraint
// or prior structure factor (one member), or a G group with the observed
// value gobs.
void add_block(DualProblem& p, const ReflectionPart& r, const DensityPart& dens, const std::vector<int>& members,
               double c, double cc, bool group, double gobs) {
    p.first.push_back(p.nf);
    double summ = 0;
    for (int i : members) summ += r.refl(i).mult;
    for (int i : members) {
        const reftyp& e = r.refl(i);
        p.pos.push_back(dens.sf.position(e.sfloc));
        p.fa.push_back(group ? 0.0 : e.a);
        p.fb.push_back(group ? 0.0 : e.b);
        p.om.push_back(group && summ > 0 ? e.mult / summ : 1.0);
        p.blk.push_back(p.nb);
        ++p.nf;
    }
    p.c.push_back(c);
    p.e.push_back(std::pow(c, -p.np() / p.n));
    p.cc.push_back(cc);
    p.gobs.push_back(gobs);
    p.group.push_back(group);
    p.gam.push_back(1.0);
    ++p.nb;
}

double odd_factorial(int n) {
    double f = 1;
    for (int k = n - 1; k > 1; k -= 2) f *= k;
    return f;
}

}  // namespace

void dual_multipliers(const DualProblem& p, const double* x, double* t) {
    int j = 0;
    for (int k = 0; k < p.nf; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        switch (p.kind[kk]) {
            case 2:
                t[2 * k] = x[j++];
                t[2 * k + 1] = x[j++];
                break;
            case 1:
                t[2 * k] = x[j] * p.dr[kk];
                t[2 * k + 1] = x[j] * p.di[kk];
                ++j;
                break;
            default:
                t[2 * k] = t[2 * k + 1] = 0;
        }
    }
}

void dual_free(const DualProblem& p, const double* v, double* x) {
    int j = 0;
    for (int k = 0; k < p.nf; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        if (p.kind[kk] == 2) {
            x[j++] = v[2 * k];
            x[j++] = v[2 * k + 1];
        } else if (p.kind[kk] == 1) {
            x[j++] = v[2 * k] * p.dr[kk] + v[2 * k + 1] * p.di[kk];
        }
    }
}

DualProblem dual_problem(RunState& st, double aim) {
    DualProblem p;
    p.aim = aim;
    p.charge = st.charge;
    p.nchan = st.nchan;
    p.nthreads = st.nthreads;
    p.n = std::clamp(st.actcon, 2, 8);
    // c = modwg / (sigma^n (n-1)!! D): K is C where every modwg is 1.
    const double norm = odd_factorial(p.n) * (st.totalfg() - 1);
    auto weight = [&](const reftyp& e) { return 1.0 / (std::pow(e.sigma, p.n) * norm); };
    // With one channel the charge fixes F(000); with two it is a constraint
    // of its own, which C leaves out.
    for (int i = st.sec.f.start + (p.nchan == 1 ? 1 : 0); i <= st.sec.f.end; ++i) {
        const reftyp& e = st.refl(i);
        const bool f000 = i == st.sec.f.start;
        add_block(p, st, st, {i}, e.modwg * weight(e), f000 ? 0.0 : weight(e), false, 0.0);
    }
    for (int i = st.sec.prif.start; i <= st.sec.prif.end && st.totalprif() > 0; ++i)
        add_block(p, st, st, {i}, st.refl(i).modwg * weight(st.refl(i)), 0.0, false, 0.0);
    int first = st.sec.g.start;
    for (int g = 1; g <= st.ggroups; ++g) {
        const reftyp& r = st.refl(first);
        std::vector<int> members;
        for (int j = first; j < first + st.gdiff(g); ++j) members.push_back(j);
        if (!members.empty()) add_block(p, st, st, members, r.modwg * weight(r), weight(r), true, r.f);
        first += st.gdiff(g);
    }
    p.first.push_back(p.nf);
    p.ua.assign(static_cast<std::size_t>(p.nf), 0.0);
    p.ub = p.ua;

    for (const HalfPos& pos : p.pos) p.at.push_back(half_slot(pos));
    const OrbitList orb = orbitlist(st);
    p.m = orb.m;
    p.identity = orb.identity;
    if (orb.covers && !orb.identity) p.of = voxel_orbits(st);
    p.rau.assign(st.rau.data(), st.rau.data() + static_cast<std::size_t>(st.nchan) * st.norb);
    free_components(st, p);

    // The targets along the free components; what the F-constraints put
    // across them stays in C whatever the density.
    bool same = true;
    for (int b = 0; b < p.nb; ++b) {
        const std::size_t bb = static_cast<std::size_t>(b);
        same = same && p.cc[bb] == p.c[bb];
        for (int k = p.first[bb]; k < p.first[bb + 1]; ++k) {
            const std::size_t kk = static_cast<std::size_t>(k);
            const auto [a, bt] = along(p, kk, p.fa[kk], p.fb[kk]);
            p.ta.push_back(a);
            p.tb.push_back(bt);
            if (p.cc[bb] > 0 && !p.group[bb]) {
                p.cdead += p.cc[bb] * std::pow(std::hypot(p.fa[kk] - a, p.fb[kk] - bt), p.n);
                p.osum += std::hypot(p.fa[kk], p.fb[kk]);
            }
        }
    }
    p.exact = same && (p.n == 2 || p.cdead == 0);
    return p;
}

std::vector<double> dual_members(const DensityPart& dens, const DualProblem& p, double scale) {
    std::vector<double> f(2 * static_cast<std::size_t>(p.nf));
    for (std::size_t k = 0; k < p.pos.size(); ++k) {
        const cplx v = scale * dens.sf.read(p.pos[k]);
        f[2 * k] = v.real();
        f[2 * k + 1] = v.imag();
    }
    return f;
}

void dual_phi(DensityPart& dens, const DualProblem& p, const double* x, std::vector<double>& phibar) {
    std::vector<double> t(2 * static_cast<std::size_t>(p.nf));
    dual_multipliers(p, x, t.data());
    phi_on_grid(dens, p, t.data());
    orbit_means(dens, p, phibar);
}

LineSums dual_line_sums(const DualProblem& p, const double* phi, const double* psi, double a, double* u,
                        double top) {
    if (!psi) {
        psi = phi;
        a = 0;
    }
    const long n = p.norb();
    if (p.nchan == 2) return line_two(phi, psi, p.rau.data(), p.rau.data() + n, p.m.data(), a, u, u + n, n);
    // With a top that lies at or above the largest -h but within 600 of it,
    // nothing overflows and the largest terms keep their digits: one pass.
    double high = 0;
    if (std::isfinite(top)) {
        LineSums s = line_one(phi, psi, p.rau.data(), p.m.data(), a, top, u, n, p.charge, high);
        s.high = high;
        if (high <= top && top - high < 600) return s;
    }
    top = line_top(phi, psi, p.rau.data(), a, n);
    LineSums s = line_one(phi, psi, p.rau.data(), p.m.data(), a, top, u, n, p.charge, high);
    s.high = high;
    return s;
}

MultiplierLine multiplier_line(const DualProblem& p, const double* t, const double* dt) {
    MultiplierLine m;
    const std::size_t nb = static_cast<std::size_t>(p.nb);
    m.q0.assign(nb, 0.0);
    m.q1 = m.q0;
    m.q2 = m.q0;
    std::vector<double> r0(nb, 0.0), r1(nb, 0.0);
    for (int k = 0; k < p.nf; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k), b = static_cast<std::size_t>(p.blk[kk]);
        const double tr = t[2 * k], ti = t[2 * k + 1], dr = dt[2 * k], di = dt[2 * k + 1];
        m.lin += tr * p.ta[kk] + ti * p.tb[kk];
        m.lind += dr * p.ta[kk] + di * p.tb[kk];
        m.q0[b] += (tr * tr + ti * ti) / p.om[kk];
        m.q1[b] += (tr * dr + ti * di) / p.om[kk];
        m.q2[b] += (dr * dr + di * di) / p.om[kk];
        r0[b] += tr * p.ua[kk] + ti * p.ub[kk];
        r1[b] += dr * p.ua[kk] + di * p.ub[kk];
    }
    // q = (sum |t|^2 / om) / gam + (1 - 1/gam) r^2, r = Re sum conj(u) t.
    for (std::size_t b = 0; b < nb; ++b) {
        if (p.gam[b] == 1) continue;
        const double g = 1 / p.gam[b], rest = 1 - g;
        m.q0[b] = g * m.q0[b] + rest * r0[b] * r0[b];
        m.q1[b] = g * m.q1[b] + rest * r0[b] * r1[b];
        m.q2[b] = g * m.q2[b] + rest * r1[b] * r1[b];
    }
    return m;
}

NormValue dual_norm(const DualProblem& p, const MultiplierLine& m, double a) {
    // N = P^(1/n'), P = sum e q^h, q = q0 + 2 a q1 + a^2 q2, h = n'/2.
    const double np = p.np(), h = np / 2;
    double s = 0, s1 = 0, s2 = 0;
    for (int b = 0; b < p.nb; ++b) {
        const std::size_t bb = static_cast<std::size_t>(b);
        const double q = std::max(m.q0[bb] + a * (2 * m.q1[bb] + a * m.q2[bb]), 0.0);
        if (!(q > 0)) continue;
        const double e = p.e[bb], qp = 2 * (m.q1[bb] + a * m.q2[bb]);
        const double qh = p.n == 2 ? q : std::pow(q, h);
        s += e * qh;
        s1 += e * h * qh / q * qp;
        s2 += e * (h * (h - 1) * qh / (q * q) * qp * qp + h * qh / q * 2 * m.q2[bb]);
    }
    NormValue v;
    if (!(s > 0)) return v;
    v.n = std::pow(s, 1 / np);
    v.d1 = v.n / (np * s) * s1;
    v.d2 = v.n / (np * s) * (s2 + (1 / np - 1) * s1 * s1 / s);
    return v;
}

LineValue dual_line_value(const DualProblem& p, const MultiplierLine& m, const LineSums& s, double kappa,
                          double a) {
    const double k = 2 * std::pow(kappa, 1.0 / p.n);
    LineValue v;
    const NormValue nv = dual_norm(p, m, a);
    v.f = s.p + 2 * (m.lin + a * m.lind) + k * nv.n;
    v.d1 = s.d1 + 2 * m.lind + k * nv.d1;
    v.d2 = s.d2 + k * std::max(nv.d2, 0.0);
    // From t = 0 the norm grows linearly.
    if (nv.n == 0) {
        MultiplierLine dir = m;
        dir.q0 = m.q2;
        dir.q1.assign(m.q1.size(), 0.0);
        v.d1 += k * dual_norm(p, dir, 0).n;
    }
    return v;
}

double dual_lowest(const DualProblem& p, const double* psi) {
    double low = HUGE_VAL;
    for (std::size_t i = 0; i < p.m.size(); ++i)
        if (p.rau[i] > 0) low = std::min(low, psi[i]);
    return low;
}

namespace {

// N of the direction alone.
double direction_norm(const DualProblem& p, const MultiplierLine& m) {
    MultiplierLine dir = m;
    dir.q0 = m.q2;
    dir.q1.assign(m.q1.size(), 0.0);
    return dual_norm(p, dir, 0).n;
}

}  // namespace

double dual_recession_slope(const DualProblem& p, const MultiplierLine& m, double kappa, double psimin) {
    if (p.nchan == 2) return HUGE_VAL;
    return -p.charge * psimin + 2 * m.lind + 2 * std::pow(kappa, 1.0 / p.n) * direction_norm(p, m);
}

double dual_bound(const DualProblem& p, const MultiplierLine& m, double psimin) {
    const double lead = std::max(p.charge * psimin - 2 * m.lind, 0.0);
    const double nd = direction_norm(p, m);
    return nd > 0 ? std::pow(lead / (2 * nd), p.n) : 0.0;
}

Constraints dual_constraints(const DualProblem& p, const double* fc) {
    Constraints r;
    for (int b = 0; b < p.nb; ++b) {
        const std::size_t bb = static_cast<std::size_t>(b);
        double dk = 0, g2 = 0;
        for (int k = p.first[bb]; k < p.first[bb + 1]; ++k) {
            const std::size_t kk = static_cast<std::size_t>(k);
            const double ar = fc[2 * kk], ai = fc[2 * kk + 1];
            const double dr = ar - p.ta[kk], di = ai - p.tb[kk];
            dk += p.om[kk] * (dr * dr + di * di);
            g2 += p.om[kk] * (ar * ar + ai * ai);
            if (p.cc[bb] > 0 && !p.group[bb]) {
                const double er = ar - p.fa[kk], ei = ai - p.fb[kk];
                r.c += p.cc[bb] * ipow(er * er + ei * ei, p.n / 2);
            }
        }
        r.k += p.c[bb] * ipow(dk, p.n / 2);
        if (p.group[bb]) r.c += p.cc[bb] * ipow(std::sqrt(g2) - p.gobs[bb], p.n);
    }
    return r;
}

double dual_kappa(const DualProblem& p, const double* t) {
    // The residuals that maximise 2 Re sum conj(t) (F - T) under K <= kappa:
    // ||F_b - T_b|| in proportion to x_b = (||t_b|| / c_b)^(1/(n-1)), the
    // norm within a block being the dual one, sqrt(sum |t_j|^2 / om_j).
    double sk = 0, sc = 0;
    const MultiplierLine m = multiplier_line(p, t, t);
    for (int b = 0; b < p.nb; ++b) {
        const std::size_t bb = static_cast<std::size_t>(b);
        const double xn = p.n == 2 ? m.q0[bb] / (p.c[bb] * p.c[bb])
                                   : std::pow(std::sqrt(m.q0[bb]) / p.c[bb], p.n / (p.n - 1.0));
        sk += p.c[bb] * xn;
        sc += p.cc[bb] * xn;
    }
    const double beta = p.n == 2 ? p.cdead : 0.0;
    return sk > 0 && sc > 0 ? (p.aim - beta) * sk / sc : p.aim - beta;
}

void dual_retarget(DualProblem& p, const double* fc) {
    for (int b = 0; b < p.nb; ++b) {
        const std::size_t bb = static_cast<std::size_t>(b);
        if (!p.group[bb]) continue;
        double g2 = 0;
        for (int k = p.first[bb]; k < p.first[bb + 1]; ++k)
            g2 += p.om[static_cast<std::size_t>(k)] * (fc[2 * k] * fc[2 * k] + fc[2 * k + 1] * fc[2 * k + 1]);
        const double gc = std::sqrt(g2);
        const double f = gc > kZeroTol ? p.gobs[bb] / gc : 0.0;
        p.gam[bb] = gc > kZeroTol ? std::clamp(1 - p.gobs[bb] / gc, kGroupStiffness, 1.0) : 1.0;
        for (int k = p.first[bb]; k < p.first[bb + 1]; ++k) {
            const std::size_t kk = static_cast<std::size_t>(k);
            const auto [a, bt] = along(p, kk, f * fc[2 * kk], f * fc[2 * kk + 1]);
            p.ta[kk] = a;
            p.tb[kk] = bt;
            const double unit = gc > kZeroTol ? 1 / gc : 0.0;
            const auto [ua, ub] = along(p, kk, unit * fc[2 * kk], unit * fc[2 * kk + 1]);
            p.ua[kk] = ua;
            p.ub[kk] = ub;
        }
    }
}

DualValues dual_fit(DensityPart& dens, const DualProblem& p, double kappa, const double* xv, const double* u,
                    const LineSums& s, DualGradient& g, double* au, double* fc) {
    static thread_local std::vector<double> tv, ga, rho;
    tv.resize(2 * static_cast<std::size_t>(p.nf));
    ga.resize(tv.size());
    dual_multipliers(p, xv, tv.data());
    const double* t = tv.data();
    const long norb = p.norb();

    // One channel: au_i = Q rau_i exp(-phibar_i) / Z, the largest exponent
    // taken out of Z so that nothing overflows.  Two channels: the
    // difference of the two goes onto the grid.
    const double* grid = au;
    if (p.nchan == 1) {
        const double qz = p.charge / s.z;
        if (p.identity) {
            // Straight onto the grid as well, in the same pass.
            double* rho = dens.sf.density();
            for (long i = 0; i < norb; ++i) rho[i] = au[i] = qz * u[i];
            grid = nullptr;
        } else {
            for (long i = 0; i < norb; ++i) au[i] = qz * u[i];
        }
    } else {
        std::copy(u, u + 2 * norb, au);
        rho.resize(static_cast<std::size_t>(norb));
        for (long i = 0; i < norb; ++i) rho[static_cast<std::size_t>(i)] = au[i] - au[norb + i];
        grid = rho.data();
    }
    if (!grid)
        ;
    else if (p.identity)
        std::copy(grid, grid + norb, dens.sf.density());
    else if (!p.of.empty())
        expandsf(dens, grid, p.of, p.nthreads);
    else
        expandsf(dens, grid, p.nthreads);

    DualValues v;
    const MultiplierLine m = multiplier_line(p, t, t);
    const NormValue nv = dual_norm(p, m, 0);
    const double kn = std::pow(kappa, 1.0 / p.n);
    v.psi = s.p + 2 * m.lin + 2 * kn * nv.n;
    v.lambda = 2.0 / p.n * std::pow(kappa, 1.0 / p.n - 1) * nv.n;
    // S = -sum m au ln(au/rau): with one channel ln(au/rau) = ln Q - ln Z
    // - phibar, with two it is -phibar and +phibar in the two channels.
    v.s = p.nchan == 1 ? p.charge * (s.h + s.top + std::log(s.z) - std::log(p.charge)) : s.h;

    // F(au): the density on the whole grid, forward.
    fft(dens, 1, p.nthreads);
    const double* half = reinterpret_cast<const double*>(dens.sf.half());
    const double tf = fit(half, p, t, fc, ga.data());
    // d(2N)/dt_j = 2 N / (n' P) e h q^(h-1) dq/dt_j, P = N^n', with dq/dt_j
    // = 2 t_j / (gam om_j) + 2 (1 - 1/gam) r u_j; 0 at t = 0.
    static thread_local std::vector<double> gn, hn, r;
    gn.assign(tv.size(), 0.0);
    hn.assign(tv.size(), 0.0);
    if (nv.n > 0) {
        const double np = p.np(), h = np / 2, pn = std::pow(nv.n, np);
        r.assign(static_cast<std::size_t>(p.nb), 0.0);
        for (int k = 0; k < p.nf; ++k)
            r[static_cast<std::size_t>(p.blk[static_cast<std::size_t>(k)])] +=
                t[2 * k] * p.ua[static_cast<std::size_t>(k)] +
                t[2 * k + 1] * p.ub[static_cast<std::size_t>(k)];
        for (int k = 0; k < p.nf; ++k) {
            const std::size_t kk = static_cast<std::size_t>(k), b = static_cast<std::size_t>(p.blk[kk]);
            if (!(m.q0[b] > 0)) continue;
            const double f = 2 * nv.n / (np * pn) * p.e[b] * h * (p.n == 2 ? 1.0 : std::pow(m.q0[b], h - 1));
            const double iso = 2 / (p.gam[b] * p.om[kk]), along = 2 * (1 - 1 / p.gam[b]) * r[b];
            gn[2 * kk] = f * (iso * t[2 * k] + along * p.ua[kk]);
            gn[2 * kk + 1] = f * (iso * t[2 * k + 1] + along * p.ub[kk]);
            hn[2 * kk] = hn[2 * kk + 1] = f * iso;
        }
    }
    g.ga.resize(static_cast<std::size_t>(p.nx));
    g.gn.resize(g.ga.size());
    dual_free(p, ga.data(), g.ga.data());
    dual_free(p, gn.data(), g.gn.data());
    // A diagonal is the same along any direction of a member.
    g.hn.clear();
    for (int k = 0; k < p.nf; ++k)
        for (int j = 0; j < p.kind[static_cast<std::size_t>(k)]; ++j)
            g.hn.push_back(hn[2 * static_cast<std::size_t>(k)]);
    double gg = 0;
    for (std::size_t j = 0; j < g.ga.size(); ++j) {
        const double gj = g.ga[j] + kn * g.gn[j];
        gg += gj * gj;
    }

    const Constraints c = dual_constraints(p, fc);
    v.c = c.c;
    v.k = c.k;
    v.gnorm = std::sqrt(gg);
    v.gap = nv.n > 0 ? 1 - tf / (kn * nv.n) : 1.0;
    double dsum = 0;
    for (int b = 0; b < p.nb; ++b) {
        const std::size_t bb = static_cast<std::size_t>(b);
        if (!(p.cc[bb] > 0) || p.group[bb]) continue;
        const std::size_t kk = static_cast<std::size_t>(p.first[bb]);
        dsum += std::hypot(fc[2 * kk] - p.fa[kk], fc[2 * kk + 1] - p.fb[kk]);
    }
    v.r = p.osum > 0 ? dsum / p.osum : 0.0;
    return v;
}

DualValues dual_evaluate(DensityPart& dens, const DualProblem& p, double kappa, const double* x, double* g,
                         double* au, double* fc) {
    std::vector<double> phi, u(p.rau.size());
    dual_phi(dens, p, x, phi);
    const LineSums s = dual_line_sums(p, phi.data(), nullptr, 0, u.data());
    DualGradient dg;
    const DualValues v = dual_fit(dens, p, kappa, x, u.data(), s, dg, au, fc);
    const double kn = std::pow(kappa, 1.0 / p.n);
    for (std::size_t j = 0; j < dg.ga.size(); ++j) g[j] = dg.ga[j] + kn * dg.gn[j];
    return v;
}

double dual_gap(const DualProblem& p, double kappa, const double* t, const double* fc) {
    return dual_gap(p, kappa, dual_norm(p, multiplier_line(p, t, t), 0).n, dual_misfit(p, t, fc));
}

double dual_gap(const DualProblem& p, double kappa, double n, double tf) {
    const double nn = std::pow(kappa, 1.0 / p.n) * n;
    return nn > 0 ? 1 - tf / nn : 1.0;
}

double dual_misfit(const DualProblem& p, const double* t, const double* fc) {
    double tf = 0;
    for (int k = 0; k < p.nf; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        tf += t[2 * k] * (fc[2 * k] - p.ta[kk]) + t[2 * k + 1] * (fc[2 * k + 1] - p.tb[kk]);
    }
    return tf;
}

bool dual_first_direction(const DualProblem& p, const double* fc, double* x) {
    std::vector<double> d(2 * static_cast<std::size_t>(p.nf), 0.0);
    double sum = 0;
    for (int b = 0; b < p.nb; ++b) {
        const std::size_t bb = static_cast<std::size_t>(b);
        double q = 0;
        for (int k = p.first[bb]; k < p.first[bb + 1]; ++k) {
            const std::size_t kk = static_cast<std::size_t>(k);
            q += p.om[kk] * (std::pow(fc[2 * kk] - p.ta[kk], 2) + std::pow(fc[2 * kk + 1] - p.tb[kk], 2));
        }
        // d K / d conj(F_j) = (n/2) c q^(n/2 - 1) om_j (F_j - T_j).
        const double f = p.c[bb] * std::pow(q, p.n / 2.0 - 1);
        if (!std::isfinite(f)) continue;
        for (int k = p.first[bb]; k < p.first[bb + 1]; ++k) {
            const std::size_t kk = static_cast<std::size_t>(k);
            d[2 * kk] = f * p.om[kk] * (fc[2 * kk] - p.ta[kk]);
            d[2 * kk + 1] = f * p.om[kk] * (fc[2 * kk + 1] - p.tb[kk]);
        }
    }
    dual_free(p, d.data(), x);
    for (int j = 0; j < p.nx; ++j) sum += x[j] * x[j];
    return sum > 0 && std::isfinite(sum);
}

double dual_angle_test(DensityPart& dens, const DualProblem& p, const double* au, const double* fc) {
    // dK/drho: phibar of the multipliers dK/dconj(F).
    std::vector<double> x(static_cast<std::size_t>(p.nx)), t(2 * static_cast<std::size_t>(p.nf)), g;
    dual_first_direction(p, fc, x.data());
    dual_multipliers(p, x.data(), t.data());
    phi_on_grid(dens, p, t.data());
    orbit_means(dens, p, g);

    // Per orbit: dS/dau = m (-1 - ln(au/rau)), dK/dau = m g (-m g in the
    // negative channel).  With one channel both are projected onto the
    // densities of constant charge, whose normal is m.
    const std::size_t norb = p.m.size();
    std::vector<double> a, b;
    for (int ch = 0; ch < p.nchan; ++ch)
        for (std::size_t i = 0; i < norb; ++i) {
            const std::size_t k = i + static_cast<std::size_t>(ch) * norb;
            const double ratio = au[k] / p.rau[k];
            a.push_back(ratio > 0 ? -p.m[i] * std::log(ratio) : 0.0);
            b.push_back(ch == 0 ? p.m[i] * g[i] : -p.m[i] * g[i]);
        }
    if (p.nchan == 1) {
        double sa = 0, sb = 0, mm = 0;
        for (std::size_t i = 0; i < norb; ++i) {
            sa += p.m[i] * a[i];
            sb += p.m[i] * b[i];
            mm += p.m[i] * p.m[i];
        }
        for (std::size_t i = 0; i < norb; ++i) {
            a[i] -= p.m[i] * sa / mm;
            b[i] -= p.m[i] * sb / mm;
        }
    }
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    // Gradients next to nothing have no angle; the cycle test value of the
    // Sakata-Sato iteration, the same angle, is guarded alike.
    return aa * bb > kZeroTol ? 1.0 - ab / std::sqrt(aa * bb) : 0.0;
}

}  // namespace quilmo
