// Reflections of a modulated crystal: equivalents under superspace
// operators merged with their phase shifts (the x4 translations included),
// the absences of the superspace group left out, the length of a satellite's
// scattering vector; and the points of the grid along x4.
#include <gtest/gtest.h>

#include <cmath>

#include "crystal/notation.h"
#include "import/grid.h"
#include "import/merge.h"
#include "import/operators.h"
#include "textio/stop.h"

namespace {

using quilmo::Operator;

// Pmmm(00g)s00 as a file lists it.
quilmo::Group group_of_words(const std::vector<const char*>& words) {
    std::vector<Operator> ops;
    for (const char* w : words) ops.push_back(*quilmo::parse_program_words(w, 4));
    return quilmo::group_from_list(ops, "test", 0);
}

const std::vector<const char*> kPmmmS00 = {"x1 x2 x3 x4",        "-x1 x2 x3 x4+1/2",  "x1 -x2 x3 x4",
                                           "x1 x2 -x3 -x4",      "-x1 -x2 x3 x4+1/2", "-x1 x2 -x3 -x4+1/2",
                                           "x1 -x2 -x3 -x4",     "-x1 -x2 -x3 -x4+1/2"};

TEST(SuperspaceMerge, EquivalentsUnderX4WordsAndAbsences) {
    const quilmo::Group g = group_of_words(kPmmmS00);
    const quilmo::ReciprocalSymmetry sym(g);
    const gemmi::UnitCell cell(4, 4.2, 6, 90, 90, 90);
    const std::vector<std::array<double, 3>> q = {{0, 0, 0.2917}};
    struct Obs {
        std::array<int, 4> h;
        double value, phase;
    };
    struct Case {
        std::vector<Obs> obs;
        std::array<int, 4> rep;  // the representative, when not absent
        double value, phase;     // merged
        int count;
        bool absent;
    } cases[] = {
        // F(hR) = F(h) exp(-2 pi i h.t): the mirror x1 -> -x1 carries the
        // internal shift 1/2, which turns the phase of a first-order
        // satellite by 180 degrees; the Friedel mate takes the opposite
        // phase.  Phases that ignored the shift would cancel.
        {{{{1, 0, 1, 1}, 10, 90}, {{-1, 0, 1, 1}, 12, -90}, {{1, 0, -1, -1}, 10, 90}, {{-1, 0, -1, -1}, 12, -90}},
         {1, 0, 1, 1}, 11, 90, 4, false},
        // Second order: the shift is a whole turn.
        {{{{2, 1, 0, -2}, 5, 0}, {{-2, 1, 0, -2}, 7, 0}, {{2, -1, 0, 2}, 5, 0}}, {2, 1, 0, 2}, 17.0 / 3, 0, 3, false},
        // (0 k l m) with m odd: the mirror keeps it and shifts it by half a turn.
        {{{{0, 1, 1, 1}, 0.2, 0}, {{0, -1, -1, -1}, 0.1, 0}}, {}, 0, 0, 2, true},
        {{{{0, 0, 2, -1}, 0.3, 0}}, {}, 0, 0, 1, true},
        // ... with m even, or a main reflection, it stays.
        {{{{0, 1, 1, 2}, 3, 0}, {{0, 1, -1, -2}, 3, 0}}, {0, 1, 1, 2}, 3, 0, 2, false},
        {{{{0, 1, 1, 0}, 4, 180}}, {0, 1, 1, 0}, 4, 180, 1, false},
    };
    for (const Case& c : cases) {
        quilmo::ReflectionSet data;
        data.phased = true;
        for (const Obs& o : c.obs) {
            quilmo::Observation x;
            x.h = {o.h[0], o.h[1], o.h[2]};
            x.m[0] = o.h[3];
            x.value = o.value;
            x.sigma = 1;
            x.phase = o.phase;
            data.obs.push_back(x);
        }
        const quilmo::MergeResult r = quilmo::merge(data, sym, cell, nullptr, q);
        const std::string what = std::to_string(c.obs[0].h[0]) + std::to_string(c.obs[0].h[1]) +
                                 std::to_string(c.obs[0].h[2]) + std::to_string(c.obs[0].h[3]);
        EXPECT_EQ(r.absences, c.absent ? 1 : 0) << what;
        if (c.absent) {
            EXPECT_TRUE(r.unique.empty()) << what;
            continue;
        }
        ASSERT_EQ(r.unique.size(), 1u) << what;
        const quilmo::MergedReflection& m = r.unique[0];
        EXPECT_EQ((std::array<int, 4>{m.h[0], m.h[1], m.h[2], m.m[0]}), c.rep) << what;
        EXPECT_NEAR(m.value, c.value, 1e-12) << what;
        EXPECT_NEAR(std::remainder(m.phase - c.phase, 360), 0, 1e-9) << what;
        EXPECT_EQ(m.count, c.count) << what;
        EXPECT_TRUE(m.centric) << what;
        // The scattering vector of h + m q.
        const double lq = m.h[2] + 0.2917 * m.m[0];
        EXPECT_NEAR(m.stol2, (m.h[0] * m.h[0] / 16.0 + m.h[1] * m.h[1] / (4.2 * 4.2) + lq * lq / 36) / 4, 1e-12) << what;
    }
}

TEST(SuperspaceGrid, PointsAlongX4FromTheSatelliteOrderAndTheInternalTranslations) {
    struct Case {
        int order, divisor, points;
    } cases[] = {{2, 2, 8}, {1, 1, 4}, {0, 1, 4}, {2, 3, 9}, {3, 2, 12}, {2, 5, 10}, {4, 7, 21}, {3, 8, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(quilmo::internal_points(c.order, c.divisor), c.points) << c.order << " " << c.divisor;
    // Four points an order up to the largest grid; a higher order ends the
    // import rather than a count that overflows.
    EXPECT_EQ(quilmo::internal_points(1024, 1), 4096);
    for (int order : {1025, 99999999, 999999999}) EXPECT_THROW(quilmo::internal_points(order, 2), quilmo::RunStop) << order;
    // The divisor along x4 is that of the operators' internal translations.
    EXPECT_EQ(quilmo::grid_rule(group_of_words(kPmmmS00)).internal[0], 2);
    EXPECT_EQ(quilmo::grid_rule(group_of_words({"x1 x2 x3 x4", "-x2 x1-x2 x3 x4+1/3", "-x1+x2 -x1 x3 x4+2/3"})).internal[0], 3);
    EXPECT_EQ(quilmo::grid_rule(group_of_words({"x1 x2 x3 x4", "-x1 -x2 x3 x4"})).internal[0], 1);
}

}  // namespace
