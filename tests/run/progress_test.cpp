#include "run/progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A step says nothing while it is short; past its quiet time it says how
// far it is, and that it is done.
TEST(Progress, LongStepsSayHowFarTheyAreAndShortOnesNothing) {
    std::ostringstream quiet, told;
    {
        quilmo::Progress p(&quiet, "Short", 1000);
        for (std::size_t k = 0; k < 1000; ++k) p.at(k);
    }
    {
        quilmo::Progress p(&told, "Long", 1000, "", std::chrono::milliseconds(0), std::chrono::hours(1));
        for (std::size_t k = 0; k < 1000; ++k) p.at(k);
    }
    EXPECT_EQ(quiet.str(), "");
    EXPECT_EQ(told.str(), "Long: 6 % of 1000 (0 s)\nLong: done\n");
}

}  // namespace
