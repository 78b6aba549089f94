// Maximum entropy through its dual problem (algorithm DUAL).
//
// The constraint is the one whose gradient the Sakata-Sato iteration
// follows, of order n (conorder) with the weights modwg (conweight):
//     K(rho) = sum_b c_b ||F_b(rho) - T_b||^n,  c_b = modwg_b / (sigma_b^n (n-1)!! D),
// over blocks b: an F-constraint (F(000) too with two channels, where the
// charge is free), a prior structure factor (priorsf), or a G group, whose
// norm ||v||^2 = sum_j om_j |v_j|^2 runs over its members with om_j =
// mult_j / sum mult.  D = totalfg - 1, so that without weights, prior
// structure factors and G groups K is the run's constraint C (fgcon).
//
// The density of largest entropy under K <= kappa is, in each orbit i,
//     one channel:  au_i = Q rau_i exp(-phibar_i) / Z,
//     two channels: au_i = rau+_i exp(-phibar_i) - rau-_i exp(phibar_i)
// (entropy sum -m au ln(au/rau) + m (au - rau) over both channels, whose
// maximum without constraints is the prior), phibar_i being the mean over
// the voxels of orbit i of
//     phi(x) = 2 Re sum_j conj(t_j) exp(2 pi i h_j.x),
// one complex multiplier t_j per member.  The t_j minimise the convex
//     Psi(t) = P(t) + 2 Re sum_j conj(t_j) T_j + 2 kappa^(1/n) N(t),
//     N(t) = (sum_b c_b^(-n'/n) q_b(t)^(n'/2))^(1/n'), n' = n/(n-1), q_b = sum_{j in b} |t_j|^2 / om_j
//         (for a G group the form of dual_retarget),
//     P(t) = Q ln Z (one channel) or sum_i m_i (rau+_i e^-phibar_i + rau-_i e^phibar_i),
// whose gradient is 2 (T_j - F_j(au)) + 2 kappa^(1/n) dN/dt_j.  One
// evaluation costs one transform pair: phi by a backward transform of the
// multipliers, F(au) by a forward transform of the density.  Min Psi (less
// Q ln Q with one channel) equals the largest entropy, and the multiplier
// of S - lambda K at the solution is lambda = (2/n) kappa^(1/n - 1) N(t).
//
// kappa is what makes C = aim at the solution: aim itself where K is C
// (less what symmetry keeps out of reach, below); otherwise it follows the
// ratio of K to C of the density as the minimisation goes on.
//
// A G group's value is the norm of its members' structure factors, so its
// term is not convex in the density.  It is replaced by a term of the kind
// above with the targets T_j = G_obs F_j / G_calc at the present density,
// which touches it there with the same gradient, and whose norm weighs the
// part of F_b - T_b across F_b less (dual_retarget); the targets follow
// the density after every evaluation.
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
// field at all, so only the free components are variables: two (Re t, Im t)
// for a general reflection, one (t = x dir) on a line, none for an absence.
// The targets count only along the free components; what the data put
// across them (cdead, in units of C) no symmetric density can change.
// Without that L-BFGS would spend its steps on directions of almost no
// curvature.
struct DualProblem {
    int n = 2;      // order of the constraint
    int nchan = 1;  // density channels
    // Members: the reflections that carry a multiplier.
    int nf = 0;
    std::vector<HalfPos> pos;    // where F(h) is stored in sf (F(-h) at the other slot)
    std::vector<int> at;         // half_slot of pos, for reading F(h)
    std::vector<double> ta, tb;  // target, along the free components
    std::vector<double> om;      // weight within the block
    std::vector<int> blk;        // block of the member
    std::vector<int> kind;       // free components of t: 2, 1 (along dir) or 0
    std::vector<double> dr, di;  // the line of F_h when kind is 1 (unit length)
    int nx = 0;                  // variables
    // Blocks: F-constraints, prior structure factors, G groups.
    int nb = 0;
    std::vector<int> first;    // first member of each block, nb + 1 entries
    std::vector<double> c;     // weight of the block in K
    std::vector<double> e;     // its weight in N: c^(-n'/n)
    std::vector<double> cc;    // weight of the block in C (0: not in C)
    std::vector<double> gobs;  // G groups: the observed value
    std::vector<char> group;   // the block is a G group
    // G groups: the unit direction F / G_calc of the members (om-weighted)
    // and gam, the stiffness of the replaced term across it (see
    // dual_retarget); 0 and 1 for other blocks.
    std::vector<double> ua, ub, gam;
    std::vector<double> fa, fb;  // F-constraints and priors: the observed value
    double cdead = 0;            // the part of C no symmetric density can change
    bool exact = false;          // K is C less cdead (n = 2) or C (no cdead)
    // Orbits.
    std::vector<double> m;    // multiplicity
    std::vector<double> rau;  // prior, nchan * norb values (the positive channel first)
    std::vector<int> of;      // orbit of every voxel (symmetry, a table that covers the grid)
    bool identity = false;    // every orbit is the voxel of its own index
    double osum = 0;          // sum |Fo| over the F-constraints (for R)
    double charge = 0;
    double aim = 1;    // the constraint value the solution takes
    int nthreads = 1;  // threads of the transforms and the grid passes
    int norb() const { return static_cast<int>(m.size()); }
    double np() const { return n / (n - 1.0); }
};

// The problem of the run's constraints, its orbit table and prior, solved
// for the constraint value `aim`.  The free components are found from the
// structure factors of two random symmetric densities (one forward
// transform; the transform array is overwritten).
DualProblem dual_problem(RunState& st, double aim);

// The multipliers t (2 nf values: Re, Im) of the variables x (nx values),
// and the free components of a vector of 2 nf values.
void dual_multipliers(const DualProblem& p, const double* x, double* t);
void dual_free(const DualProblem& p, const double* v, double* x);

// The structure factors of the transform array at the members, times scale (2 nf values:
// Re, Im).
std::vector<double> dual_members(const DensityPart& dens, const DualProblem& p, double scale = 1);

// phibar of the multipliers of the variables x, one value per orbit: one
// backward transform (the transform array is overwritten).  phibar is linear in x.
void dual_phi(DensityPart& dens, const DualProblem& p, const double* x, std::vector<double>& phibar);

// P along a line phi + a psi of the orbit values, with its first two
// derivatives, and what the density there needs.  One channel: u_i =
// rau_i exp(-h_i - top) (h = phi + a psi, top at or a little above the
// largest -h where the prior is positive), z = sum m u, and h = the mean of
// h under u.  Two channels:
// u_i = au_i itself, z = 1, top = 0, h = sum m h au.  Without psi the line
// is the point phi.  A finite `top` is a bound at or above the largest -h
// (from the largest -phi and the smallest psi) that saves the pass for it
// where it lies close enough; the sums then take it as top.
struct LineSums {
    double p = 0, d1 = 0, d2 = 0;
    double top = 0, z = 1, h = 0;
    double high = 0;  // one channel: the largest -h where the prior is positive
};
LineSums dual_line_sums(const DualProblem& p, const double* phi, const double* psi, double a, double* u,
                        double top = HUGE_VAL);

// The terms of Psi that the multipliers give directly, along t + a dt: the
// linear one, 2 sum Re(conj(t + a dt) T) = 2 (lin + a lind), and per block
// q_b(t + a dt) = q0 + 2 a q1 + a^2 q2 (sum |t|^2 / om, for a G group the
// form of dual_retarget).
struct MultiplierLine {
    double lin = 0, lind = 0;
    std::vector<double> q0, q1, q2;
};
MultiplierLine multiplier_line(const DualProblem& p, const double* t, const double* dt);

// N along the line, with its first two derivatives.
struct NormValue {
    double n = 0, d1 = 0, d2 = 0;
};
NormValue dual_norm(const DualProblem& p, const MultiplierLine& m, double a);

// Psi and its first two derivatives along a line at a, from the sums there.
struct LineValue {
    double f = 0, d1 = 0, d2 = 0;
};
LineValue dual_line_value(const DualProblem& p, const MultiplierLine& m, const LineSums& s, double kappa,
                          double a);

// The slope that Psi approaches far out along the line, where exp(-h)
// keeps only the orbits of the largest -psi: negative only when no
// positive density of the charge has K <= kappa.  psimin is the smallest
// psi where the prior is positive.  Two channels: never negative.
double dual_recession_slope(const DualProblem& p, const MultiplierLine& m, double kappa, double psimin);

// The lowest K (less what symmetry keeps out of reach) any positive density
// of the charge can have, as the direction of the line proves it: every
// such density has 2 Re sum conj(dt) F >= Q psimin, so by Hoelder K >= ((Q
// psimin - 2 lind)+ / (2 N(dt)))^n.  Above kappa exactly when the slope
// far out is negative.
double dual_bound(const DualProblem& p, const MultiplierLine& m, double psimin);

// The smallest psi over the orbits where the prior is positive.
double dual_lowest(const DualProblem& p, const double* psi);

// What one evaluation finds besides Psi and its gradient.
struct DualValues {
    double psi = 0;
    double c = 0;       // the run's constraint C of the density au(t)
    double k = 0;       // K of au(t), along the free components
    double kappa = 0;   // the level of K Psi is taken for
    double gapk = 1;    // dual_gap at the density's own K: 0 exactly for a maximum-entropy density
    double lambda = 0;  // the multiplier of S - lambda K
    double s = 0;       // entropy of au(t) as the reports give it
    double gnorm = 0;   // Euclidean norm of the gradient
    double r = 0;       // sum |Fo - F(au)| / sum |Fo| over the F-constraints
    double gap = 1;     // dual_gap
};

// The gradient of Psi at x, in two parts: ga of P and the linear term, gn
// of 2 N; Psi's gradient is ga + kappa^(1/n) gn.  Both have nx values.
struct DualGradient {
    std::vector<double> ga, gn;
    std::vector<double> hn;  // the radial curvature of 2 N per variable, gn / t
};

// The density au = Q u / z (one channel; au = u with two) of the variables
// x whose line sums at x are s, and the evaluation there: one forward
// transform.  Fills the gradient parts and the calculated structure factors
// fc (2 nf values: Re, Im); the transform array afterwards holds F(au).
DualValues dual_fit(DensityPart& dens, const DualProblem& p, double kappa, const double* x, const double* u,
                    const LineSums& s, DualGradient& g, double* au, double* fc);

// Psi at x (nx values) from scratch, as dual_phi, dual_line_sums and
// dual_fit together: one transform pair.  g gets the whole gradient.
DualValues dual_evaluate(DensityPart& dens, const DualProblem& p, double kappa, const double* x, double* g,
                         double* au, double* fc);

// The duality gap Psi - Q ln Q - S of the density au(t) (Psi - S with two
// channels), over 2 kappa^(1/n) N(t): 1 - 2 Re sum conj(t) (F - T) / (2
// kappa^(1/n) N(t)).  Where K <= kappa it bounds how far the entropy of
// au(t) lies below the largest one under that kappa; it is 0 exactly at the
// solution.
double dual_gap(const DualProblem& p, double kappa, const double* t, const double* fc);
// The same from N(t) and sum Re(conj(t) (F - T)) (dual_misfit).
double dual_gap(const DualProblem& p, double kappa, double n, double tf);
double dual_misfit(const DualProblem& p, const double* t, const double* fc);

// K and C of structure factors fc at the members: K along the free
// components with the targets of p, C as the run computes it.
struct Constraints {
    double k = 0, c = 0;
};
Constraints dual_constraints(const DualProblem& p, const double* fc);

// kappa for the multipliers t where K is not C: K / C of the residuals
// the multipliers call for (those that maximise 2 Re sum conj(t) (F - T)
// under K <= kappa, whose sizes follow from t alone), times the aim less
// what symmetry keeps out of reach.  At the solution those are the
// density's own residuals, so C = aim there.  As a function of t alone it
// settles with the multipliers, where the ratio of the density's own K and
// C swings with every step.
double dual_kappa(const DualProblem& p, const double* t);

// G groups: the targets G_obs F_j / G_calc of the structure factors fc (0
// while G_calc vanishes), the unit direction u = F / G_calc, and the
// stiffness gam.  The replaced term c ||F - T||^n is as stiff across u as
// along it, where the group's own term has the curvature 1 - G_obs / G_calc
// across (0 at the solution): held at that, it no longer pins the share of
// the members while the targets follow the density.  gam is kept within
// kGroupStiffness .. 1 so that the dual stays convex.
void dual_retarget(DualProblem& p, const double* fc);
constexpr double kGroupStiffness = 0.1;

// The first direction, from the density of structure factors fc at t = 0:
// the free components of dK/dF there, the direction in which K falls
// fastest.  False when there is none.
bool dual_first_direction(const DualProblem& p, const double* fc, double* d);

// 1 - cos of the angle between the gradients of S and of K with respect to
// the orbit values of the density au (nchan * norb values; one channel:
// both projected onto the densities of constant charge), fc its structure
// factors at the members.  0 exactly when au has the maximum-entropy form
// for some lambda.  Uses the transform array.
double dual_angle_test(DensityPart& dens, const DualProblem& p, const double* au, const double* fc);

// How a minimisation ended.
enum class DualEnd {
    converged,    // C <= aim, the gap small (dual_converged)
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
    int evaluations = 0;         // transform pairs
    bool any = false;            // at least one point evaluated (au, fc, v valid)
    std::vector<double> au;      // the density of the final point
    std::vector<double> fc;      // its structure factors at the members
    DualValues v;                // its values
    double cbest = HUGE_VAL;     // the lowest constraint of all evaluations, the start's at first
    int evbest = 0;              // its evaluation (0: the start)
    std::vector<double> aubest;  // its density
    double bound = 0;            // unreachable: the constraint no positive density goes below
};

// The first evaluation meeting the aim: C <= aim and the duality gap at
// most kDualGap.  Where kappa moves, the gap at the density's own K, which
// says how far it is from the largest entropy at that K, and C within
// kDualWindow of the aim (where K is C, a small gap at kappa holds both):
// there C wanders with kappa by about that much while the gap closes.
bool dual_converged(const DualProblem& p, double aim, const DualValues& v);

// A gap of 1e-3 leaves the entropy within 2e-3 lambda aim of its largest
// value; on the measured data sets the map then agrees with the solution
// converged to the rounding to 0.1 % of its peak, at most 0.5 % on every
// kind of input.  The problem is solved for the aim less that part, so
// that the constraint comes down to the aim early.
constexpr double kDualGap = 1e-3;
constexpr double kDualWindow = 1e-2;

// Minimises Psi from the prior (t = 0), whose density is au0 (charge
// normalised) with structure factors fc0 at the members, by L-BFGS with a
// line search that needs no transform: along t + a d the density is the
// prior times exp(-phibar - a psibar), psibar being phibar of d, so each
// step costs one backward transform (psibar) and one forward one (the
// gradient at the new point).  `aim` is the run's aim, p.aim the target a
// little below it.  The G targets of p move with the density.
DualResult dual_minimise(DensityPart& dens, DualProblem& p, double aim, const std::vector<double>& au0,
                         const std::vector<double>& fc0, DualHooks& hooks);

// The maximum-entropy reconstruction of au by the dual (algorithm 3), with
// the start, reports and listings of the Sakata-Sato run.
void memdual(RunState& st);

// L-BFGS memory: the corrections kept, 10 to 100, as many as fit into
// kDualMemoryBytes and as keep the two-loop recursion (4 reads of nx values
// per correction) within 4 kDualMemoryPasses passes over the grid, against
// which a transform pair weighs.  The corrections save far more
// evaluations than they cost: on the measured data sets 100 of them save a
// third of the evaluations that 20 need; where the reflections are few
// against the voxels, as in measured data, all 100 are kept.
constexpr double kDualMemoryBytes = 64.0 * 1024 * 1024;
constexpr double kDualMemoryPasses = 4;
int dual_memory(int nx, long nvoxtot);

}  // namespace quilmo
