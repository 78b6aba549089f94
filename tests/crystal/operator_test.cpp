// Exact operators and groups: products, inverses, the complete list of a
// centred group, the centrosymmetry tests, closure, and the text forms.
#include <gtest/gtest.h>

#include "crystal/group.h"
#include "crystal/latt.h"
#include "crystal/notation.h"
#include "support/op.h"

using namespace quilmo;
using quilmo_test::op;
using quilmo_test::shift_op;

namespace {

const Operator k21 = op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5, 0});    // 2_1 along b
const Operator kInv = op({-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0});
const Operator kC = op({1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0.5, 0.5});      // glide of P2_1/c
// The rotation part maps (x,y,z) to (-y, x-y, z), with a third of the cell along c.
const Operator k3 = op({0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 1.0 / 3});    // 3_1
const Operator kE = Operator::identity(3);

TEST(Operator, ProductsInversesAndTranslationsModuloTheCell) {
    // 3_1 three times is a whole translation along c; wrapped, the identity.
    EXPECT_EQ(k3 * k3 * k3, shift_op({0, 0, 1}));
    // Products keep whole-cell translations until wrapped() reduces them modulo the cell.
    EXPECT_TRUE((k3 * k3 * k3).wrapped().is_identity());
    for (const Operator& o : {k21, kInv, kC, k3}) {
        EXPECT_EQ(o * o.inverse(), kE);
        EXPECT_EQ(o.inverse() * o, kE);
        EXPECT_EQ(std::abs(o.determinant()), 1);
    }
    EXPECT_EQ(kInv.determinant(), -1);
    EXPECT_EQ(k3.determinant(), 1);
    // b applied first: (2_1 after inversion) = x, -y+1/2, z.
    EXPECT_EQ((k21 * kInv).wrapped(), op({1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0.5, 0}));
    // Translations are stored as integer numerators over kDen, and wrapping takes -1/4 to 3/4 of
    // kDen.
    EXPECT_EQ(op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {-0.25, 1.5, 2.0 / 3}).wrapped().tran[0], kDen * 3 / 4);
    // t() is indexed from 0, so t(1) is the y translation, where 1.5 wraps to 0.5.
    EXPECT_EQ(op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {-0.25, 1.5, 2.0 / 3}).wrapped().t(1), 0.5);
    // The double form of a translation is the fraction rounded once.
    EXPECT_EQ(k3.t(2), 1.0 / 3);
    // Only exact fractions over kDen are accepted: 0.3333 is refused. kDen/5 and -kDen/64 show
    // that kDen divides by 5 and by 64, and the sign is kept rather than wrapped.
    EXPECT_FALSE(translation_numerator(0.3333));
    EXPECT_EQ(translation_numerator(0.2), kDen / 5);
    EXPECT_EQ(translation_numerator(-1.0 / 64), -kDen / 64);
    // One whose numerator would not fit an int.
    EXPECT_FALSE(translation_numerator(222222));
}

TEST(Operator, SuperspaceOperatorKeepsItsPartInSpace) {
    // This is a four-dimensional operator whose first three rows and columns are k21.
    const Operator s = op({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1}, {0, 0.5, 0, 0.5});
    EXPECT_EQ(s.dim, 4);
    EXPECT_EQ(s.part3(), k21);
    EXPECT_EQ((s * s).wrapped(), Operator::identity(4));
    EXPECT_EQ(s * s.inverse(), Operator::identity(4));
}

TEST(Group, CompleteListCentrosymmetryAndClosure) {
    struct Case {
        const char* name;
        Group g;
        int order;
        // order counts operator entries times centring entries. is_closed tests that products stay
        // in the list.
        bool centro, at_origin, closed;
    } cases[] = {
        {"P2_1", {{kE, k21}, {kE}}, 2, false, false, true},
        {"P2_1/c", {{kE, op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5, 0.5}), kInv, kC}, {kE}}, 4, true, true, true},
        {"P-1 through 1/4 1/4 1/4", {{kE, op({-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0.5, 0.5, 0.5})}, {kE}}, 2, true, false, true},
        {"C2/c", {{kE, op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0.5}), kInv, op({1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0.5})},
                  {kE, shift_op({0.5, 0.5, 0})}},
         8, true, true, true},
        {"P-1 at 1/4 in I-centring", {{kE, op({-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0.5, 0.5, 0.5})}, {kE, shift_op({0.5, 0.5, 0.5})}},
         4, true, true, true},
        {"2_1 without its centre", {{kE, k21, kInv}, {kE}}, 3, true, true, false},
        {"3_1", {{kE, k3, k3 * k3}, {kE}}, 3, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.g.order(), c.order) << c.name;
        EXPECT_EQ(static_cast<int>(c.g.all().size()), c.order) << c.name;
        EXPECT_EQ(c.g.is_centrosymmetric(), c.centro) << c.name;
        EXPECT_EQ(c.g.inverts_at_origin(), c.at_origin) << c.name;
        EXPECT_EQ(c.g.is_closed(), c.closed) << c.name;
        // Every translation of the complete list lies in [0, kDen).
        for (const Operator& o : c.g.all())
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(o.tran[static_cast<std::size_t>(i)] >= 0 && o.tran[static_cast<std::size_t>(i)] < kDen);
    }
    // The complete list in the order of the run state: centre by centre.
    const Group c2c = cases[3].g;
    // all() lists all four operators for centre 0, then all four for centre 1, so entry 5 is
    // centre 1 applied to ops[1].
    EXPECT_EQ(c2c.all()[5], (shift_op({0.5, 0.5, 0}) * c2c.ops[1]).wrapped());
}

TEST(Group, SplitAndGeneratedGiveTheSameGroup) {
    // The 8 operators of C2/c in any order, with whole-cell translations.
    const std::vector<Operator> list = {op({-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0.5, 0.5, 1}),
                                        op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5, -0.5, 0}),
                                        op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0.5}),
                                        kE,
                                        kInv,
                                        op({1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0.5}),
                                        op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0.5, 0.5, 0.5}),
                                        op({1, 0, 0, 0, -1, 0, 0, 0, 1}, {0.5, 0.5, 0.5})};
    std::vector<Operator> wrapped;
    for (const Operator& o : list) wrapped.push_back(o.wrapped());
    const Group split = split_centering(wrapped);
    ASSERT_EQ(split.ops.size(), 4u);
    ASSERT_EQ(split.centering.size(), 2u);
    EXPECT_EQ(split.ops[0], kE);
    // The inversion without translation stands for its rotation, though
    // another came first; the zero vector is swapped to the front.
    EXPECT_EQ(split.ops[1], kInv);
    EXPECT_EQ(split.centering[0], kE);
    EXPECT_EQ(split.centering[1], shift_op({0.5, 0.5, 0}));
    EXPECT_TRUE(split.is_closed());
    // Two generators and the C centring close to the same 8 operators that split_centering found.
    // A lone 3_1 closes to 3.
    const Group gen = generated({kInv, list[2]}, {shift_op({0.5, 0.5, 0})});
    EXPECT_EQ(gen.order(), 8);
    EXPECT_TRUE(gen.is_closed());
    EXPECT_EQ(generated({k3}, {}).order(), 3);
}

TEST(Notation, WordsTripletsAndFractions) {
    struct Case {
        Operator o;
        const char* words;
        const char* cif;
        const char* shelx;
    } cases[] = {
        {kE, "x1 x2 x3", "x,y,z", "X, Y, Z"},
        {k21, "-x1 x2+1/2 -x3", "-x,y+1/2,-z", "-X, 0.5+Y, -Z"},
        {k3, "-x2 x1-x2 x3+1/3", "-y,x-y,z+1/3", "-Y, X-Y, 0.33333+Z"},
        {op({0, 2, 0, 1, 0, 0, 0, 0, 1}, {0.75, 0, 5.0 / 6}), "2x2+3/4 x1 x3+5/6", "2y+3/4,x,z+5/6", "0.75+2Y, X, 0.83333+Z"},
        {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {-0.25, 0, 1.5}), "x1+3/4 x2 x3+1/2", "x-1/4,y,z+3/2", "-0.25+X, Y, 1.5+Z"},
        {op({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, -1}, {0, 0, 0.5, 0.5}), "x1 x2 x3+1/2 x1-x4+1/2", "x,y,z+1/2",
         "X, Y, 0.5+Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(program_words(c.o), c.words);
        EXPECT_EQ(triplet(c.o, TripletStyle::cif), c.cif);
        EXPECT_EQ(triplet(c.o, TripletStyle::shelx), c.shelx);
        // The words read back as the operator, translations in [0, 1).
        EXPECT_EQ(parse_program_words(c.words, c.o.dim), c.o.wrapped()) << c.words;
    }
    // Commas as a CIF writes superspace operators, decimals, terms in any
    // order; and texts that are no operator of the dimension.
    const Operator ssg = op({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, -1}, {0, 0, 0.5, 0.5});
    // Commas, decimals, terms in any order, leading blanks and a trailing carriage return are all
    // read.
    EXPECT_EQ(parse_program_words("-x1,x2,x3+1/2,-x4+x1+0.5", 4), ssg);
    EXPECT_EQ(parse_program_words("  -x1 x2 0.5+x3 x1-x4+1/2\r", 4), ssg);
    // These are refused: the wrong number of rows for dimension 4, a variable beyond x4, division
    // by zero, a decimal that is no fraction over kDen, an unknown variable, a dangling sign,
    // terms with no separator, and numbers whose products or sums would overflow.
    for (const char* bad : {"x1 x2 x3", "x1 x2 x3 x4 x1", "x1 x2 x3 x5", "x1 x2 x3 x4+1/0", "x1 x2 x3 x4+0.3",
                            "x1 x2 x3 y", "x1 x2 x3 x4+", "x1 x2 x3 x4x1",
                            // Numbers no operator has, whose products and
                            // sums would overflow.
                            "x1 x2+222222 x3 x4", "x1+999+999 x2 x3 x4", "999999999x1 x2 x3 x4",
                            "x1+x1+x1+x1+x1 x2 x3 x4"})
        EXPECT_FALSE(parse_program_words(bad, 4)) << bad;
    EXPECT_EQ(program_center(shift_op({0.5, 0.5, 0})), "1/2 1/2 0");
    EXPECT_EQ(program_center(shift_op({2.0 / 3, 1.0 / 3, 1.0 / 3, 0})), "2/3 1/3 1/3 0");
    // fraction_text wraps -1/4 into the cell as 3/4. ratio_text keeps the sign and writes a whole
    // multiple of kDen as a plain integer.
    EXPECT_EQ(fraction_text(-kDen / 4), "3/4");
    EXPECT_EQ(ratio_text(-kDen / 4), "-1/4");
    EXPECT_EQ(ratio_text(3 * kDen), "3");
}

TEST(Latt, LatticeTypesRoundTripAndTheGroupOfLattAndSymm) {
    // LATT types 1 to 7 round-trip through their centring lists. 0 and 8 give none, and a centring
    // of (1/3,1/3,0) matches no type, giving 0.
    for (int type = 1; type <= 7; ++type) EXPECT_EQ(lattice_type(lattice_centering(type)), type) << type;
    EXPECT_TRUE(lattice_centering(0).empty());
    EXPECT_TRUE(lattice_centering(8).empty());
    EXPECT_EQ(lattice_type({kE, shift_op({1.0 / 3, 1.0 / 3, 0})}), 0);

    struct Case {
        const char* name;
        int latt;
        std::vector<Operator> symm;
        int order;
        std::vector<std::string> written;  // SYMM lines of the complete list written back
    } cases[] = {
        {"P2_1/m", 1, {k21}, 4, {"-X, 0.5+Y, -Z"}},
        {"P2_1", -1, {k21}, 2, {"-X, 0.5+Y, -Z"}},
        {"C2/c", 7, {op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0.5})}, 8, {"-X, Y, 0.5-Z"}},
        {"I-centring among the SYMM lines", -1, {shift_op({0.5, 0.5, 0.5})}, 2, {}},
        {"P-1 at 1/4 1/4 1/4", -1, {op({-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0.5, 0.5, 0.5})}, 2, {"0.5-X, 0.5-Y, 0.5-Z"}},
        {"R-3, obverse", 3, {k3 * shift_op({0, 0, -1.0 / 3}), (k3 * k3).wrapped() * shift_op({0, 0, -2.0 / 3})}, 18,
         {"-Y, X-Y, Z", "-X+Y, -X, Z"}},
    };
    for (const Case& c : cases) {
        const std::optional<Group> g = shelx_group(c.latt, c.symm);
        ASSERT_TRUE(g) << c.name;
        EXPECT_EQ(g->order(), c.order) << c.name;
        EXPECT_TRUE(g->is_closed()) << c.name;
        const ShelxSymmetry back = shelx_symmetry(g->all());
        std::vector<std::string> written;
        for (const Operator& o : back.symm) written.push_back(triplet(o, TripletStyle::shelx));
        EXPECT_EQ(written, c.written) << c.name;
        // Apart from a pure translation among the SYMM lines, the LATT type comes back as given.
        EXPECT_EQ(back.latt, c.latt == -1 && c.symm.front().is_translation() ? -2 : c.latt) << c.name;
    }
    // LATT 0 and 9 are no lattice types, so no group is built.
    EXPECT_FALSE(shelx_group(0, {}));
    EXPECT_FALSE(shelx_group(9, {}));
}

}  // namespace
