// The small judgements of charge flipping: R-history statistics, the
// continuation test, the threshold judgement, the relative threshold, the
// weak-reflection thresholds, the generator and the amplitude reset.
#include "chargeflip/flipping.h"
#include "chargeflip/restarts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "chargeflip/cf_state.h"
#include "support/e2e.h"
#include "textio/lengths.h"
#include "textio/stop.h"

using namespace quilmo;

namespace {

TEST(FlipStatistics, MaximumNeverBelowZeroMinimumNeverAboveOne) {
    const double v[3] = {-2, -1, -3};
    EXPECT_EQ(mx(v, 3), 0.0);
    EXPECT_EQ(mn(v, 3), -3.0);
    const double w[3] = {2, 1.5, 3};
    EXPECT_EQ(mx(w, 3), 3.0);
    EXPECT_EQ(mn(w, 3), 1.0);
    EXPECT_DOUBLE_EQ(ave(w, 3), 6.5 / 3);
}

FlipHistory ring(double value, double rfinit) {
    FlipHistory h{};
    for (double& r : h.rfcont) r = value;
    h.rfinit = rfinit;
    return h;
}

TEST(FlipContinues, TableOfEndings) {
    FlipHistory settled = ring(0.20, 0.5);  // mean below 0.55·rfinit, no spread
    FlipHistory high = ring(0.40, 0.5);     // mean above 0.55·rfinit
    FlipHistory spread = ring(0.20, 0.5);
    spread.rfcont[4] = 0.21;  // spread 0.01 > 0.007
    FlipHistory fresh{};      // the ring's start value 0 in unwritten slots
    fresh.rfcont[1] = fresh.rfcont[2] = fresh.rfcont[3] = fresh.rfcont[4] = 0.3;
    fresh.rfinit = 0.3;
    struct Case {
        const char* what;
        const FlipHistory& h;
        int cyc, limit;
        double rf, maxr;
        bool goes_on;
    } cases[] = {
        {"settled history ends", settled, 20, 100, 0.2, -100, false},
        {"before cycle 4 no test", settled, 3, 100, 0.2, -100, true},
        {"high mean goes on", high, 20, 100, 0.4, -100, true},
        {"spread goes on", spread, 20, 100, 0.2, -100, true},
        {"cycle limit ends", high, 100, 100, 0.4, -100, false},
        {"R at the limit ends", high, 2, 100, 0.05, 5.0, false},
        {"R above the limit goes on", high, 2, 100, 0.051, 5.0, true},
        {"undefined R ends", high, 2, 100, std::nan(""), -100, false},
        {"unwritten zero slots count", fresh, 4, 100, 0.3, -100, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flipcontinues(c.h, c.cyc, c.limit, c.rf, c.maxr), c.goes_on) << c.what;
}

// R histories of one attempt: a start that falls onto a plateau, the
// plateau's scatter, a drop that is still under way, and a drop that has
// settled.
TEST(AttemptHistory, DropsAndSettlesOnlyBelowItsPlateau) {
    struct Case {
        const char* what;
        std::vector<double> r;
        bool dropped, converged;
    };
    auto history = [](std::initializer_list<std::pair<int, std::function<double(int)>>> parts) {
        std::vector<double> r;
        for (const auto& [n, f] : parts)
            for (int i = 0; i < n; ++i) r.push_back(f(i));
        return r;
    };
    auto plateau = [](int i) { return 0.45 + 0.004 * ((i * 7) % 5 - 2); };  // +-0.008
    const Case cases[] = {
        {"start falling onto the plateau", history({{10, [](int i) { return 0.57 - 0.012 * i; }}, {40, plateau}}),
         false, false},
        {"plateau only", history({{200, plateau}}), false, false},
        {"drop under way", history({{60, plateau}, {25, [](int i) { return 0.45 - 0.004 * i; }}}), true, false},
        {"drop settled", history({{60, plateau}, {10, [](int i) { return 0.45 - 0.01 * i; }}, {22,
                                                                                                 [](int i) { return 0.36 + 0.002 * (i % 2); }}}),
         true, true},
        {"a drop of less than a tenth", history({{60, plateau}, {40, [](int) { return 0.415; }}}), false, false},
    };
    for (const Case& c : cases) {
        AttemptHistory h;
        for (double r : c.r) h.add(r);
        EXPECT_EQ(h.dropped(), c.dropped) << c.what;
        EXPECT_EQ(h.converged(), c.converged) << c.what;
    }
}

// The atoms by the composition, the electrons or the reflections; the
// cycles per atom with their floor; the attempts that fit, within bounds,
// or as given.
TEST(RestartRule, CyclesAndAttemptsFollowTheAtomsOfTheCell) {
    struct Case {
        const char* composition;
        double electrons;
        int reflections, attempts_given;
        double atoms;
        int cycles, attempts;
    } cases[] = {
        {"C12 H22 O11", 364, 4400, 0, 46, 368, 16},     // sucrose, Z = 2 from the electrons
        {"C12 H22 O11 Z 8", 0, 4400, 0, 184, 1472, 8},  // four times as many
        {"Na Cl", 112, 111, 0, 8, 200, 20},             // the floor
        {"", 700, 4400, 0, 100, 800, 8},                // electrons only
        {"", 0, 4500, 5, 100, 800, 5},                  // reflections only, attempts given
    };
    for (const Case& c : cases) {
        RunState st;
        st.composition = quilmo::fixed(c.composition, quilmo::kLineLen);
        st.charge = c.electrons;
        st.nsym = 2;
        st.msec.f = {1, c.reflections};
        st.cfattempts = c.attempts_given;
        const quilmo::RestartRule r = quilmo::restartrule(st);
        EXPECT_NEAR(r.atoms, c.atoms, 1e-9) << c.composition << c.electrons;
        EXPECT_EQ(r.cycles, c.cycles) << c.composition << c.electrons;
        EXPECT_EQ(r.attempts, c.attempts) << c.composition << c.electrons;
        EXPECT_EQ(r.reflections, c.reflections);
    }
}

TEST(DeltaJudgement, RaiseHalveOrKeep) {
    EXPECT_EQ(deltajudgement(101, 100), +1);  // more charge than was flipped: raise δ
    EXPECT_EQ(deltajudgement(59, 100), -1);   // less than 0.6 of it: halve δ
    EXPECT_EQ(deltajudgement(100, 100), 0);
    EXPECT_EQ(deltajudgement(60.000003, 100), 0);
    EXPECT_EQ(deltajudgement(60, 100), -1);  // 0.6 in single precision is a little above 0.6
}

TEST(RelativeDelta, TheFractionOfValuesLiesBelow) {
    std::vector<double> v(2000);
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = std::sin(0.37 * k) * 10.0 + 0.001 * k;
    for (double fraction : {0.1, 0.5, 0.73}) {
        const double d = relativedelta(v.data(), 1000, 2, fraction);  // every second value
        long below = 0;
        for (long k = 0; k < 1000; ++k) below += v[2 * k] < d ? 1 : 0;
        EXPECT_NEAR(below, 1000 * fraction, 11) << fraction;
    }
}

TEST(RelativeDelta, TheLargestValueLandsInTheTopBin) {
    // Ten values; the largest belongs above the ten bins, so a target of all
    // ten voxels picks bin 11, not bin 10.
    const double v[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_NEAR(relativedelta(v, 10, 1, 1.0), 9 + 0.45, 1e-6);
    // With 0 .. 8 in bins 1 .. 9 a target of nine stops in bin 9: 7.2 .. 8.1.
    EXPECT_NEAR(relativedelta(v, 10, 1, 0.9), 7.65, 1e-6);
}

TEST(RelativeDelta, EqualValuesAndTinyTargetsEnd) {
    std::vector<double> same(500, 2.5);
    EXPECT_EQ(relativedelta(same.data(), 500, 1, 0.3), 2.5);
    std::vector<double> v(500);
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = k % 7 == 0 ? 1.0 : 0.25 * k;
    const double d = relativedelta(v.data(), 500, 1, 0.0);  // a target of 0 counts as 1
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_LE(d, 1.0);
}

RunState with_amplitudes(const std::vector<std::pair<int, double>>& order_and_f, int sdim) {
    RunState st;
    st.sdim = sdim;
    st.rdim = 3;
    const int n = static_cast<int>(order_and_f.size());
    st.memrefl.allocate(1, n);
    for (int i = 1; i <= n; ++i) {
        st.memrefl(i).hklfg[3] = order_and_f[i - 1].first;
        st.memrefl(i).f = order_and_f[i - 1].second;
    }
    st.msec.f.start = 1;
    st.msec.f.end = n;
    return st;
}

TEST(GetWeakRefl, WeakratioZeroMakesEveryPositiveAmplitudeStrong) {
    RunState st = with_amplitudes({{0, 3}, {1, 1}, {-1, 2}, {0, 5}}, 4);
    st.weakratio = 0;
    getweakrefl(st);
    ASSERT_EQ(st.weakrefl.ubound(), 1);
    EXPECT_EQ(st.weakrefl(0), 0.0);
    EXPECT_EQ(st.weakrefl(1), 0.0);
}

TEST(GetWeakRefl, OnlyThePositiveIndexCountsForItsOrder) {
    // Order 1 holds the +1 entries 4, 8, 6 only; -1 entries (1, 2) are left
    // out although they are later judged by this threshold.
    RunState st = with_amplitudes({{0, 10}, {1, 4}, {-1, 1}, {1, 8}, {-1, 2}, {1, 6}, {0, 20}, {0, 30}}, 4);
    st.weakratio = 0.5;
    getweakrefl(st);
    EXPECT_EQ(st.weakrefl(1), 6.0);   // nint(3·0.5) = 2: the second of 4, 6, 8
    EXPECT_EQ(st.weakrefl(0), 20.0);  // nint(3·0.5) = 2: the second of 10, 20, 30
}

TEST(GetWeakRefl, SixteenSatelliteOrdersStop) {
    RunState st = with_amplitudes({{0, 1}, {-16, 1}}, 4);
    EXPECT_THROW(getweakrefl(st), RunStop);
    RunState plain = with_amplitudes({{0, 1}, {0, 2}}, 3);  // no satellites: one order
    plain.memrefl(2).hklfg[3] = 0;
    getweakrefl(plain);
    EXPECT_EQ(plain.weakrefl.ubound(), 0);
}

TEST(FlipRandom, SameSeedSameSequenceInTheUnitInterval) {
    FlipRandom a(4711), b(4711), c(4712);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const double x = a.next();
        EXPECT_EQ(x, b.next());
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
        differs = differs || x != c.next();
    }
    EXPECT_TRUE(differs);
    // Pinned: the sequence is part of what makes a run reproducible.
    FlipRandom z(1);
    EXPECT_NEAR(z.next(), 0.417022004702574, 1e-15);
}

TEST(ResetAmplitudes, StrongWeakAndVanishedCalculatedAmplitude) {
    RunState st = with_amplitudes({{0, 50}, {0, 4}, {0, 1}, {0, 3}}, 3);
    st.weakrefl.allocate(0, 0);
    st.weakrefl(0) = 2;
    auto set = [&](int i, double a, double b) {
        st.memrefl(i).amem = a;
        st.memrefl(i).bmem = b;
        st.memrefl(i).fmem = std::hypot(a, b);
    };
    set(1, 40, 0);
    set(2, 0, 2);  // strong: observed amplitude, calculated phase
    set(3, 1, 2);  // weak: phase turned by -90 degrees
    set(4, 0, 0);  // strong with nothing calculated: phase 0, no NaN
    resetamplitudes(st);
    EXPECT_EQ(st.memrefl(1).amem, 40.0);  // F(000) untouched
    EXPECT_EQ(st.memrefl(2).amem, 0.0);
    EXPECT_EQ(st.memrefl(2).bmem, 4.0);
    EXPECT_EQ(st.memrefl(3).amem, 2.0);
    EXPECT_EQ(st.memrefl(3).bmem, -1.0);
    EXPECT_EQ(st.memrefl(4).amem, 3.0);
    EXPECT_EQ(st.memrefl(4).bmem, 0.0);
}

}  // namespace

namespace {

// The observed amplitudes go over with the phases of the final density;
// each orbit's sigma takes the mean spread of its phases, and F(000) is the
// flipped one times 0.8 or the electrons.
TEST(Handover, ObservedAmplitudesFinalPhasesAndSigmasWidenedByThePhaseSpread) {
    quilmo_test::TempDir dir;
    RunState st;
    st.logfile = fixed((dir / "h.QLlog").string(), kNameLen);
    dir.write("h.QLlog", "");
    const double zero[3] = {0, 0, 0};
    cftest::grid(st, 4, 4, 4);
    cftest::operators(st, cftest::p21());
    cftest::structure(st, {{0.1, 0.2, 0.3, 6}}, cftest::p21(), 1, zero);
    st.nvoxtot = 1000;
    st.norb = 3;
    st.au.allocate(1, 3);
    st.rau.allocate(1, 3);
    st.charge = 364;
    std::vector<double> observed;
    for (int i = 1; i <= st.msec.f.end; ++i) {
        observed.push_back(st.memrefl(i).f);
        st.memrefl(i).f *= 2;  // sharpened for the flipping
        st.memrefl(i).sigma = st.refl(i).sigma = 0.5;
    }
    auto at = [&](int h, int k, int l) {
        for (int i = 2; i <= st.msec.f.end; ++i)
            if (st.memrefl(i).hklfg[0] == h && st.memrefl(i).hklfg[1] == k && st.memrefl(i).hklfg[2] == l) return i;
        return 0;
    };
    const int h100 = at(1, 0, 0), m100 = at(-1, 0, 0), h011 = at(0, 1, 1);
    // Two cycles; the second turns the phase of (1 0 0) alone by 90 degrees:
    // m = 0.7071 there, 1 at its mate, 0.8536 for the orbit.
    PhaseSpread spread;
    spread.clear(st);
    spread.add(st);
    reftyp& e = st.memrefl(h100);
    std::swap(e.amem, e.bmem);
    e.amem = -e.amem;
    spread.add(st);
    std::swap(e.amem, e.bmem);
    e.bmem = -e.bmem;
    const cplx f100(st.refl(h100).amem, st.refl(h100).bmem);
    st.memrefl(1).amem = 250;  // F(000) of the final density
    st.refl(h011).amem *= 3;   // phases count, amplitudes do not

    handover(st, observed, spread);
    EXPECT_DOUBLE_EQ(st.charge, static_cast<double>(0.8f) * 250);
    EXPECT_EQ(st.refl(1).a, st.charge);
    EXPECT_EQ(st.memrefl(1).f, st.charge);
    EXPECT_EQ(st.memrefl(1).a, st.charge);
    const double f = std::abs(f100);
    EXPECT_NEAR(st.refl(h100).a, f100.real(), 1e-12);
    EXPECT_NEAR(st.refl(h100).b, f100.imag(), 1e-12);
    EXPECT_EQ(st.refl(h100).amem, 0.0);
    const double widened = std::sqrt(0.25 + 2 * f * f * (1 - (1 + std::sqrt(0.5)) / 2));
    for (int i : {h100, m100}) {
        EXPECT_NEAR(st.memrefl(i).sigma, widened, 1e-12) << i;
        EXPECT_NEAR(st.memrefl(i).weight, 1 / (widened * widened), 1e-9) << i;
        EXPECT_EQ(st.memrefl(i).f, observed[static_cast<std::size_t>(i - 1)]) << i;
    }
    EXPECT_NEAR(st.refl(h100).sigma, widened, 1e-12);
    EXPECT_EQ(st.refl(h011).sigma, 0.5);  // a phase that never moved
    EXPECT_NEAR(std::hypot(st.refl(h011).a, st.refl(h011).b), st.refl(h011).f, 1e-12);
    EXPECT_DOUBLE_EQ(st.epv, st.charge / 1000);
    EXPECT_EQ(st.au(3), st.epv);
    EXPECT_EQ(st.rau(1), st.epv);
    const std::string log = dir.read("h.QLlog");
    EXPECT_NE(log.find(" Charge: 200.0000029802322"), std::string::npos) << log;
    EXPECT_NE(log.find(" Phase spread over the last     2 cycles, mean resultant "), std::string::npos) << log;

    st.cff000electrons = true;
    st.charge = 364;
    handover(st, observed, spread);  // the electrons of the input instead
    EXPECT_EQ(st.refl(1).f, 364.0);
    EXPECT_DOUBLE_EQ(st.au(2), 0.364);
}

TEST(PhaseSpread, ResultantOfStillTurningAndUnseenPhases) {
    RunState st = with_amplitudes({{0, 50}, {0, 4}, {0, 1}, {0, 3}}, 3);
    PhaseSpread spread;
    spread.clear(st);
    EXPECT_EQ(spread.resultant(), std::vector<double>(4, 1.0));  // no cycle: all trusted
    const double turns[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& t : turns) {
        st.memrefl(2).amem = 3;  // still
        st.memrefl(2).bmem = 4;
        st.memrefl(3).amem = 2 * t[0];  // once round
        st.memrefl(3).bmem = 2 * t[1];
        st.memrefl(4).amem = t[0] + t[1] >= 0 ? 1 : -1;  // half the cycles the opposite phase
        st.memrefl(4).bmem = 0;
        spread.add(st);
    }
    const std::vector<double> m = spread.resultant();
    EXPECT_EQ(spread.cycles(), 4);
    EXPECT_NEAR(m[1], 1.0, 1e-15);
    EXPECT_NEAR(m[2], 0.0, 1e-15);
    EXPECT_NEAR(m[3], 0.0, 1e-15);
}

}  // namespace
