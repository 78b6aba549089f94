// The algorithm settings and the other checks after pass 1.
#include <gtest/gtest.h>

#include "input/input_run.h"

using namespace quilmo;
using quilmo_test::base_input;
using quilmo_test::InputRun;
using quilmo_test::replaced;

namespace {

// replaced swaps "algorithm S-S" in base_input for the settings, and more is appended after the
// whole input.
InputRun with_algorithm(const std::string& settings, const std::string& more = "") {
    return InputRun(replaced(base_input(), "algorithm S-S", "algorithm " + settings) + more);
}

// Log lines end in \r\n and out() lines in \n; this line closes the log whenever the algorithm
// settings fail.
const char* kLogError = "Error reading algorithmic settings!\r\n";

TEST(CheckAlg, SakataSatoDefaultsAndValues) {
    InputRun plain = with_algorithm("S-S");
    ASSERT_FALSE(plain.stopped);
    EXPECT_EQ(plain.st.algorithm, quilmo::Algorithm::sakata_sato);
    // With no values lambda is left at 0 and aim at 1.0, even though a typed 0 is refused below.
    EXPECT_DOUBLE_EQ(plain.st.lambda, 0);
    EXPECT_DOUBLE_EQ(plain.st.aim, 1.0);
    InputRun automatic = with_algorithm("S-S AUTO 1.5");
    ASSERT_FALSE(automatic.stopped);
    EXPECT_DOUBLE_EQ(automatic.st.aim, 1.5);
    // A number in place of AUTO sets lambda; the next value is aim.
    InputRun fixed_lambda = with_algorithm("S-S -0.02 0.8");
    ASSERT_FALSE(fixed_lambda.stopped);
    EXPECT_DOUBLE_EQ(fixed_lambda.st.lambda, -0.02);
}

TEST(CheckAlg, SakataSatoErrors) {
    InputRun zero = with_algorithm("S-S 0 1.0");
    EXPECT_TRUE(zero.stopped);
    EXPECT_EQ(zero.out(), "Error! Lambda must not be equal to zero or must be AUTO!\n");
    EXPECT_EQ(zero.log(), kLogError);
    InputRun aim = with_algorithm("S-S AUTO -1");
    EXPECT_EQ(aim.out(), "Error! The aim value must be positive!\n");
    // AUTO without an aim stops with nothing on out(); only the log reports it.
    InputRun missing = with_algorithm("S-S AUTO");
    EXPECT_TRUE(missing.stopped);
    EXPECT_EQ(missing.out(), "");
    EXPECT_EQ(missing.log(), kLogError);
}

TEST(CheckAlg, MemSysValues) {
    InputRun ok = with_algorithm("MEMSys 4 1 1.0 1.0 1.0");
    ASSERT_FALSE(ok.stopped) << ok.out();
    EXPECT_EQ(ok.st.algorithm, quilmo::Algorithm::memsys);
    EXPECT_DOUBLE_EQ(ok.st.utol, 1.0);
    InputRun defaults = with_algorithm("MEMSys");
    ASSERT_FALSE(defaults.stopped);
    EXPECT_EQ(defaults.st.method[0], 4);
    EXPECT_EQ(defaults.st.nrand, 1);
    // The default utol equals 0.05 only as a float widened to double, so the exact compare needs
    // the cast.
    EXPECT_EQ(defaults.st.utol, static_cast<double>(0.05f));
}

TEST(CheckAlg, MemSysChecksGoOnAfterAFailure) {
    InputRun method = with_algorithm("MEMSys 2 1 1.0 1.0 0.5");
    EXPECT_TRUE(method.stopped);
    EXPECT_EQ(method.out(), "Error! The value of METHOD(0) must be either 1 or 4!\n");
    EXPECT_EQ(method.log(), kLogError);
    // The values run METHOD NRAND RATE AIM UTOL; NRAND 0, RATE -1, AIM 0 and UTOL 2 each fail,
    // NRAND and AIM on out(), RATE and UTOL in the log, and checking goes on past each failure.
    InputRun several = with_algorithm("MEMSys 1 0 -1 0 2");
    EXPECT_EQ(several.out(),
              "Error! The value of NRAND must be (small) positive integer!\n"
              "Error! The AIM value must be positive!\n");
    EXPECT_EQ(several.log(),
              "Error! The RATE value must be positive!\r\n"
              "Error! The UTOL value must be positive and lower than 1!\r\n" +
                  std::string(kLogError));
    // A word for NRAND stops the run without any out() message.
    InputRun word = with_algorithm("MEMSys 4 x 1.0 1.0 1.0");
    EXPECT_TRUE(word.stopped);
    EXPECT_EQ(word.out(), "");
}

TEST(CheckAlg, NameMustStandFirst) {
    // The name is case-sensitive and must be the first word.
    for (const char* s : {"SS", "memsys", "AUTO S-S"}) {
        InputRun r = with_algorithm(s);
        EXPECT_TRUE(r.stopped) << s;
        EXPECT_EQ(r.out(), "Error! The string specifying the algorithm must be either S-S or MEMSys!\n");
    }
}

TEST(CheckAlg, DualTakesAnOptionalAim) {
    InputRun plain = with_algorithm("DUAL");
    ASSERT_FALSE(plain.stopped) << plain.out();
    EXPECT_EQ(plain.st.algorithm, quilmo::Algorithm::dual);
    EXPECT_DOUBLE_EQ(plain.st.aim, 1.0);
    InputRun aim = with_algorithm("DUAL 0.8");
    ASSERT_FALSE(aim.stopped) << aim.out();
    EXPECT_DOUBLE_EQ(aim.st.aim, 0.8);
    // 0, a negative number and a word each fail as the aim and show only in the log.
    for (const char* bad : {"DUAL 0", "DUAL -1", "DUAL x"}) {
        InputRun r = with_algorithm(bad);
        EXPECT_TRUE(r.stopped) << bad;
        EXPECT_EQ(r.log(), kLogError) << bad;
    }
}

// DUAL takes every input the Sakata-Sato iteration takes.
TEST(CheckAlg, DualTakesEveryKindOfConstraint) {
    for (const char* more : {"gbegin\nggroup 5 1\n1 1 1\nendg\n", "priorsf 0.1 0.5\n", "2channel yes\n",
                             "conorder 4\n", "conweight F2\n"}) {
        InputRun r = with_algorithm("DUAL", more);
        EXPECT_FALSE(r.stopped) << more << r.out();
        // None of these inputs brings a "Use S-S" line to the log.
        EXPECT_EQ(r.log().find("Use S-S"), std::string::npos) << more;
    }
}

TEST(CheckAlg, OnlyForMaximumEntropyRuns) {
    std::string in = replaced(base_input(), "algorithm S-S", "algorithm nonsense");
    // With perform CF even a nonsense name passes, and the algorithm stays none.
    InputRun cf(in + "perform CF\ndelta AUTO\n");
    EXPECT_FALSE(cf.stopped) << cf.out();
    EXPECT_EQ(cf.st.algorithm, quilmo::Algorithm::none);
}

TEST(AfterPass1, DimensionsAndConstraintOrder) {
    InputRun dims(base_input() + "realdimension 4\n");
    EXPECT_TRUE(dims.stopped);
    EXPECT_EQ(dims.out(), "Realdimension is greater than superdimension!!! Stopping...\n");
    // A constraint order with MEMSys stops the run.
    InputRun order = with_algorithm("MEMSys", "conorder 4\n");
    EXPECT_EQ(order.out(),
              "Error, various constraint orders work with Sakata-Sato algoritm only! Stopping.\n");
}

TEST(AfterPass1, ArraysHaveTheirRanges) {
    InputRun r(base_input() + "gbegin\nggroup 5 1\n1 1 1\nendg\n");
    ASSERT_FALSE(r.stopped) << r.out();
    const auto& s = r.st;
    EXPECT_EQ(s.refl.lbound(), 1);
    // refl runs from index 1 to totalfge() + 1.
    EXPECT_EQ(s.refl.ubound(), s.totalfge() + 1);
    // The single ggroup gives gdiff, gcalc and sumgm one entry each.
    EXPECT_EQ(s.gdiff.ubound(), 1);
    EXPECT_EQ(s.gcalc.size(), 1);
    EXPECT_EQ(s.sumgm.size(), 1);
    EXPECT_EQ(s.nvox.size(), 3);
    EXPECT_EQ(s.wrf.size(), 3);
    EXPECT_EQ(s.qvec.size(), 0);
    EXPECT_EQ(s.ncellpar, 6);
    EXPECT_EQ(s.cellcon, 7);
    EXPECT_EQ(s.cell.ubound(), 7);
    EXPECT_EQ(s.ddim, 0);
}

}  // namespace
