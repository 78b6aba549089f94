// The bonds of the element table: the kind, covalent radius, shortened bonds
// and most bonds of elements from each part of the table, its ends included.
#include <gtest/gtest.h>

#include "crystal/elements.h"

using namespace quilmo;

namespace {

TEST(Elements, BondsOfCovalentElementsMetalsIonsAndTheRest) {
    const struct Case {
        const char* symbol;
        Bonding kind;
        double radius;
        bool shortened;
        int most;
    } cases[] = {
        {"C", Bonding::covalent, 0.76, true, 4},   {"O", Bonding::covalent, 0.66, true, 2},
        {"F", Bonding::covalent, 0.57, false, 1},  {"Si", Bonding::covalent, 1.11, true, 4},
        {"Ge", Bonding::covalent, 1.20, true, 4},  {"I", Bonding::covalent, 1.39, false, 1},
        {"Na", Bonding::ionic, 1.66, false, 0},    {"Ba", Bonding::ionic, 2.15, false, 0},
        {"Fe", Bonding::metal, 1.42, false, 0},    {"Al", Bonding::metal, 1.21, false, 0},
        {"Cm", Bonding::metal, 1.69, false, 0},    {"Bk", Bonding::none, 0, false, 0},
        {"H", Bonding::none, 0, false, 0},         {"D", Bonding::none, 0, false, 0},
        {"Ar", Bonding::none, 0, false, 0},
    };
    for (const Case& c : cases) {
        const Bonds& b = element_by_symbol(c.symbol)->bonds;
        EXPECT_EQ(b.kind, c.kind) << c.symbol;
        EXPECT_DOUBLE_EQ(b.radius, c.radius) << c.symbol;
        EXPECT_EQ(b.shortened, c.shortened) << c.symbol;
        EXPECT_EQ(b.most, c.most) << c.symbol;
    }
}

}  // namespace
