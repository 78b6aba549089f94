// Resolution-shell statistics: epsilon factors, the two ways of cutting
// points into shells of equal count, and the Wilson line.
#include <gtest/gtest.h>

#include <cmath>

#include "crystal/group.h"
#include "crystal/shells.h"
#include "support/op.h"

using namespace quilmo;
using quilmo_test::op;
using quilmo_test::shift_op;

namespace {

TEST(Epsilon, OperatorsThatLeaveTheIndicesAloneCenteringIncluded) {
    const Group p21{{Operator::identity(3), op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5, 0})}, {Operator::identity(3)}};
    // C2 (unique axis b): its centering (1/2, 1/2, 0) doubles every factor.
    const Group c2{{Operator::identity(3), op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0})},
                   {Operator::identity(3), shift_op({0.5, 0.5, 0})}};
    struct Case {
        std::array<int, 3> h;
        int p21, c2;
    } cases[] = {
        {{0, 3, 0}, 2, 4},  // on the twofold axis
        {{2, 0, 1}, 1, 2},  // h0l: mapped onto -h, which is another reflection
        {{1, 2, 3}, 1, 2},
        {{0, 0, 0}, 2, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(epsilon(c.h, p21.all()), c.p21) << c.h[0] << c.h[1] << c.h[2];
        EXPECT_EQ(epsilon(c.h, c2.all()), c.c2) << c.h[0] << c.h[1] << c.h[2];
    }
    EXPECT_EQ(epsilon(std::array<int, 3>{1, 2, 3}, {}), 1);
}

TEST(Shells, EqualCountsWithTheRemainderLateOrEarlyAndTiesAsTheRuleSays) {
    // Ten points; x has ties across the first boundary.
    const std::vector<double> x = {0.9, 0.1, 0.2, 0.3, 0.3, 0.3, 0.5, 0.6, 0.7, 0.8};
    const std::vector<double> y = {10, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Shells late = shells(x, y, {3, 50, true, true});
    const Shells early = shells(x, y, {3, 50, true, false});
    auto counts = [](const Shells& s) {
        std::vector<int> c;
        for (const Shell& sh : s.shells) c.push_back(sh.count);
        return c;
    };
    EXPECT_EQ(counts(late), (std::vector<int>{3, 3, 4}));
    EXPECT_EQ(counts(early), (std::vector<int>{4, 3, 3}));
    // Stable: the tied points at 0.3 stay in the order given (3, 4, 5).
    EXPECT_EQ(late.of, (std::vector<int>{2, 0, 0, 0, 1, 1, 1, 2, 2, 2}));
    EXPECT_DOUBLE_EQ(late.shells[0].x, 0.2);
    EXPECT_DOUBLE_EQ(late.shells[0].mean, 2);
    EXPECT_DOUBLE_EQ(late.shells[2].mean, 8.5);
    // At most max_shells, at least one.
    EXPECT_EQ(shells(x, y, {1, 4, false, true}).shells.size(), 4u);
    EXPECT_EQ(shells(x, y, {100, 50, false, true}).shells.size(), 1u);
    EXPECT_TRUE(shells({}, {}, {3, 50, true, true}).shells.empty());
}

TEST(FitLine, WilsonLineAndTheCasesWithoutASlope) {
    std::vector<double> x, y;
    for (int k = 0; k < 20; ++k) {
        x.push_back(0.01 * k);
        y.push_back(std::log(100.0) - 3.0 * 0.01 * k);
    }
    const Line l = fit_line(x, y);
    EXPECT_TRUE(l.fitted);
    EXPECT_NEAR(l.slope, -3.0, 1e-12);
    EXPECT_NEAR(std::exp(l.intercept), 100.0, 1e-9);
    const Line one = fit_line(std::vector<double>{0.2}, std::vector<double>{5});
    EXPECT_FALSE(one.fitted);
    EXPECT_EQ(one.intercept, 5);
    const Line flat = fit_line(std::vector<double>{0.2, 0.2, 0.2}, std::vector<double>{1, 2, 3});
    EXPECT_FALSE(flat.fitted);
    EXPECT_DOUBLE_EQ(flat.intercept, 2);
    EXPECT_FALSE(fit_line({}, {}).fitted);
}

}  // namespace
