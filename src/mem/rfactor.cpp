/*
 * Measures how well calculated structure factors fit the observations: R-factors over
 * F-constraints and G groups, the moments of orders 1..8 of the normalised misfits, and the
 * entropy of the density. rfactorinit sums the observed values once per run. Each rfactor call
 * then builds spans over the sections of refl, lets rsums gather the raw sums and gcalc, and hands
 * them to rfactor_finish. rfactor_finish divides by the counts and stores everything in the run
 * state. The observed sums from rfactorinit must exist before rfactor_finish divides by them.
 */
#include "mem/rfactor.h"

#include <cmath>
#include <numeric>

#include "grid/orbitlist.h"
#include "run/limits.h"

namespace quilmo {

namespace {

// (k-1)!! for even k: the k-th moment of a standard normal distribution, so
// a fit at the level of the sigmas gives moments of about 1.
constexpr double kNormalMoment[9] = {1, 1, 1, 1, 3, 1, 15, 1, 105};

// A ratio whose denominator vanishes (a run with F(000) as the only
// F-constraint, or nothing to normalise by) reports 0 instead of NaN or
// infinity, which would print as asterisks and never meet an aim.
double ratio(double num, double den) { return den != 0.0 ? num / den : 0.0; }

// Each sum of x^k is divided by count and by the k-th normal moment; con[0] is left alone. For
// example, sum x^4 = 30 over count 10 gives 3 / 3 = 1.
void normalise(std::array<double, 9>& con, int count) {
    for (int k = 1; k <= 8; ++k) {
        auto ks = static_cast<std::size_t>(k);
        con[ks] = ratio(con[ks], static_cast<double>(count)) / kNormalMoment[ks];
    }
}

// The length of the difference between (a, b) and (amem, bmem).
double delta_modulus(const reftyp& e) { return std::hypot(e.a - e.amem, e.b - e.bmem); }

// The array is reallocated only when it is missing or its size differs from ggroups.
void ensure_gcalc(RunState& st) {
    if (!st.gcalc.allocated() || st.gcalc.size() != st.ggroups) st.gcalc.allocate(1, st.ggroups);
}

}  // namespace

// p is built by repeated multiplication, so x = 2 adds 2, 4, ..., 256 to con[1..8].
void add_powers(std::array<double, 9>& con, double x) {
    double p = 1.0;
    for (int k = 1; k <= 8; ++k) {
        p *= x;
        con[static_cast<std::size_t>(k)] += p;
    }
}

void add_group(RSums& s, double gc, double f, double weight, double sigma) {
    s.sumgcal += gc;
    const double dg = f - gc;
    s.sumdeltag += std::fabs(dg);
    s.sumdeltagsq += dg * dg * weight;
    add_powers(s.gcon, dg / sigma);
}

// The F loop starts after sec.f.start, leaving F(000) out. Each G group contributes only the
// observed value of its first entry, and first jumps over gdiff(g) members to the next group.
void rfactorinit(RunState& st) {
    st.sumfobs = st.sumfobssq = st.sumgobs = st.sumgobssq = 0;
    if (st.totalf() > 0) {
        for (int i = st.sec.f.start + 1; i <= st.sec.f.end; ++i) {
            const reftyp& e = st.refl(i);
            st.sumfobs += e.f;
            st.sumfobssq += e.f * e.f * e.weight;
        }
    }
    int first = st.sec.g.start;
    for (int g = 1; g <= st.ggroups; ++g) {
        const reftyp& e = st.refl(first);
        st.sumgobs += e.f;
        st.sumgobssq += e.f * e.f * e.weight;
        first += st.gdiff(g);
    }
    st.sumfgobs = st.sumfobs + st.sumgobs;
    st.sumfgobssq = st.sumfobssq + st.sumgobssq;
    ensure_gcalc(st);
}

RSums rsums(std::span<const reftyp> f, std::span<const reftyp> prior, std::span<const reftyp> g,
            std::span<const int> gdiff, double* gcalc) {
    RSums s;
    // F-constraints; F(000), left out by the caller, only fixes the charge.
    for (const reftyp& e : f) {
        s.sumfcal += e.fmem;
        double d = delta_modulus(e);
        s.sumdeltaf += d;
        s.sumdeltafsq += d * d * e.weight;
        add_powers(s.fcon, d / e.sigma);
    }
    // Prior structure factors steer the fit but are no observations.
    for (const reftyp& e : prior) add_powers(s.pcon, delta_modulus(e) / e.sigma);

    std::size_t first = 0;
    for (std::size_t k = 0; k < gdiff.size(); ++k) {
        double summ = 0, sumf2 = 0;
        const std::size_t members = static_cast<std::size_t>(gdiff[k]);
        for (std::size_t j = first; j < first + members; ++j) {
            summ += g[j].mult;
            sumf2 += g[j].mult * g[j].fmem * g[j].fmem;
        }
        // This is the multiplicity-weighted root mean square of the calculated moduli. Members
        // with mult 2 and 4 and fmem 3 and 6 give sqrt(162 / 6) = 5.196. A group whose
        // multiplicities sum to 0 gets 0.
        const double gc = std::sqrt(ratio(sumf2, summ));
        gcalc[k] = gc;
        add_group(s, gc, g[first].f, g[first].weight, g[first].sigma);
        first += members;
    }
    return s;
}

void rfactor(RunState& st) {
    ensure_gcalc(st);
    st.gcalc.fill(0);
    const int groups = st.ggroups;
    // The members of all groups lie back to back from sec.g.start, so their count fixes the end of
    // the G span.
    const int gmembers = groups > 0 ? std::accumulate(&st.gdiff(1), &st.gdiff(1) + groups, 0) : 0;
    const RSums s = rsums(st.totalf() > 0 ? entries(st.refl, st.sec.f.start + 1, st.sec.f.end) : std::span<const reftyp>(),
                          st.totalprif() > 0 ? entries(st.refl, st.sec.prif.start, st.sec.prif.end) : std::span<const reftyp>(),
                          groups > 0 ? entries(st.refl, st.sec.g.start, st.sec.g.start + gmembers - 1) : std::span<const reftyp>(),
                          groups > 0 ? std::span<const int>(&st.gdiff(1), static_cast<std::size_t>(groups)) : std::span<const int>(),
                          groups > 0 ? &st.gcalc(1) : nullptr);
    rfactor_finish(st, s);
}

void rfactor_finish(RunState& st, const RSums& s) {
    // Everything is zeroed first, so a section without entries reports 0.
    st.r = st.rw = st.rf = st.rwf = st.rg = st.rwg = 0;
    st.sumfcal = st.sumgcal = st.sumfgcal = 0;
    st.sumdeltaf = st.sumdeltag = st.sumdeltafsq = st.sumdeltagsq = 0;
    st.fcon.fill(0);
    st.gcon.fill(0);
    st.pcon.fill(0);
    // The same count, totalfpg() - 1, divides all three moment arrays.
    const int moments = st.totalfpg() - 1;

    if (st.totalf() > 0) {
        st.sumfcal = s.sumfcal;
        st.sumdeltaf = s.sumdeltaf;
        st.sumdeltafsq = s.sumdeltafsq;
        st.fcon = s.fcon;
        normalise(st.fcon, moments);
        st.rf = ratio(st.sumdeltaf, st.sumfobs);
        st.rwf = std::sqrt(ratio(st.sumdeltafsq, st.sumfobssq));
    }
    if (st.totalprif() > 0) {
        st.pcon = s.pcon;
        normalise(st.pcon, moments);
    }
    if (st.ggroups > 0) {
        st.sumgcal = s.sumgcal;
        st.sumdeltag = s.sumdeltag;
        st.sumdeltagsq = s.sumdeltagsq;
        st.gcon = s.gcon;
        normalise(st.gcon, moments);
        // Here a tolerance, not an exact zero, decides when the ratio is reported as 0.
        st.rg = st.sumgobs > kZeroTol ? st.sumdeltag / st.sumgobs : 0.0;
        st.rwg = st.sumgobssq > kZeroTol ? std::sqrt(st.sumdeltagsq / st.sumgobssq) : 0.0;
    }

    st.sumfgcal = st.sumfcal + st.sumgcal;
    st.r = ratio(st.sumdeltaf + st.sumdeltag, st.sumfgobs);
    st.rw = std::sqrt(ratio(st.sumdeltafsq + st.sumdeltagsq, st.sumfgobssq));

    const int n = st.actcon;
    // Multiplying by moments undoes the common divisor, so the F and G sums are renormalised over
    // totalfg() - 1 alone. fpgcon adds the three arrays as they stand. An actcon outside 1..8
    // makes both 0.
    st.fgcon = ratio(static_cast<double>(moments) * (moment(st.fcon, n) + moment(st.gcon, n)),
                     static_cast<double>(st.totalfg() - 1));
    st.fpgcon = moment(st.fcon, n) + moment(st.pcon, n) + moment(st.gcon, n);
}

double entropy(const FArray<int>& rhotab, int norb, const double* au, const double* rau, bool two) {
    // A value that has run down to 0 (an exponential below the smallest
    // double) adds its limit 0, not 0 ln 0.
    auto term = [](double a, double r) { return a != 0 ? a * std::log(a / r) : 0.0; };
    double s = 0;
    // orb counts from 1 and au from 0, hence i = orb - 1. The second channel starts at norb, and
    // each value counts m times.
    for_each_orbit(rhotab, norb, [&](int orb, Orbit orbit) {
        const int m = orbit.m;
        const int i = orb - 1;
        s -= m * term(au[i], rau[i]);
        if (two) {
            const int k = i + norb;
            s -= m * term(au[k], rau[k]);
        }
    });
    return s;
}

void entropy(RunState& st) { st.s = entropy(st.rhotab, st.norb, st.au.data(), st.rau.data(), st.nchan == 2); }

}  // namespace quilmo
