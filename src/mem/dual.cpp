#include "mem/dual.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "fourier/fft.h"
#include "grid/orbitlist.h"
#include "grid/voxels.h"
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
void phi_on_grid(RunState& st, const DualProblem& p, const double* t) {
    st.sf.clear_half(st.nthreads);
    st.sf.sparse().active = false;  // the half itself is written, not the sparse values
    cplx* half = st.sf.half();
    for (int k = 0; k < p.nf; ++k) {
        const cplx tk(t[2 * k], t[2 * k + 1]);
        const HalfPos& pos = p.pos[static_cast<std::size_t>(k)];
        if (pos.direct >= 0) half[pos.direct] += tk;
        if (pos.mirror >= 0) half[pos.mirror] += std::conj(tk);
    }
    fft_backward_unscaled(st);
}

// The orbit means of the density of sf into phibar.  Only the given
// constraints are placed: the mean over each orbit is what symmetrises phi,
// exactly, whatever the orbit of h holds (its symmetry images, -h itself).
// With the orbit of every voxel at hand the grid is read in voxel order.
void orbit_means(const RunState& st, const DualProblem& p, std::vector<double>& phibar) {
    const double* rho = st.sf.density();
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
    for_each_orbit(st.rhotab, st.norb, [&](int i, Orbit orbit) {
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

QUILMO_CLONES
LineSums line_exp(const double* phi, const double* psi, const double* rau, const double* m, double a,
                  double top, double* u, long n) {
    double z = 0, z1 = 0, z2 = 0, zh = 0;
    QUILMO_SIMD(reduction(+ : z, z1, z2, zh))
    for (long i = 0; i < n; ++i) {
        const double ps = psi[i], h = phi[i] + a * ps;
        const double ui = rau[i] > 0 ? rau[i] * std::exp(-h - top) : 0.0;
        u[i] = ui;
        const double mu = m[i] * ui;
        z += mu;
        z1 += mu * ps;
        z2 += mu * ps * ps;
        zh += mu * h;
    }
    return {top, z, z1 / z, z2 / z, zh / z};
}

// sum w |t|^2 and sum Re(conj(t) Fo) over the constraints, and the cross
// and direction terms with dt.
QUILMO_CLONES
MultiplierLine line_terms(const DualProblem& p, const double* t, const double* dt) {
    const double *w = p.w.data(), *fa = p.fa.data(), *fb = p.fb.data();
    double ww = 0, wd = 0, dd = 0, lin = 0, lind = 0;
    QUILMO_SIMD(reduction(+ : ww, wd, dd, lin, lind))
    for (long k = 0; k < p.nf; ++k) {
        const double tr = t[2 * k], ti = t[2 * k + 1], dr = dt[2 * k], di = dt[2 * k + 1];
        ww += w[k] * (tr * tr + ti * ti);
        wd += w[k] * (tr * dr + ti * di);
        dd += w[k] * (dr * dr + di * di);
        lin += tr * fa[k] + ti * fb[k];
        lind += dr * fa[k] + di * fb[k];
    }
    return {ww, wd, dd, lin, lind};
}

// What the forward transform gives at the constraints: F = the structure
// factors of sf into fc, the constraint sum c = sum |Fo - F|^2 / w, the sum
// of |Fo - F|, and the gradient 2 (Fo - F) + 2 q w t into g.
struct FitSums {
    double c = 0, dsum = 0, tf = 0;
};
QUILMO_CLONES
FitSums fit(const double* half, const DualProblem& p, const double* t, double* fc, double* g, double q) {
    const int* at = p.at.data();
    const double *fa = p.fa.data(), *fb = p.fb.data(), *w = p.w.data();
    double c = 0, dsum = 0, tf = 0;
    QUILMO_SIMD(reduction(+ : c, dsum, tf))
    for (long k = 0; k < p.nf; ++k) {
        const auto [ar, ai] = half_value(half, at[k], 1.0);
        fc[2 * k] = ar;
        fc[2 * k + 1] = ai;
        const double dr = fa[k] - ar, di = fb[k] - ai;
        const double d2 = dr * dr + di * di;
        c += d2 / w[k];
        dsum += std::sqrt(d2);
        tf -= t[2 * k] * dr + t[2 * k + 1] * di;
        g[2 * k] = 2 * dr + 2 * q * w[k] * t[2 * k];
        g[2 * k + 1] = 2 * di + 2 * q * w[k] * t[2 * k + 1];
    }
    return {c, dsum, tf};
}

}  // namespace

namespace {

// Which components of F_h a symmetric density can take: the structure
// factors of two random orbit densities.  Both zero: an absence; parallel: a
// line; otherwise free.  cdead collects the components of Fo no density can
// follow.
void free_components(RunState& st, DualProblem& p) {
    std::mt19937 rng(20261209);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> r1(static_cast<std::size_t>(st.norb)), r2(r1.size());
    for (std::size_t i = 0; i < r1.size(); ++i) {
        r1[i] = u(rng);
        r2[i] = u(rng);
    }
    std::vector<double> f(4 * static_cast<std::size_t>(p.nf));
    double big = 0;
    for (int which = 0; which < 2; ++which) {
        expandsf(st, which == 0 ? r1.data() : r2.data());
        fft(st, 1);
        for (int k = 0; k < p.nf; ++k) {
            const std::size_t kk = static_cast<std::size_t>(k);
            const cplx fk = st.sf.read(p.pos[kk]);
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
    p.cdead = 0;
    p.nx = 0;
    for (int k = 0; k < p.nf; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        const double a1 = f[4 * kk], b1 = f[4 * kk + 1], a2 = f[4 * kk + 2], b2 = f[4 * kk + 3];
        const double n1 = std::hypot(a1, b1), n2 = std::hypot(a2, b2);
        if (std::max(n1, n2) <= tol) {
            p.kind[kk] = 0;
            p.cdead += (p.fa[kk] * p.fa[kk] + p.fb[kk] * p.fb[kk]) / p.w[kk];
        } else if (std::fabs(a1 * b2 - b1 * a2) <= tol * std::max(n1, n2)) {
            p.kind[kk] = 1;
            const double n = n1 >= n2 ? n1 : n2;
            p.dr[kk] = (n1 >= n2 ? a1 : a2) / n;
            p.di[kk] = (n1 >= n2 ? b1 : b2) / n;
            const double across = p.fb[kk] * p.dr[kk] - p.fa[kk] * p.di[kk];
            p.cdead += across * across / p.w[kk];
        }
        p.nx += p.kind[kk];
    }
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

DualProblem dual_problem(RunState& st, double aim) {
    DualProblem p;
    p.aim = aim;
    p.charge = st.charge;
    const double d = st.totalfg() - 1;
    for (int i = st.sec.f.start + 1; i <= st.sec.f.end; ++i) {
        const reftyp& e = st.refl(i);
        p.pos.push_back(st.sf.position(e.sfloc));
        p.fa.push_back(e.a);
        p.fb.push_back(e.b);
        p.w.push_back(d * e.sigma * e.sigma);
    }
    p.nf = static_cast<int>(p.pos.size());

    for (const HalfPos& pos : p.pos) p.at.push_back(half_slot(pos));
    for (std::size_t k = 0; k < p.pos.size(); ++k) p.osum += std::hypot(p.fa[k], p.fb[k]);
    const OrbitList orb = orbitlist(st);
    p.m = orb.m;
    p.identity = orb.identity;
    if (orb.covers && !orb.identity) p.of = voxel_orbits(st);
    p.rau.assign(st.rau.data(), st.rau.data() + st.norb);
    free_components(st, p);
    return p;
}

void dual_phi(RunState& st, const DualProblem& p, const double* x, std::vector<double>& phibar) {
    std::vector<double> t(2 * static_cast<std::size_t>(p.nf));
    dual_multipliers(p, x, t.data());
    phi_on_grid(st, p, t.data());
    orbit_means(st, p, phibar);
}

LineSums dual_line_sums(const DualProblem& p, const double* phi, const double* psi, double a, double* u) {
    if (!psi) {
        psi = phi;
        a = 0;
    }
    const long n = static_cast<long>(p.m.size());
    const double top = line_top(phi, psi, p.rau.data(), a, n);
    return line_exp(phi, psi, p.rau.data(), p.m.data(), a, top, u, n);
}

MultiplierLine multiplier_line(const DualProblem& p, const double* t, const double* dt) {
    return line_terms(p, t, dt);
}

LineValue dual_line_value(const DualProblem& p, const MultiplierLine& m, const LineSums& s, double a) {
    // Psi = Q ln Z + 2 lin + 2 sqrt(aim R), R = sum w |t|^2 along the line.
    const double aim = p.aimfree();
    const double r = m.ww + 2 * a * m.wd + a * a * m.dd;
    const double rp = m.wd + a * m.dd;  // R' / 2
    LineValue v;
    v.f =
        p.charge * (s.top + std::log(s.z)) + 2 * (m.lin + a * m.lind) + 2 * std::sqrt(aim * std::max(r, 0.0));
    v.d1 = -p.charge * s.psi + 2 * m.lind;
    v.d2 = p.charge * std::max(s.psi2 - s.psi * s.psi, 0.0);
    if (r > 0) {
        const double root = std::sqrt(aim * r);
        v.d1 += 2 * aim * rp / root;
        v.d2 += 2 * aim / root * std::max(m.dd - rp * rp / r, 0.0);
    } else {
        // From t = 0 the root grows linearly.
        v.d1 += 2 * std::sqrt(aim * m.dd);
    }
    return v;
}

double dual_lowest(const DualProblem& p, const double* psi) {
    double low = HUGE_VAL;
    for (std::size_t i = 0; i < p.m.size(); ++i)
        if (p.rau[i] > 0) low = std::min(low, psi[i]);
    return low;
}

double dual_recession_slope(const DualProblem& p, const MultiplierLine& m, double psimin) {
    return -p.charge * psimin + 2 * m.lind + 2 * std::sqrt(p.aimfree() * m.dd);
}

double dual_bound(const DualProblem& p, const MultiplierLine& m, double psimin) {
    const double lead = std::max(p.charge * psimin - 2 * m.lind, 0.0);
    const double root = m.dd > 0 ? lead / (2 * std::sqrt(m.dd)) : 0.0;
    return p.cdead + root * root;
}

double dual_constraint(const DualProblem& p, const std::vector<double>& fc) {
    double c = 0;
    for (int k = 0; k < p.nf; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        c += (std::pow(fc[2 * kk] - p.fa[kk], 2) + std::pow(fc[2 * kk + 1] - p.fb[kk], 2)) / p.w[kk];
    }
    return c;
}

DualValues dual_fit(RunState& st, const DualProblem& p, const double* xv, const double* u, const LineSums& s,
                    double* gv, double* au, double* fc) {
    static thread_local std::vector<double> tv, gt;
    tv.resize(2 * static_cast<std::size_t>(p.nf));
    gt.resize(tv.size());
    dual_multipliers(p, xv, tv.data());
    const double* x = tv.data();
    double* g = gt.data();
    const double aim = p.aimfree();
    const long norb = static_cast<long>(p.m.size());

    // au_i = Q rau_i exp(-phibar_i) / Z, the largest exponent taken out of
    // Z so that nothing overflows.
    const double qz = p.charge / s.z;
    for (long i = 0; i < norb; ++i) au[i] = qz * u[i];
    if (p.identity)
        std::copy(au, au + norb, st.sf.density());
    else if (!p.of.empty())
        expandsf(st, au, p.of);
    else
        expandsf(st, au);

    DualValues v;
    const MultiplierLine m = line_terms(p, x, x);
    const double root = std::sqrt(aim * m.ww);
    const double lnz = s.top + std::log(s.z);
    v.psi = p.charge * lnz + 2 * m.lin + 2 * root;
    v.lambda = std::sqrt(m.ww / aim);
    // S = -sum m au ln(au/rau) with ln(au/rau) = ln Q - ln Z - phibar.
    v.s = p.charge * (s.h + lnz - std::log(p.charge));

    // F(au): the density on the whole grid, forward.
    fft(st, 1);
    // At t = 0 the root has no derivative; its smallest subgradient is 0.
    const double q = root > 0 ? aim / root : 0.0;
    const double* half = reinterpret_cast<const double*>(st.sf.half());
    const FitSums f = fit(half, p, x, fc, g, q);
    // The gradient of the free components; a tied one would be 0 at its
    // optimum, which the lowered aim stands for.
    double gg = 0;
    int j = 0;
    for (int k = 0; k < p.nf; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        if (p.kind[kk] == 2) {
            gv[j++] = g[2 * k];
            gv[j++] = g[2 * k + 1];
            gg += g[2 * k] * g[2 * k] + g[2 * k + 1] * g[2 * k + 1];
        } else if (p.kind[kk] == 1) {
            const double d = g[2 * k] * p.dr[kk] + g[2 * k + 1] * p.di[kk];
            gv[j++] = d;
            gg += d * d;
        }
    }
    v.c = f.c;
    v.tf = f.tf;
    v.ww = m.ww;
    v.gap = dual_gap(p, v, p.aim);
    v.gnorm = std::sqrt(gg);
    v.r = p.osum > 0 ? f.dsum / p.osum : 0.0;
    return v;
}

DualValues dual_evaluate(RunState& st, const DualProblem& p, const double* x, double* g, double* au,
                         double* fc) {
    std::vector<double> phi, u(p.m.size());
    dual_phi(st, p, x, phi);
    const LineSums s = dual_line_sums(p, phi.data(), nullptr, 0, u.data());
    return dual_fit(st, p, x, u.data(), s, g, au, fc);
}

double dual_gap(const DualProblem& p, const DualValues& v, double aim) {
    const double free = aim - p.cdead;
    return v.ww > 0 && free > 0 ? 1 - v.tf / std::sqrt(v.ww * free) : 1.0;
}

bool dual_first_direction(const DualProblem& p, const double* fc, double* x) {
    int j = 0;
    double sum = 0;
    for (int k = 0; k < p.nf; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        const double tr = (fc[2 * k] - p.fa[kk]) / p.w[kk], ti = (fc[2 * k + 1] - p.fb[kk]) / p.w[kk];
        if (p.kind[kk] == 2) {
            x[j++] = tr;
            x[j++] = ti;
            sum += tr * tr + ti * ti;
        } else if (p.kind[kk] == 1) {
            x[j] = tr * p.dr[kk] + ti * p.di[kk];
            sum += x[j] * x[j];
            ++j;
        }
    }
    return sum > 0 && std::isfinite(sum);
}

double dual_angle_test(RunState& st, const DualProblem& p, const double* au, const double* fc) {
    // dC/drho(x) = (2/D) Re sum conj(F - Fo) exp(2 pi i h.x) / sigma^2: phi
    // of the multipliers (F - Fo)/w.
    std::vector<double> t(2 * static_cast<std::size_t>(p.nf));
    for (int k = 0; k < p.nf; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        t[2 * kk] = (fc[2 * k] - p.fa[kk]) / p.w[kk];
        t[2 * kk + 1] = (fc[2 * k + 1] - p.fb[kk]) / p.w[kk];
    }
    std::vector<double> c;
    phi_on_grid(st, p, t.data());
    orbit_means(st, p, c);

    // Per orbit: dS/dau = m (-1 - ln(au/rau)), dC/dau = m c.  The charge
    // constraint's normal is m; both are projected onto its complement.
    const std::size_t norb = p.m.size();
    std::vector<double> s(norb, 0.0);
    double sm = 0, cm = 0, mm = 0;
    for (std::size_t i = 0; i < norb; ++i) {
        if (au[i] > 0 && p.rau[i] > 0) s[i] = -1.0 - std::log(au[i] / p.rau[i]);
        const double m2 = p.m[i] * p.m[i];
        sm += m2 * s[i];
        cm += m2 * c[i];
        mm += m2;
    }
    sm /= mm;
    cm /= mm;
    double sc = 0, ss = 0, cc = 0;
    for (std::size_t i = 0; i < norb; ++i) {
        const double a = p.m[i] * (s[i] - sm), b = p.m[i] * (c[i] - cm);
        sc += a * b;
        ss += a * a;
        cc += b * b;
    }
    // Gradients next to nothing have no angle; the cycle test value of the
    // Sakata-Sato iteration, the same angle, is guarded alike.
    return ss * cc > kZeroTol ? 1.0 - sc / std::sqrt(ss * cc) : 0.0;
}

}  // namespace quilmo
