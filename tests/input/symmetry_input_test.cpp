// Symmetry operators, centering vectors and q-vectors.
#include <gtest/gtest.h>

#include <vector>

#include "crystal/operator.h"
#include "input/input_run.h"
#include "input/reader.h"

using namespace quilmo;
using quilmo_test::base_input;
using quilmo_test::InputRun;
using quilmo_test::replaced;

namespace {

// The reader's arrays (column-major rotation, translation) as an exact
// operator; the test fails where they hold none.
Operator parse(int n, const std::string& text) {
    // The rotation needs n * n entries and the translation n; the reader stores entry (i, j) at i
    // + n * j, so the lambdas read it back column-major.
    std::vector<double> m(static_cast<std::size_t>(n * n)), t(static_cast<std::size_t>(n));
    symmetry(n, fixed(text, kLineLen), m.data(), t.data());
    const auto op = operator_of(
        n, [&](int i, int j) { return m[static_cast<std::size_t>(i + n * j)]; },
        [&](int i) { return t[static_cast<std::size_t>(i)]; });
    // On failure the test is marked and the identity returned, so the caller's checks still run.
    EXPECT_TRUE(op) << text;
    return op ? *op : Operator::identity(n);
}

// Returns the message of the RunStop that parse raised, or "no stop" when the line was accepted.
std::string stop_of(int n, const std::string& text) {
    try {
        parse(n, text);
    } catch (const RunStop& s) {
        return s.message();
    }
    return "no stop";
}

TEST(Operator, RowsColumnsAndTranslations) {
    // Word k gives row k - 1: each xj sets column j - 1, and the fraction sets that row's
    // translation.
    const Operator op = parse(3, "-x1 -x2 x3+1/2");
    EXPECT_EQ(op.r(0, 0), -1);
    EXPECT_EQ(op.r(1, 1), -1);
    EXPECT_EQ(op.r(2, 2), 1);
    EXPECT_EQ(op.r(0, 1), 0);
    EXPECT_DOUBLE_EQ(op.t(2), 0.5);
    EXPECT_DOUBLE_EQ(op.t(0), 0.0);

    // Word 1 gives r(0,0) = 1, r(0,3) = -1 and t(0) = 1/3; "2x2" gives an integer coefficient 2;
    // "x2-3x1" lists its columns out of order; "-x4-1/4" gives t(3) = -0.25. The tab separates
    // words, and the fifth word beyond n = 4 is not read.
    const Operator s4 = parse(4, "x1-x4+1/3\t2x2  x2-3x1 -x4-1/4 ignored");
    EXPECT_EQ(s4.r(0, 0), 1);
    EXPECT_EQ(s4.r(0, 3), -1);
    EXPECT_DOUBLE_EQ(s4.t(0), 1.0 / 3.0);
    EXPECT_EQ(s4.r(1, 1), 2);
    EXPECT_EQ(s4.r(2, 0), -3);
    EXPECT_EQ(s4.r(2, 1), 1);
    EXPECT_DOUBLE_EQ(s4.t(3), -0.25);
}

TEST(Operator, FractionAtTheEndOfTheLine) {
    // The line ends right after the denominator: the padding delimits it.
    EXPECT_DOUBLE_EQ(parse(3, "x1 x2 x3+1/2").t(2), 0.5);
    // A translation may also stand before the x term.
    EXPECT_DOUBLE_EQ(parse(3, "x1 x2 1/6+x3").t(2), 1.0 / 6.0);
    // 5 + (kLineLen - 12) + 6 characters make kLineLen - 1, so the denominator sits in the last
    // column but one, and one padding space ends it.
    const std::string wide = "x1 x2" + std::string(kLineLen - 12, ' ') + "x3+1/2";
    ASSERT_EQ(wide.size(), kLineLen - 1);
    EXPECT_DOUBLE_EQ(parse(3, wide).t(2), 0.5);
}

TEST(Operator, DecimalTranslationsKeepTheirSign) {
    // Decimals are read with their sign, including one with no digit before the point.
    EXPECT_DOUBLE_EQ(parse(3, "x1 x2 x3+0.25").t(2), 0.25);
    EXPECT_DOUBLE_EQ(parse(3, "x1-0.25 x2 x3").t(0), -0.25);
    EXPECT_DOUBLE_EQ(parse(3, "x1 x2+.5 x3").t(1), 0.5);
}

TEST(Operator, StopsOfTheOperatorSyntax) {
    // A translation of 1/1 is refused; four dimensions need four words, and an empty line has
    // none.
    EXPECT_EQ(stop_of(3, "x1+1/1 x2 x3"), "Symmetry data not consistent: Translationvector => 1?");
    EXPECT_EQ(stop_of(4, "x1 x2 x3"), "Fatal error: Not enough data in symmetry line !!!");
    EXPECT_EQ(stop_of(3, ""), "Fatal error: Not enough data in symmetry line !!!");
}

TEST(Operator, MalformedWordsAreRefusedNamingTheLine) {
    // Each case pairs a malformed line with a phrase of its message. "x1+x2-x3+x1-x2" holds five
    // x, and "x1+1" is a bare integer translation.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x x2 x3", "an x must be followed by a column number from 1 to 3"},
        {"x4 x2 x3", "an x must be followed by a column number from 1 to 3"},
        {"x1 1/2x2 x3", "a fraction or number stands directly before an x"},
        {"x1+x2-x3+x1-x2 x2 x3", "it holds more than 4 x"},
        {"x1+1/ x2 x3", "a / must be followed by the digits of a denominator"},
        {"x1+/2 x2 x3", "a / must follow the digits of a numerator"},
        {"x1+1/a x2 x3", "a / must be followed by the digits of a denominator"},
        {"x1+1 x2 x3", "a translation must be written as a fraction (1/2) or a decimal number (0.5)"},
        {"X1 x2 x3", "the character \"X\" is not allowed"},
        {"x1+1/2+1/4 x2 x3", "it holds more than one translation"},
        {"x1x2 x2 x3", "the terms must be joined by + or -"},
        {"x1- x2 x3", "the word ends in a sign"},
        {"x1+1/0 x2 x3", "the denominator is 0"},
    };
    for (const auto& [line, why] : cases) {
        const std::string msg = stop_of(3, line);
        // The message must quote the whole line in double quotes as well as give the reason.
        EXPECT_NE(msg.find("\"" + line + "\""), std::string::npos) << msg;
        EXPECT_NE(msg.find(why), std::string::npos) << line << ": " << msg;
    }
}

TEST(OpSearch, CountsXAndFindsTheLastDivision) {
    // div starts at 5 to show that opsearch sets it. Positions count from 1, so in "-x1+x2+1/2"
    // the x stand at 2 and 5 and the / at 9, stored from xpos[1] on.
    int div = 5, xcount = 0, divpos = 0;
    std::array<int, 10> xpos{};
    opsearch(3, fixed("-x1+x2+1/2", 20), div, xcount, divpos, xpos);
    EXPECT_EQ(div, 0);
    EXPECT_EQ(xcount, 2);
    EXPECT_EQ(xpos[1], 2);
    EXPECT_EQ(xpos[2], 5);
    EXPECT_EQ(divpos, 9);
}

TEST(CenterVec, FractionsDecimalsAndMissingWords) {
    // The 9s show that a missing third word is written as 0, not left as it was.
    double v[3] = {9, 9, 9};
    centervec(fixed("1/2 -1/3", kLineLen), 3, v);
    EXPECT_DOUBLE_EQ(v[0], 0.5);
    EXPECT_DOUBLE_EQ(v[1], -1.0 / 3.0);
    EXPECT_DOUBLE_EQ(v[2], 0.0);
    centervec(fixed("0.5 0 .25", kLineLen), 3, v);
    EXPECT_DOUBLE_EQ(v[2], 0.25);
    auto stop = [](const std::string& line) {
        double w[3];
        try {
            centervec(fixed(line, kLineLen), 3, w);
        } catch (const RunStop& s) {
            return s.message();
        }
        return std::string("no stop");
    };
    // 1/1 is refused as a component. A letter in a fraction, two slashes, a zero denominator or a
    // word that is no number each stop with a message naming the fault.
    EXPECT_EQ(stop("1/1 0 0"), "Symmetry data not consistent: Translationvector >= 1?");
    EXPECT_NE(stop("a/2 0 0").find("a fraction must be written as digits/digits"), std::string::npos);
    EXPECT_NE(stop("1/2/3 0 0").find("a fraction must be written as digits/digits"), std::string::npos);
    EXPECT_NE(stop("1/0 0 0").find("the denominator is 0"), std::string::npos);
    EXPECT_NE(stop("half 0 0").find("\"half 0 0\", word \"half\": it is no number"), std::string::npos);
}

TEST(SymmetryBlock, OperatorsAndTestOperatorsAfterTheCenteredList) {
    // Two operators times two centers (the zero vector and 1/2 1/2 0) give nsym = 4 after
    // completion; the one test operator is stored after them, as slot 5 of rmat.
    InputRun r(replaced(base_input(), "x1 x2 x3\n", "x1 x2 x3\n-x1 -x2 x3+1/2\n") +
               "centers\n1/2 1/2 0\nendcenters\ntestsymmetry\n-x1 -x2 -x3\nendtestsymmetry\n");
    ASSERT_FALSE(r.stopped) << r.out();
    const auto& s = r.st;
    EXPECT_EQ(s.nsym, 4);  // the complete list, counted after the input step
    EXPECT_EQ(s.nsympoint, 2);
    EXPECT_EQ(s.ncenter, 2);
    EXPECT_EQ(s.ntestsym, 1);
    EXPECT_EQ(s.rmat.extent3(), 5);
    // Operator 2 keeps its -x2 and the 1/2 translation of x3; test operator 5 holds -1 at (3,3).
    EXPECT_EQ(s.rmat(2, 2, 2), -1);
    EXPECT_DOUBLE_EQ(s.tvec(3, 2), 0.5);
    EXPECT_EQ(s.rmat(3, 3, 5), -1);
    EXPECT_EQ(s.rmat(1, 1, 3), 1);  // filled by the group completion: operator 1 plus center 2
    // The 0.5 in x1 comes from the first component of center 2.
    EXPECT_DOUBLE_EQ(s.tvec(1, 3), 0.5);
    // Center 1 is the zero vector the reader supplies; the vector given in the block is center 2.
    EXPECT_DOUBLE_EQ(s.center(1, 2), 0.5);
    EXPECT_DOUBLE_EQ(s.center(1, 1), 0.0);
}

TEST(SymmetryBlock, IndentedEndKeywordIsCountedAsAnOperator) {
    // The indented line does not close the block: it is counted as a second operator, and the run
    // then stops.
    InputRun r(replaced(base_input(), "endsymmetry", " endsymmetry\nendsymmetry"));
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.st.nsym, 2);
}

TEST(SymmetryBlock, EmptyOrUnendedBlock) {
    // Removing the identity leaves an empty block, and removing endsymmetry runs into end of file;
    // both messages end by naming the keyword.
    InputRun empty(replaced(base_input(), "x1 x2 x3\n", ""));
    EXPECT_TRUE(empty.said("Error, the symmetry block holds no operator!\nError reading keyword symmetry.\n"));
    InputRun open(replaced(base_input(), "endsymmetry\n", ""));
    EXPECT_TRUE(open.said("Error, end of file detected during reading.\nError reading keyword symmetry.\n"));
}

TEST(CentersBlock, ZeroVectorRule) {
    // A block without a zero vector gets one as center 1, and flagzeroc stays false.
    InputRun one(base_input() + "centers\n1/2 1/2 1/2\nendcenters\n");
    ASSERT_FALSE(one.stopped) << one.out();
    EXPECT_EQ(one.st.ncenter, 2);
    EXPECT_FALSE(one.st.flagzeroc);
    EXPECT_DOUBLE_EQ(one.st.center(3, 1), 0.0);
    EXPECT_DOUBLE_EQ(one.st.center(3, 2), 0.5);
    // When 0 0 0 is written first it is not added again: there are still two centers, and
    // flagzeroc is set.
    InputRun zero(base_input() + "centers\n0 0 0\n1/2 1/2 1/2\nendcenters\n");
    ASSERT_FALSE(zero.stopped) << zero.out();
    EXPECT_EQ(zero.st.ncenter, 2);
    EXPECT_TRUE(zero.st.flagzeroc);
    EXPECT_DOUBLE_EQ(zero.st.center(2, 2), 0.5);
    // Without a centers block only the zero center exists, and the array holds just one column.
    InputRun none(base_input());
    EXPECT_EQ(none.st.ncenter, 1);
    EXPECT_EQ(none.st.center.extent2(), 1);
}

TEST(CentersBlock, EndOfFileInsideTheBlock) {
    InputRun r(base_input() + "centers\n1/2 1/2 0\n");
    EXPECT_TRUE(r.said("Error, end of file detected during reading.\nError reading keyword centers.\n"));
}

// Turns the base input into a five-dimensional one: two more x terms in the operator, two more
// voxel counts and two more indices on the reflection. It puts "dimension 5" before the result and
// the q-vector block after it.
std::string five_dims(const std::string& qblock) {
    std::string in = replaced(base_input(), "x1 x2 x3", "x1 x2 x3 x4 x5");
    in = replaced(in, "voxel 8 8 8", "voxel 8 8 8 4 4");
    in = replaced(in, "1 0 0 10.0 0.0 0.5", "1 0 0 1 0 10.0 0.0 0.5");
    return "dimension 5\n" + in + qblock;
}

TEST(QVectors, OneLinePerExtraDimension) {
    // Five dimensions less three real ones give ddim = 2 and two q-vector lines; leading spaces
    // and text after endqvectors are accepted.
    InputRun r(five_dims("qvectors\n0.1 0.2 0.3\n  0 0 0.5\n  endqvectors trailing\n"));
    ASSERT_FALSE(r.stopped) << r.out();
    EXPECT_EQ(r.st.ddim, 2);
    EXPECT_DOUBLE_EQ(r.st.qvec(3, 1), 0.3);
    EXPECT_DOUBLE_EQ(r.st.qvec(3, 2), 0.5);
}

TEST(QVectors, TooFewTooManyOrBadLines) {
    // One line is too few and three are too many; a line with only two numbers stops with the
    // keyword error alone.
    InputRun few(five_dims("qvectors\n0.1 0.2 0.3\nendqvectors\n"));
    EXPECT_TRUE(few.said("Error - endqvectors detected prematurely.\n2 qvectors expected.\n"
                         "Error reading keyword qvectors.\n"));
    InputRun many(five_dims("qvectors\n0.1 0.2 0.3\n0 0 0.5\n0 0 0.1\nendqvectors\n"));
    EXPECT_TRUE(many.said("Too many lines before endqvectors\nError reading keyword qvectors.\n"));
    InputRun bad(five_dims("qvectors\n0.1 0.2\n0 0 0.5\nendqvectors\n"));
    EXPECT_TRUE(bad.said("Error reading keyword qvectors.\n"));
}

TEST(QVectors, SuperspaceNeedsThreeRealDimensions) {
    // A two-dimensional real cell (a, b and one angle) combined with q-vectors stops, because
    // superspace needs realdimension 3.
    InputRun r("realdimension 2\n" + replaced(five_dims("qvectors\n0 0 0.5\n0 0 0.5\nendqvectors\n"),
                                              "cell 10 10 10 90 90 90", "cell 10 10 90"));
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(r.said("needs realdimension 3!\n"));
}

}  // namespace
