/*
 * Tests completesymmetry on lists of operators and centering vectors. Group builds a cubic cell
 * and grid, installs the operators and centers, then runs completesymmetry, which reorders and
 * reduces the list, extends it with center-combined copies and gives its voxel-unit form. An error
 * code of 100 comes with console messages, and every test compares those messages line for line.
 * The last test calls prodop and equalop directly, showing that a product's translation is brought
 * into range while equalop compares translations without reducing them.
 */
#include <gtest/gtest.h>

#include "geometry/symmetry.h"
#include "support/crystal.h"

using namespace quilmo;
using quilmo_test::op;

namespace {

// Rotation parts are 3x3 integer matrices in row order; kZero is the null translation.
const std::vector<int> kE = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const std::vector<int> kInv = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
const std::vector<int> kMx = {-1, 0, 0, 0, 1, 0, 0, 0, 1};
const std::vector<int> kMy = {1, 0, 0, 0, -1, 0, 0, 0, 1};
const std::vector<int> k2z = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
const std::vector<int> k3z = {0, -1, 0, 1, -1, 0, 0, 0, 1};  // -y, x-y, z
const std::vector<double> kZero = {0, 0, 0};

struct Group {
    RunState st;
    std::ostringstream con;
    int errcd = 0;
    // Defaults are a 10 A cube on a 32-voxel grid; a test overrides cell or grid only where the
    // check depends on them.
    int run(const std::vector<Operator>& ops, std::vector<std::vector<double>> centers = {},
            std::vector<double> cell = {10, 10, 10, 90, 90, 90}, std::vector<int> nvox = {32, 32, 32}) {
        quilmo_test::make_crystal(st, con, cell, nvox);
        quilmo_test::set_symmetry(st, ops, centers);
        completesymmetry(st, errcd);
        return errcd;
    }
    // Splits the console into lines so multi-line error output can be compared exactly.
    std::vector<std::string> lines() const { return quilmo_test::console_lines(con); }
};

}  // namespace

TEST(Completesymmetry, IdentityAloneIsAGroup) {
    Group g;
    EXPECT_EQ(g.run({op(kE, kZero)}), 0);
    EXPECT_TRUE(g.con.str().empty());
    for (int i = 1; i <= 3; ++i) {
        // tveci and rmati hold the operator in voxel units; identity gives a zero shift and the
        // unit matrix.
        EXPECT_EQ(g.st.tveci(i, 1), 0);
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(g.st.rmati(i, j, 1), i == j ? 1 : 0);
    }
}

TEST(Completesymmetry, ZeroCenterFirstAndCompleteList) {
    Group g;
    // The zero center is given last on purpose; it must end up first. Slots 3 and 4 repeat E and
    // the inversion shifted by (1/2,1/2,1/2), while nsym still counts 2. On 32 voxels, 0.5 becomes
    // 16 voxels.
    ASSERT_EQ(g.run({op(kE, kZero), op(kInv, kZero)}, {{0.5, 0.5, 0.5}, {0, 0, 0}}), 0);
    EXPECT_EQ(g.st.center(1, 1), 0.0);
    EXPECT_EQ(g.st.center(1, 2), 0.5);
    EXPECT_EQ(g.st.nsym, 2);  // counted again only by expandsym
    EXPECT_EQ(g.st.rmat(1, 1, 3), 1.0);
    EXPECT_EQ(g.st.rmat(1, 1, 4), -1.0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(g.st.tvec(i, 3), 0.5);
        EXPECT_EQ(g.st.tvec(i, 4), 0.5);
        EXPECT_EQ(g.st.tveci(i, 3), 16);
    }
}

TEST(Completesymmetry, CenterReducedIntoUnitCell) {
    Group g;
    // 1.5 is reduced modulo 1 to 0.5.
    ASSERT_EQ(g.run({op(kE, kZero)}, {{0, 0, 0}, {1.5, 0, 0}}), 0);
    EXPECT_EQ(g.st.center(1, 2), 0.5);
}

TEST(Completesymmetry, IdentityMovedToFirstPlace) {
    Group g;
    // The inversion is listed first, so the identity must be moved ahead of it.
    ASSERT_EQ(g.run({op(kInv, kZero), op(kE, kZero)}), 0);
    EXPECT_EQ(g.st.rmat(1, 1, 1), 1.0);
    EXPECT_EQ(g.st.rmat(1, 1, 2), -1.0);
}

TEST(Completesymmetry, PrimitiveTranslationsOutsideUnitCellAccepted) {
    // The same 2_1 screw written with -1/2 and with +3/2 along the axis.
    for (double t : {-0.5, 1.5}) {
        Group g;
        EXPECT_EQ(g.run({op(kE, kZero), op(k2z, {0, 0, t})}), 0) << t;
        EXPECT_TRUE(g.con.str().empty()) << g.con.str();
        EXPECT_EQ(g.st.tvec(3, 2), 0.5);
    }
    Group a;  // x1+3/2 -x2 -x3
    EXPECT_EQ(a.run({op(kE, kZero), op({1, 0, 0, 0, -1, 0, 0, 0, -1}, {1.5, 0, 0})}), 0) << a.con.str();
    Group c;  // the same operators in a centred group were always accepted
    EXPECT_EQ(c.run({op(kE, kZero), op(k2z, {0, 0, -0.5})}, {{0, 0, 0}, {0.5, 0.5, 0}}), 0) << c.con.str();
}

TEST(Completesymmetry, BodyCenteringOffTheGrid) {
    Group g;
    // With 31 voxels along z, 0.5*31 = 15.5 is not a whole voxel, so both the operator's shift and
    // the center fail; each gets its own line.
    EXPECT_EQ(g.run({op(kE, kZero), op(kInv, {0.5, 0.5, 0.5})}, {{0, 0, 0}, {0.5, 0.5, 0.5}}, {10, 10, 10, 90, 90, 90},
                    {32, 32, 31}),
              100);
    EXPECT_EQ(g.lines(), (std::vector<std::string>{
                             "Error, the translational part of the symmetry operator number  2 is not consistent with "
                             "the voxel division.",
                             "Error, the centering vector number  2 is not consistent with the voxel division."}));
}

TEST(Completesymmetry, TranslationallyEquivalentOperators) {
    Group g;
    // E + (1/2,1/2,1/2) is E combined with center 2, so the two operators are the same up to
    // centering.
    EXPECT_EQ(g.run({op(kE, kZero), op(kE, {0.5, 0.5, 0.5})}, {{0, 0, 0}, {0.5, 0.5, 0.5}}), 100);
    EXPECT_EQ(g.lines(), (std::vector<std::string>{
                             "Error, the symmetry operators  1 and  2 are translationally equivalent.",
                             "SymOp  1 = SymOp  2 + Center  2."}));
}

TEST(Completesymmetry, IdenticalOperators) {
    Group g;
    // The repeated operator is reported with the indices it has in the list, 2 and 3.
    EXPECT_EQ(g.run({op(kE, kZero), op(kMx, kZero), op(kMx, kZero)}), 100);
    EXPECT_EQ(g.lines(), std::vector<std::string>{"Error, the symmetry operators  2 and  3 are identical!"});
}

TEST(Completesymmetry, EquivalentCenteringVectors) {
    Group g;
    // (1.5,0.5,0) reduces to (0.5,0.5,0), which is center 2.
    EXPECT_EQ(g.run({op(kE, kZero)}, {{0, 0, 0}, {0.5, 0.5, 0}, {1.5, 0.5, 0}}), 100);
    EXPECT_EQ(g.lines(), std::vector<std::string>{"Error, the centering vectors  2 and  3 are equivalent."});
}

TEST(Completesymmetry, ThreefoldNeedsHexagonalMetric) {
    const std::vector<int> k3z2 = {-1, 1, 0, -1, 0, 0, 0, 0, 1};  // y-x, -x, z
    const std::vector<Operator> p3 = {op(kE, kZero), op(k3z, kZero), op(k3z2, kZero)};
    Group hex;
    // The threefold matrices keep the hexagonal metric; with gamma = 90 the check R^T*G = G*R^-1
    // fails, and each of the two threefold operators then gives two message lines.
    EXPECT_EQ(hex.run(p3, {}, {5, 5, 10, 90, 90, 120}, {30, 30, 10}), 0) << hex.con.str();
    Group ortho;
    EXPECT_EQ(ortho.run(p3, {}, {5, 5, 10, 90, 90, 90}, {30, 30, 10}), 100);
    const std::string second = " or is incompatible with the cell parameters.(Error indicator: R^T*G/=G*R^-1)";
    EXPECT_EQ(ortho.lines(),
              (std::vector<std::string>{
                  "Error, the rotation part of the symmetry operator number  2 is not properly defined", second,
                  "Error, the rotation part of the symmetry operator number  3 is not properly defined", second}));
}

TEST(Completesymmetry, SingularRotation) {
    Group g;
    // The zero third row makes the determinant 0.
    EXPECT_EQ(g.run({op(kE, kZero), op({1, 0, 0, 0, 1, 0, 0, 0, 0}, kZero)}), 100);
    EXPECT_EQ(g.lines(),
              std::vector<std::string>{"Error, the rotation part of the symmetry operator number  2 is a singular matrix!"});
}

TEST(Completesymmetry, RotationOffTheGrid) {
    const std::vector<int> k4 = {0, -1, 0, 1, 0, 0, 0, 0, 1}, k4m = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    Group g;
    // On a 20x10x10 grid the fourfolds swap x and y, so a step of 1/20 along x would land on half
    // a voxel along y; the twofold maps each axis onto itself and passes.
    EXPECT_EQ(g.run({op(kE, kZero), op(k4, kZero), op(k2z, kZero), op(k4m, kZero)}, {}, {10, 10, 10, 90, 90, 90},
                    {20, 10, 10}),
              100);
    EXPECT_EQ(g.lines(),
              (std::vector<std::string>{
                  "Error, the rotational part of the symmetry operator number  2 is not consistent with the voxel division.",
                  "Error, the rotational part of the symmetry operator number  4 is not consistent with the voxel division."}));
}

TEST(Completesymmetry, IncompleteCenteringVectors) {
    Group g;
    // Center 2 added to itself gives (2/3,0,0), which is not in the list.
    EXPECT_EQ(g.run({op(kE, kZero)}, {{0, 0, 0}, {1.0 / 3, 0, 0}}, {10, 10, 10, 90, 90, 90}, {30, 30, 30}), 100);
    EXPECT_EQ(g.lines(), std::vector<std::string>{"Error, the list of centering vectors is incomplete! Sum of vectors  2 "
                                                  "and  2 was not found in the list."});
}

TEST(Completesymmetry, IncompleteOperatorList) {
    Group g;
    // mx*my is the z twofold, which is missing, and both orders of the product are reported.
    EXPECT_EQ(g.run({op(kE, kZero), op(kMx, kZero), op(kMy, kZero)}), 100);
    EXPECT_EQ(g.lines(),
              (std::vector<std::string>{
                  "Error, the list of operators is incomplete! Product of operators  2 and  3 was not found in the list.",
                  "Error, the list of operators is incomplete! Product of operators  3 and  2 was not found in the list."}));
}

TEST(Prodop, TranslationBroughtIntoRangeAndEqualopComparesAsIs) {
    const double e[4] = {1, 0, 0, 1};
    const double t1[2] = {0.4999995, 0.25}, t2[2] = {0.5, 0.25};
    double r[4], t[2];
    // First component: 0.4999995 + 0.5 = 0.9999995, which is brought into range as -0.0000005; the
    // second is 0.25 + 0.25 = 0.5.
    prodop(e, t1, e, t2, r, t, 2);
    EXPECT_NEAR(t[0], -0.0000005, 1e-15);
    EXPECT_EQ(t[1], 0.5);
    const double a[2] = {0.9999995, 0.5}, b[2] = {-0.0000005, 0.5};
    // No reduction takes place: 0.9999995 and -0.0000005 differ by 1, so they do not compare
    // equal.
    EXPECT_FALSE(equalop(e, a, e, b, 2));
    const double c[2] = {0.5 + 9.99e-6, 0.5}, d[2] = {0.5 + 1.01e-5, 0.5};
    // Checks only the first component against 0.5: an offset of 9.99e-6 matches and 1.01e-5 does
    // not, which places the tolerance between the two.
    EXPECT_TRUE(equalop(e, c, e, b + 1, 1));
    EXPECT_FALSE(equalop(e, d, e, b + 1, 1));
}
