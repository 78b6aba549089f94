// Maximum entropy through its dual problem (algorithm DUAL).
//
// The density of largest entropy S = -sum m au ln(au/rau) with the charge Q
// and the constraint C = (1/D) sum_h |F_h - Fo_h|^2 / sigma_h^2 = aim has the
// form au_i = Q rau_i exp(-phibar_i) / Z, where phibar_i is the mean over the
// voxels of orbit i of
//     phi(x) = 2 Re sum_h conj(t_h) exp(2 pi i h.x),
// one complex multiplier t_h per F-constraint h (F(000) excluded).  The t_h
// minimise the smooth convex function
//     Psi(t) = Q ln Z + 2 Re sum_h conj(t_h) Fo_h + 2 sqrt(aim sum_h w_h |t_h|^2),
// w_h = D sigma_h^2, whose gradient (d/dRe t_h + i d/dIm t_h) is
//     2 (Fo_h - F_h(au)) + 2 aim w_h t_h / sqrt(aim sum w |t|^2).
// One evaluation costs one transform pair: phi by a backward transform of the
// multipliers, F(au) by a forward transform of the density.  Min Psi - Q ln Q
// equals max S, and the multiplier of S - lambda C at the solution is
// lambda = sqrt(sum w |t|^2 / aim).
#pragma once

#include <cmath>
#include <vector>

#include "run/state.h"

namespace quilmo {

// Everything an evaluation needs, taken once from the run state.
//
// Symmetry may tie F_h of every symmetric density to a line through 0
// (a restricted phase: h and -h in one orbit, or a centric group) or to 0
// (a systematic absence).  A multiplier component across that line has no
// field at all: Psi depends on it only through the linear term and the
// root, where minimising it out leaves the same form with the aim lowered by
// cdead, the part of C that no symmetric density can change.  So only the
// free components are variables: two (Re t, Im t) for a general reflection,
// one (t = x dir) on a line, none for an absence.  Without them L-BFGS would
// spend its steps on directions of almost no curvature.
struct DualProblem {
    int nf = 0;                  // F-constraints after F(000)
    std::vector<HalfPos> pos;    // where F(h) is stored in sf (F(-h) at the other slot)
    std::vector<double> fa, fb;  // observed structure factor
    std::vector<double> w;       // D sigma^2
    std::vector<int> kind;       // free components of t: 2, 1 (along dir) or 0
    std::vector<double> dr, di;  // the line of F_h when kind is 1 (unit length)
    int nx = 0;                  // variables
    double cdead = 0;            // sum over the tied components of Fo of |.|^2 / w
    std::vector<double> m, rau;  // multiplicity and prior of each orbit of st.rhotab
    std::vector<int> at;         // half_slot of pos, for reading F(h)
    std::vector<int> of;         // orbit of every voxel (symmetry, a table that covers the grid)
    bool identity = false;       // every orbit is the voxel of its own index
    double osum = 0;             // sum |Fo| over the constraints
    double charge = 0;
    double aim = 1;  // the constraint value the solution takes
    double aimfree() const { return aim - cdead; }
};

// The problem of the run's F-constraints (refl, sec.f.start+1 .. sec.f.end), its orbit
// table and prior, solved for the constraint value `aim`.  The free
// components are found from the structure factors of two random symmetric
// densities (one forward transform; st.sf is overwritten).
DualProblem dual_problem(RunState& st, double aim);

// What one evaluation finds besides Psi and its gradient.
struct DualValues {
    double psi = 0;
    double c = 0;       // constraint of the density au(t)
    double lambda = 0;  // sqrt(sum w |t|^2 / (aim - cdead))
    double s = 0;       // entropy of au(t)
    double gnorm = 0;   // Euclidean norm of the gradient
    double r = 0;       // sum |Fo - F(au)| / sum |Fo| over the F-constraints
    double gap = 1;     // dual_gap for the target
    double tf = 0;      // sum Re(conj(t) (F - Fo))
    double ww = 0;      // sum w |t|^2
};

// The duality gap for an aim, Psi - Q ln Q - S of the density au(t), over
// 2 sqrt(sum w |t|^2 (aim - cdead)): 1 - cos(t, F - Fo) sqrt(C / aim), the
// cosine taken in the metric of w.  Where C <= aim it bounds how far the
// entropy of au(t) lies below the largest one under that aim; it is 0
// exactly at the solution.
double dual_gap(const DualProblem& p, const DualValues& v, double aim);

// The multipliers t (2 nf values: Re, Im) of the variables x (nx values).
void dual_multipliers(const DualProblem& p, const double* x, double* t);

// phibar of the multipliers of the variables x, one value per orbit: one
// backward transform (st.sf is overwritten).  phibar is linear in x.
void dual_phi(RunState& st, const DualProblem& p, const double* x, std::vector<double>& phibar);

// Sums over the orbits of the unnormalised density u_i = rau_i exp(-h_i - top),
// h = phi + a psi, top the largest -h where the prior is positive: z = sum
// m u, and the means under u of psi, psi^2 and h.  u goes to `u`.  Without
// psi the line is the point phi.
struct LineSums {
    double top = 0, z = 0, psi = 0, psi2 = 0, h = 0;
};
LineSums dual_line_sums(const DualProblem& p, const double* phi, const double* psi, double a, double* u);

// The terms of Psi that the multipliers give directly, along t + a dt:
// sum w |t + a dt|^2 = ww + 2 a wd + a^2 dd and sum Re(conj(t + a dt) Fo)
// = lin + a lind.
struct MultiplierLine {
    double ww = 0, wd = 0, dd = 0, lin = 0, lind = 0;
};
MultiplierLine multiplier_line(const DualProblem& p, const double* t, const double* dt);

// Psi and its first two derivatives along a line at a, from the sums there.
struct LineValue {
    double f = 0, d1 = 0, d2 = 0;
};
LineValue dual_line_value(const DualProblem& p, const MultiplierLine& m, const LineSums& s, double a);

// The slope that Psi approaches far out along the line, where exp(-h)
// keeps only the orbits of the largest -psi: negative only when no
// positive density of the charge meets the aim (a certificate, exact up to
// rounding).  psimin is the smallest psi where the prior is positive.
double dual_recession_slope(const DualProblem& p, const MultiplierLine& m, double psimin);

// The lowest constraint any positive density of the charge can have, as
// the direction of the line proves it: every such density has 2 Re sum
// conj(dt) F >= Q psimin, so by Cauchy-Schwarz C >= cdead + ((Q psimin - 2
// lind)+ / (2 sqrt(dd)))^2.  Above the aim exactly when the slope far out
// is negative.
double dual_bound(const DualProblem& p, const MultiplierLine& m, double psimin);

// The smallest psi over the orbits where the prior is positive.
double dual_lowest(const DualProblem& p, const double* psi);

// The density au = Q u / z and the evaluation at the variables x whose
// unnormalised density is u with the sums s: one forward transform.  Fills
// the gradient g (nx values) and the calculated structure factors fc (2 nf
// values: Re, Im); st.sf afterwards holds F(au).
DualValues dual_fit(RunState& st, const DualProblem& p, const double* x, const double* u, const LineSums& s,
                    double* g, double* au, double* fc);

// Psi at x (nx values) from scratch, as dual_phi, dual_line_sums and
// dual_fit together: one transform pair.
DualValues dual_evaluate(RunState& st, const DualProblem& p, const double* x, double* g, double* au,
                         double* fc);

// The first direction, from the prior: the free components of
// (F(rau) - Fo) / w, the direction in which the constraint of the prior
// falls fastest.  `fc` holds F(rau).  False when there is none.
bool dual_first_direction(const DualProblem& p, const double* fc, double* d);

// 1 - cos of the angle between the gradients of S and of C with respect to
// the orbit values au, both projected onto the densities of constant charge
// (0 exactly when au has the maximum-entropy form for some lambda).  `fc`
// holds F(au).  Uses st.sf.
double dual_angle_test(RunState& st, const DualProblem& p, const double* au, const double* fc);

// How a minimisation ended.
enum class DualEnd {
    converged,    // C <= aim, |C - aim| and the gradient small (dual_converged)
    limit,        // no evaluation allowed any more (the cycle limit)
    stopped,      // the caller asked to stop after an evaluation
    nonfinite,    // Psi or its gradient is not a finite number
    unreachable,  // a direction proves that no positive density meets the aim
    stalled,      // no direction lowers Psi any more, short of the aim
};

// The caller's view of a running minimisation.
struct DualHooks {
    virtual ~DualHooks() = default;
    // Before evaluation number `next`: false ends the minimisation (limit).
    virtual bool may_evaluate(int next) { return next >= 0; }
    // After every evaluation `nev`; au is its density.  False ends the
    // minimisation (stopped) unless it ends there anyway.
    virtual bool evaluated(int nev, const DualValues& v, const double* au) {
        (void)nev, (void)v, (void)au;
        return true;
    }
};

struct DualResult {
    DualEnd end = DualEnd::converged;
    int evaluations = 0;        // transform pairs
    bool any = false;           // at least one point evaluated (x, au, fc, v valid)
    std::vector<double> x;      // the final variables
    std::vector<double> au;     // their density
    std::vector<double> fc;     // its structure factors at the constraints
    DualValues v;               // its values
    double cbest = HUGE_VAL;    // the lowest constraint of all evaluations, the prior's at first
    int evbest = 0;             // its evaluation (0: the prior)
    std::vector<double> xbest;  // its variables
    double bound = 0;           // unreachable: the constraint no positive density goes below
};

// The first evaluation meeting the aim: C <= aim and the duality gap for
// the aim at most kDualGap.  The problem is solved for a target a little
// below the aim (p.aim), so that the solution meets it.
bool dual_converged(const DualProblem& p, double aim, const DualValues& v);

// A gap of 1e-3 leaves the entropy within 2e-3 lambda aim of its largest
// value; on the measured data sets the map then agrees with the solution
// converged to the rounding to 0.06 % of its peak.
constexpr double kDualGap = 1e-3;

// Minimises Psi from the prior (t = 0), whose structure factors at the
// constraints are fprior (2 nf values), by L-BFGS with a line search that
// needs no transform: along t + a d the density is the prior times
// exp(-phibar - a psibar), psibar being phibar of d, so each step costs one
// backward transform (psibar) and one forward one (the gradient at the new
// point).  `aim` is the run's aim, p.aim the target a little below it.
DualResult dual_minimise(RunState& st, const DualProblem& p, double aim, const std::vector<double>& fprior,
                         DualHooks& hooks);

// The constraint of the prior, from its structure factors at the constraints.
double dual_constraint(const DualProblem& p, const std::vector<double>& fc);

// The maximum-entropy reconstruction of au by the dual (algorithm 3), with
// the start, reports and listings of the Sakata-Sato run.
void memdual(RunState& st);

// L-BFGS memory: the corrections kept, as many as fit into kDualMemoryBytes,
// 10 to 100.  On the measured data sets 100 corrections save a third of the
// evaluations that 20 need.
constexpr double kDualMemoryBytes = 64.0 * 1024 * 1024;
int dual_memory(int nx);

}  // namespace quilmo
