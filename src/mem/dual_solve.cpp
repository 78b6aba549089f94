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
    std::vector<double>& u;  // the unnormalised density of the last value
    LineSums s;

    LineValue at(double a) {
        s = dual_line_sums(p, phi, psi, a, u.data());
        return dual_line_value(p, m, s, a);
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
    double lo = 0, hi = HUGE_VAL;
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
            const double margin = 0.01 * (hi - lo);
            a = newton > lo + margin && newton < hi - margin ? newton : 0.5 * (lo + hi);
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

}  // namespace

int dual_memory(int nx) {
    return std::clamp(static_cast<int>(kDualMemoryBytes / (16.0 * std::max(nx, 1))), 10, 100);
}

bool dual_converged(const DualProblem& p, double aim, const DualValues& v) {
    return v.c <= aim && dual_gap(p, v, aim) <= kDualGap;
}

DualResult dual_minimise(RunState& st, const DualProblem& p, double aim, const std::vector<double>& fprior,
                         DualHooks& hooks) {
    const std::size_t nx = static_cast<std::size_t>(p.nx), norb = p.m.size(),
                      nt = 2 * static_cast<std::size_t>(p.nf);
    std::vector<double> x(nx, 0.0), g(nx, 0.0), gnew(nx), d(nx), step(nx), dg(nx);
    std::vector<double> phi(norb, 0.0), psi, u(norb), au(norb), fc(nt), t(nt), dt(nt);
    std::vector<double> wx, h0(nx);
    for (int k = 0; k < p.nf; ++k)
        for (int j = 0; j < p.kind[static_cast<std::size_t>(k)]; ++j)
            wx.push_back(p.w[static_cast<std::size_t>(k)]);
    LbfgsMemory memory(dual_memory(p.nx), static_cast<long>(nx));
    DualResult r;
    r.cbest = dual_constraint(p, fprior);
    r.xbest = x;
    double f = 0;
    bool first = true;
    for (;;) {
        if (!hooks.may_evaluate(r.evaluations + 1)) {
            r.end = DualEnd::limit;
            break;
        }
        // The first step leaves the prior (t = 0, where the root term has
        // no gradient) the way the constraint falls fastest.
        if (first) {
            if (!dual_first_direction(p, fprior.data(), d.data())) {
                r.end = DualEnd::stalled;
                break;
            }
        } else {
            // The diagonal of the Hessian at a flat density: 2 Q from ln Z,
            // 2 w / lambda from the root.
            for (std::size_t i = 0; i < nx; ++i) h0[i] = 1.0 / (2 * p.charge + 2 * wx[i] / r.v.lambda);
            memory.direction(g.data(), d.data(), h0.data());
            if (!(dot(g, d) < 0)) {
                memory.clear();
                for (std::size_t i = 0; i < nx; ++i) d[i] = -g[i];
            }
        }
        dual_phi(st, p, d.data(), psi);
        dual_multipliers(p, x.data(), t.data());
        dual_multipliers(p, d.data(), dt.data());
        Line line{p, phi.data(), psi.data(), multiplier_line(p, t.data(), dt.data()), u, {}};
        const double psimin = dual_lowest(p, psi.data());
        const double slope_far = dual_recession_slope(p, line.m, psimin);

        // Without curvature pairs the scale of d says nothing: the first
        // trial is the Newton step from the start of the line.
        double d0 = dot(g, d), a = 1;
        if (first || memory.size() == 0) {
            const LineValue v0 = line.at(0);
            f = v0.f;
            d0 = v0.d1;
            a = v0.d2 > 0 ? -v0.d1 / v0.d2 : 1.0;
        }
        if (!(d0 < 0) || !(a > 0)) {
            r.end = r.any && r.v.c <= aim ? DualEnd::converged : DualEnd::stalled;
            break;
        }
        double taken = 0;
        const LineEnd le = line_search(line, f, d0, a, slope_far, taken);
        if (le == LineEnd::unbounded) {
            // Unbounded for the target; the aim itself lies a little above.
            r.bound = dual_bound(p, line.m, psimin);
            r.end = r.bound > aim ? DualEnd::unreachable : DualEnd::stalled;
            break;
        }
        if (le == LineEnd::failed) {
            // Rounding stops the descent first at the solution itself.
            r.end = r.any && r.v.c <= aim ? DualEnd::converged : DualEnd::stalled;
            break;
        }

        std::vector<double> xnew(nx);
        for (std::size_t i = 0; i < nx; ++i) {
            step[i] = taken * d[i];
            xnew[i] = x[i] + step[i];
        }
        const int nev = ++r.evaluations;
        const DualValues v =
            dual_fit(st, p, xnew.data(), u.data(), line.s, gnew.data(), au.data(), fc.data());
        if (!(std::isfinite(v.psi) && std::isfinite(v.gnorm) && std::isfinite(v.c) && std::isfinite(v.s))) {
            hooks.evaluated(nev, v, au.data());
            r.end = DualEnd::nonfinite;
            break;
        }
        for (std::size_t i = 0; i < norb; ++i) phi[i] += taken * psi[i];
        if (!first) {
            for (std::size_t i = 0; i < nx; ++i) dg[i] = gnew[i] - g[i];
            memory.push(step.data(), dg.data());
        }
        x.swap(xnew);
        g.swap(gnew);
        f = v.psi;
        first = false;
        r.x = x;
        r.au = au;
        r.fc = fc;
        r.v = v;
        r.any = true;
        if (v.c < r.cbest) {
            r.cbest = v.c;
            r.evbest = nev;
            r.xbest = x;
        }
        const bool go_on = hooks.evaluated(nev, v, au.data());
        if (dual_converged(p, aim, v)) {
            r.end = DualEnd::converged;
            break;
        }
        // Psi falls without bound along the ray through t when its slope
        // far out is negative: Q max(-phibar) + 2 lin + 2 root.
        dual_multipliers(p, x.data(), t.data());
        MultiplierLine ray = multiplier_line(p, t.data(), t.data());
        ray.lind = ray.lin;
        ray.dd = ray.ww;
        const double bound = dual_bound(p, ray, -line.s.top);
        if (bound > aim * (1 + 1e-9)) {
            r.end = DualEnd::unreachable;
            r.bound = bound;
            break;
        }
        if (!go_on) {
            r.end = DualEnd::stopped;
            break;
        }
    }
    return r;
}

}  // namespace quilmo
