// The minimisation of Psi: L-BFGS directions, and a line search that costs
// no transform because the density along a line is known in closed form.
#include <algorithm>
#include <cmath>

#include "mem/dual.h"
#include "mem/lbfgs.h"

namespace quilmo {

namespace {

// A step is taken when Psi fell by at least kArmijo of the first-order
// prediction and its slope shrank to kCurvature of the slope at the start
// of the line: nearly the minimum along it, which a pass over the orbits
// finds far more cheaply than the transforms of another step.
constexpr double kArmijo = 1e-4;
constexpr double kCurvature = 0.1;
constexpr int kLinePasses = 60;
// How often kappa may double, where K <= kappa proves out of reach for
// positive densities while kappa still moves.
constexpr int kWidenings = 30;

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// Psi along t + a d, one pass over the orbits per value.
struct Line {
    const DualProblem& p;
    const double* phi;
    const double* psi;
    MultiplierLine m;
    double kappa;
    std::vector<double>& u;  // the unnormalised density of the last value
    double top0, psimin;     // the largest -phi and the smallest psi: -h <= top0 - a psimin
    LineSums s;

    LineValue at(double a) {
        s = dual_line_sums(p, phi, psi, a, u.data(), top0 - a * psimin);
        return dual_line_value(p, m, s, kappa, a);
    }
};

enum class LineEnd { taken, unbounded, failed };

// From f0 = Psi(0) with slope d0 < 0 and a first trial a: a step that
// meets both conditions, found by Newton steps on the slope (Psi is convex
// along the line, its second derivative known) kept inside the bracket of
// the minimum, bisecting where Newton leaves it.  While no trial has gone
// past the minimum the line may fall for ever; its slope far out decides
// that before the search widens.
LineEnd line_search(Line& line, double f0, double d0, double a, double slope_far, double& taken) {
    double lo = 0, hi = HUGE_VAL, step_old = HUGE_VAL, step = HUGE_VAL;
    bool far_checked = false;
    for (int pass = 0; pass < kLinePasses; ++pass) {
        const LineValue v = line.at(a);
        const bool finite = std::isfinite(v.f) && std::isfinite(v.d1);
        const bool decrease = finite && v.f <= f0 + kArmijo * a * d0;
        if (decrease && std::fabs(v.d1) <= kCurvature * std::fabs(d0)) {
            taken = a;
            return LineEnd::taken;
        }
        if (!decrease || v.d1 > 0)
            hi = a;
        else
            lo = a;
        const double newton = finite && v.d2 > 0 ? a - v.d1 / v.d2 : HUGE_VAL;
        if (std::isfinite(hi)) {
            // Newton's step where it stays in the bracket and shrinks the
            // steps fast enough, else bisection: from the far side of an
            // exponential it crawls.
            step_old = step;
            const bool inside = newton > lo && newton < hi;
            if (inside && std::fabs(2 * (newton - a)) <= step_old) {
                step = std::fabs(newton - a);
                a = newton;
            } else {
                step = 0.5 * (hi - lo);
                a = 0.5 * (lo + hi);
            }
            if (!(hi - lo > 1e-15 * hi)) break;
        } else {
            if (!far_checked) {
                if (slope_far < 0) return LineEnd::unbounded;
                far_checked = true;
            }
            a = std::isfinite(newton) && newton > a ? std::min(newton, 16 * a) : 4 * a;
        }
    }
    return LineEnd::failed;
}

// The lowest C any positive density of the charge can have by the bound
// |F(h)| <= F(000) = Q alone: an amplitude or group value above Q cannot
// be fitted closer than by its excess.  0 with two channels, which reach
// any structure factor.
double amplitude_bound(const DualProblem& p) {
    if (p.nchan == 2) return 0;
    double c = 0;
    for (int b = 0; b < p.nb; ++b) {
        const std::size_t bb = static_cast<std::size_t>(b);
        if (!(p.cc[bb] > 0)) continue;
        const std::size_t k = static_cast<std::size_t>(p.first[bb]);
        const double obs = p.group[bb] ? p.gobs[bb] : std::hypot(p.fa[k], p.fb[k]);
        c += p.cc[bb] * std::pow(std::max(obs - p.charge, 0.0), p.n);
    }
    return c;
}

// The state of the minimisation at the present point.
struct Point {
    std::vector<double> x, t, phi, au, fc;
    DualGradient g;
    LineSums s;  // the line sums there
    DualValues v;
    double kappa = 0;  // the level of K Psi is taken for
};

// Psi and its gradient at the point for the present kappa and targets.
void refresh(const DualProblem& p, Point& q, std::vector<double>& g) {
    const MultiplierLine m = multiplier_line(p, q.t.data(), q.t.data());
    const double kn = std::pow(q.kappa, 1.0 / p.n), n = dual_norm(p, m, 0).n;
    const double tf = dual_misfit(p, q.t.data(), q.fc.data());
    q.v.psi = q.s.p + 2 * m.lin + 2 * kn * n;
    q.v.gap = dual_gap(p, q.kappa, n, tf);
    q.v.kappa = q.kappa;
    q.v.gapk = q.v.k > 0 ? dual_gap(p, q.v.k, n, tf) : 1.0;
    g.resize(q.g.ga.size());
    for (std::size_t j = 0; j < g.size(); ++j) g[j] = q.g.ga[j] + kn * q.g.gn[j];
}

// Rounding stops the descent first at the solution itself: a point at the
// aim that no direction improves has met it.
bool at_rounding(const DualResult& r, const DualValues& v, double aim) {
    return r.any && v.c <= aim && v.c >= aim * (1 - kDualWindow);
}

}  // namespace

int dual_memory(int nx, long nvoxtot) {
    const double n = std::max(nx, 1);
    return std::clamp(
        static_cast<int>(std::min(kDualMemoryBytes / (24 * n), kDualMemoryPasses * nvoxtot / n)), 10, 100);
}

bool dual_converged(const DualProblem& p, double aim, const DualValues& v) {
    if (p.exact) return v.c <= aim && v.gap <= kDualGap;
    return v.c <= aim && v.c >= aim * (1 - kDualWindow) && v.gapk <= kDualGap;
}

DualResult dual_minimise(DensityPart& dens, DualProblem& p, double aim, const std::vector<double>& au0,
                         const std::vector<double>& fc0, DualHooks& hooks) {
    const std::size_t nx = static_cast<std::size_t>(p.nx), nt = 2 * static_cast<std::size_t>(p.nf);
    const bool groups = std::find(p.group.begin(), p.group.end(), 1) != p.group.end();
    // K <= kappa is C <= aim where K is C less cdead; otherwise kappa follows
    // the ratio of K to C.
    const double beta = p.n == 2 ? p.cdead : 0.0;
    Point q;
    q.x.assign(nx, 0.0);
    q.t.assign(nt, 0.0);
    q.phi.assign(p.m.size(), 0.0);
    q.au = au0;
    q.fc = fc0;
    q.kappa = p.exact ? p.aim - beta : p.aim;
    dual_retarget(p, q.fc.data());
    std::vector<double> g(nx, 0.0), d(nx), step(nx), y1(nx), y2(nx), psi, u(p.rau.size()), dt(nt);
    // The next point is made in these and changes place with q's.
    std::vector<double> xnew(nx), aunew(p.rau.size()), fcnew(nt), ta, tb, shift(nt), sx(nx);
    DualGradient gnew, gold;
    LbfgsMemory memory(dual_memory(p.nx, dens.sf.nvoxtot()), static_cast<long>(nx));
    memory.set_mix(std::pow(q.kappa, 1.0 / p.n));
    std::vector<double> wx, h0(nx);
    for (int k = 0; k < p.nf; ++k)
        for (int j = 0; j < p.kind[static_cast<std::size_t>(k)]; ++j)
            wx.push_back(1.0 / (p.c[static_cast<std::size_t>(p.blk[static_cast<std::size_t>(k)])] *
                                p.om[static_cast<std::size_t>(k)]));

    DualResult r;
    r.cbest = dual_constraints(p, q.fc.data()).c;
    r.aubest = q.au;
    std::vector<double> xbest(nx, 0.0);
    r.bound = amplitude_bound(p);
    if (r.bound > aim) {
        r.end = DualEnd::unreachable;
        return r;
    }
    bool first = true;
    int widenings = 0;
    double f = 0;
    for (;;) {
        if (!hooks.may_evaluate(r.evaluations + 1)) {
            r.end = DualEnd::limit;
            break;
        }
        // The first step leaves the prior (t = 0, where the norm term has
        // no gradient) the way K falls fastest.
        if (first) {
            if (!dual_first_direction(p, q.fc.data(), d.data())) {
                r.end = DualEnd::stalled;
                break;
            }
        } else {
            // The diagonal of the Hessian at a flat density: 2 Q from ln Z
            // (twice the mass of both channels with two), and from the norm
            // term its curvature along t, 2 w / lambda with n = 2 (w = 1 /
            // (c om)), which also stands where t vanishes.
            double mass = p.charge;
            if (p.nchan == 2) {
                mass = 0;
                for (std::size_t i = 0; i < p.m.size(); ++i)
                    mass += p.m[i] * (q.au[i] + q.au[i + p.m.size()]);
            }
            const double lam = std::max(q.v.lambda, 1e-300);
            const double kn = std::pow(q.kappa, 1.0 / p.n);
            for (std::size_t i = 0; i < nx; ++i)
                h0[i] = 1.0 / (2 * mass + std::max(kn * q.g.hn[i], 2 * wx[i] / lam));
            memory.direction(g.data(), d.data(), h0.data());
            if (!(dot(g, d) < 0)) {
                memory.clear();
                for (std::size_t i = 0; i < nx; ++i) d[i] = -g[i];
            }
        }
        dual_phi(dens, p, d.data(), psi);
        dual_multipliers(p, d.data(), dt.data());
        const double psimin = dual_lowest(p, psi.data());
        Line line{p,        q.phi.data(), psi.data(), multiplier_line(p, q.t.data(), dt.data()), q.kappa, u,
                  q.s.high, psimin,       {}};
        const double slope_far = dual_recession_slope(p, line.m, q.kappa, psimin);

        // Without curvature pairs the scale of d says nothing: the first
        // trial is the Newton step from the start of the line.  With them,
        // the step the newest pair's curvature calls for.
        double d0 = dot(g, d), a = memory.diagonal_fit();
        if (first || memory.size() == 0) {
            const LineValue v0 = line.at(0);
            f = v0.f;
            d0 = v0.d1;
            a = v0.d2 > 0 ? -v0.d1 / v0.d2 : 1.0;
        }
        if (!(d0 < 0) || !(a > 0)) {
            r.end = at_rounding(r, q.v, aim) ? DualEnd::converged : DualEnd::stalled;
            break;
        }
        double taken = 0;
        const LineEnd le = line_search(line, f, d0, a, slope_far, taken);
        if (le == LineEnd::unbounded) {
            // Where K is C the bound is one of C; the target lies a little
            // below the aim.
            const double bound = dual_bound(p, line.m, psimin) + beta;
            if (p.exact && !groups) {
                r.bound = bound;
                r.end = bound > aim ? DualEnd::unreachable : DualEnd::stalled;
                break;
            }
            // Otherwise kappa was too tight for the targets or the weights
            // of the moment: wider, and the search goes on.
            if (++widenings > kWidenings) {
                r.end = DualEnd::stalled;
                break;
            }
            q.kappa *= 2;
            memory.set_mix(std::pow(q.kappa, 1.0 / p.n));
            memory.clear();
            refresh(p, q, g);
            f = q.v.psi;
            continue;
        }
        if (le == LineEnd::failed) {
            r.end = at_rounding(r, q.v, aim) ? DualEnd::converged : DualEnd::stalled;
            break;
        }

        for (std::size_t i = 0; i < nx; ++i) {
            step[i] = taken * d[i];
            xnew[i] = q.x[i] + step[i];
        }
        const int nev = ++r.evaluations;
        DualValues v =
            dual_fit(dens, p, q.kappa, xnew.data(), u.data(), line.s, gnew, aunew.data(), fcnew.data());
        if (!(std::isfinite(v.psi) && std::isfinite(v.gnorm) && std::isfinite(v.c) && std::isfinite(v.s))) {
            hooks.evaluated(nev, v, aunew.data());
            r.end = DualEnd::nonfinite;
            break;
        }
        for (std::size_t i = 0; i < q.phi.size(); ++i) q.phi[i] += taken * psi[i];
        std::swap(gold, q.g);
        std::swap(q.g, gnew);
        q.x.swap(xnew);
        dual_multipliers(p, q.x.data(), q.t.data());
        q.au.swap(aunew);
        q.fc.swap(fcnew);
        q.s = line.s;
        q.v = v;

        // The G targets follow the density.  The curvature pair takes the
        // gradient with the new targets, so that L-BFGS learns how the
        // gradient responds to a step together with the targets it moves:
        // fixed targets alone make the replaced term far stiffer across
        // the groups' members than the groups' own term, and the targets
        // then creep after the density.
        if (groups) {
            ta = p.ta;
            tb = p.tb;
            dual_retarget(p, q.fc.data());
            for (int k = 0; k < p.nf; ++k) {
                const std::size_t kk = static_cast<std::size_t>(k);
                shift[2 * kk] = 2 * (p.ta[kk] - ta[kk]);
                shift[2 * kk + 1] = 2 * (p.tb[kk] - tb[kk]);
            }
            dual_free(p, shift.data(), sx.data());
            for (std::size_t i = 0; i < nx; ++i) q.g.ga[i] += sx[i];
            q.v.k = dual_constraints(p, q.fc.data()).k;
        }
        if (!first) {
            for (std::size_t i = 0; i < nx; ++i) {
                y1[i] = q.g.ga[i] - gold.ga[i];
                y2[i] = q.g.gn[i] - gold.gn[i];
            }
            memory.push(step.data(), y1.data(), y2.data());
        }
        first = false;
        if (!p.exact) {
            q.kappa = dual_kappa(p, q.t.data());
            // Never below what the ray through t proves no positive density
            // goes below: there Psi would fall for ever.
            if (p.nchan == 1 && !groups) {
                MultiplierLine ray = multiplier_line(p, q.t.data(), q.t.data());
                ray.lind = ray.lin;
                ray.q2 = ray.q0;
                q.kappa = std::max(q.kappa, 1.01 * dual_bound(p, ray, -q.s.high));
            }
            memory.set_mix(std::pow(q.kappa, 1.0 / p.n));
        }
        refresh(p, q, g);
        f = q.v.psi;
        v = q.v;

        r.any = true;
        if (v.c < r.cbest) {
            r.cbest = v.c;
            r.evbest = nev;
            xbest = q.x;
        }
        const bool go_on = hooks.evaluated(nev, v, q.au.data());
        if (dual_converged(p, aim, v)) {
            r.end = DualEnd::converged;
            break;
        }
        // Psi falls without bound along the ray through t when its slope
        // far out is negative: Q max(-phibar) + 2 lin + 2 kappa^(1/n) N.
        if (p.exact && !groups && p.nchan == 1) {
            MultiplierLine ray = multiplier_line(p, q.t.data(), q.t.data());
            ray.lind = ray.lin;
            ray.q2 = ray.q0;
            const double bound = dual_bound(p, ray, -q.s.high) + beta;
            if (bound > aim * (1 + 1e-9)) {
                r.end = DualEnd::unreachable;
                r.bound = bound;
                break;
            }
        }
        if (!go_on) {
            r.end = DualEnd::stopped;
            break;
        }
    }
    if (r.any) {
        r.au = q.au;
        r.fc = q.fc;
        r.v = q.v;
    }
    // The density of the lowest constraint, made again where the run ends
    // on it.
    if (r.end == DualEnd::unreachable && r.evbest > 0) {
        std::vector<double> gb(nx), fb(nt);
        dual_evaluate(dens, p, q.kappa, xbest.data(), gb.data(), r.aubest.data(), fb.data());
    }
    return r;
}

}  // namespace quilmo
