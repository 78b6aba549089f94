// Compositions and the labels they give, the symmetry of the SHELX file,
// and the SHELX file itself as a refinement program reads it.
#include <gtest/gtest.h>

#include "crystal/latt.h"
#include "crystal/notation.h"
#include "gauss_map.h"
#include "peaks/composition.h"
#include "peaks/peakfiles.h"
#include "support/shelx_res.h"

using namespace quilmo;
using quilmo_test::GaussCrystal;
using quilmo_test::op;

namespace {

const std::vector<double> kZero = {0, 0, 0};

TEST(Composition, FormulaUnitsGivenFromTheElectronsOrOnePerGeneralPosition) {
    Composition sucrose;
    std::string error;
    ASSERT_TRUE(parse_composition("C12 H22 O11", sucrose, error));
    EXPECT_EQ(sucrose.electrons(), 182);
    EXPECT_EQ(formula_units(sucrose, 364, 2), 2);
    EXPECT_EQ(formula_units(sucrose, 0, 4), 4);
    sucrose.z = 3;
    EXPECT_EQ(formula_units(sucrose, 364, 2), 3);
}

// A peak of the labelling cases: copies, height, basin electrons and the
// peaks it is bonded to with the bond lengths.
struct TestPeak {
    int copies;
    double height, electrons;
    std::vector<std::pair<int, double>> bonds;
};

TEST(Composition, ElementsWithinTheCountsByHeightElectronsAndBonds) {
    struct Case {
        const char* what;
        const char* formula;
        double units;
        std::vector<TestPeak> peaks;
        std::vector<std::string> labels;
        bool doubt;
    } cases[] = {
        // P2_1/c: four copies on a general position, two on a centre; per
        // cell 2 Cu, 8 O, 12 C, hydrogen left alone.  By height, no element
        // beyond its atoms in the cell: the last peak finds no room.
        {"counts",
         "Cu0.5 O2 C3 H8",
         4,
         {{2, 7, 0, {}},
          {4, 6, 0, {}},
          {4, 5, 0, {}},
          {4, 4, 0, {}},
          {2, 3, 0, {}},
          {4, 2, 0, {}},
          {4, 1, 0, {}}},
         {"Cu1", "O1", "O2", "C1", "C2", "C3", "Q1"},
         false},
        // NaCl: both peaks as high, the basins tell the ions apart.
        {"electrons", "Na Cl", 4, {{4, 132, 6.0, {}}, {4, 130, 17.3, {}}}, {"Na1", "Cl1"}, false},
        // KNO3: by height the nitrate's N would take O and leave no room for
        // the O on eight positions; placed whole, the atom with three bonds
        // is N, as O forms two.
        {"room and bonds",
         "K N O3",
         4,
         {{4, 236, 17.4, {}},
          {4, 61, 2.8, {{2, 1.26}, {3, 1.25}, {3, 1.25}}},
          {4, 49, 3.8, {{1, 1.26}}},
          {8, 48, 5.3, {{1, 1.25}}}},
         {"K1", "N1", "O1", "O2"},
         false},
        // Bi4Ge3O12: a truncation ripple 1.07 A from Bi stands above the O,
        // whose basin is three times the ripple's and which binds Ge at
        // 1.69 A (Ge-O as short as a multiple bond): the O takes over.
        {"ripple",
         "Bi4 Ge3 O12",
         4,
         {{16, 566, 72.8, {{2, 1.07}, {3, 2.29}}},
          {12, 189, 25.8, {{3, 1.69}}},
          {48, 25.9, 1.15, {{0, 1.07}}},
          {48, 21.3, 3.8, {{1, 1.69}, {0, 2.29}}}},
         {"Bi1", "Ge1", "Q1", "O1"},
         false},
        // The same composition at a wrong origin: the highest peak on eight
        // positions, where neither ion has room.
        {"contradiction", "Na Cl", 4, {{8, 131, 14, {}}, {48, 6, 0.5, {}}}, {"Q1", "Q2"}, true},
    };
    for (const Case& c : cases) {
        std::vector<Peak> peaks;
        for (const TestPeak& t : c.peaks) {
            Peak p;
            p.copies = t.copies;
            p.height = t.height;
            p.electrons = t.electrons;
            for (const auto& [other, d] : t.bonds) p.contacts.push_back({other, 1, {}, d});
            peaks.push_back(p);
        }
        Composition comp;
        std::string error;
        ASSERT_TRUE(parse_composition(c.formula, comp, error)) << c.what;
        const std::string doubt = label_peaks(peaks, comp, c.units);
        std::vector<std::string> labels;
        for (const Peak& p : peaks) labels.push_back(p.label);
        EXPECT_EQ(labels, c.labels) << c.what;
        EXPECT_EQ(!doubt.empty(), c.doubt) << c.what << ": " << doubt;
        for (const Peak& p : peaks) EXPECT_EQ(p.element.empty(), p.label[0] == 'Q') << c.what;
    }
}

const std::vector<int> kE = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const std::vector<int> kInv = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
const std::vector<int> k2y = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
const std::vector<int> kMy = {1, 0, 0, 0, -1, 0, 0, 0, 1};

TEST(ShelxSymmetry, LatticeTypeSignAndTheOperatorsLeftToName) {
    struct Case {
        const char* name;
        std::vector<double> cell;
        std::vector<int> nvox;
        std::vector<Operator> ops;
        std::vector<std::vector<double>> centers;
        int latt;
        std::vector<std::string> symm;
    };
    const std::vector<Operator> m3m = quilmo_test::signed_permutations();
    const std::vector<double> mono = {7, 8, 9, 90, 100, 90};
    const Case cases[] = {
        {"P2_1", mono, {8, 8, 8}, {op(kE, kZero), op(k2y, {0, 0.5, 0})}, {}, -1, {"-X, 0.5+Y, -Z"}},
        {"P2_1/c",
         mono,
         {8, 8, 8},
         {op(kE, kZero), op(k2y, {0, 0.5, 0.5}), op(kInv, kZero), op(kMy, {0, 0.5, 0.5})},
         {},
         1,
         {"-X, 0.5+Y, 0.5-Z"}},
        {"C2/c",
         mono,
         {8, 8, 8},
         {op(kE, kZero), op(k2y, {0, 0, 0.5}), op(kInv, kZero), op(kMy, {0, 0, 0.5})},
         {{0, 0, 0}, {0.5, 0.5, 0}},
         7,
         {"-X, Y, 0.5-Z"}},
        // Centrosymmetric, but not through the origin: every operator named.
        {"P-1 with the centre at 1/4 1/4 1/4",
         mono,
         {8, 8, 8},
         {op(kE, kZero), op(kInv, {0.5, 0.5, 0.5})},
         {},
         -1,
         {"0.5-X, 0.5-Y, 0.5-Z"}},
        {"R3, hexagonal axes",
         {10, 10, 12, 90, 90, 120},
         {12, 12, 12},
         {op(kE, kZero), op({0, -1, 0, 1, -1, 0, 0, 0, 1}, kZero), op({-1, 1, 0, -1, 0, 0, 0, 0, 1}, kZero)},
         {{0, 0, 0}, {2.0 / 3, 1.0 / 3, 1.0 / 3}, {1.0 / 3, 2.0 / 3, 2.0 / 3}},
         -3,
         {"-Y, X-Y, Z", "-X+Y, -X, Z"}},
    };
    for (const Case& c : cases) {
        GaussCrystal g(c.cell, c.nvox, c.ops, c.centers);
        ASSERT_EQ(g.errcd, 0) << c.name << g.con.str();
        const Frame f = frame_of(g.st);
        const ShelxSymmetry s = shelx_symmetry(f.ops);
        EXPECT_EQ(s.latt, c.latt) << c.name;
        std::vector<std::string> symm;
        for (const Operator& o : s.symm) symm.push_back(triplet(o, TripletStyle::shelx));
        EXPECT_EQ(symm, c.symm) << c.name;
    }
    GaussCrystal fm3m({5.64, 5.64, 5.64, 90, 90, 90}, {24, 24, 24}, m3m,
                      {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}});
    const ShelxSymmetry s = shelx_symmetry(frame_of(fm3m.st).ops);
    EXPECT_EQ(s.latt, 4);
    EXPECT_EQ(s.symm.size(), 23u);
}

// A P2_1/c model: an atom on a general position, one on the inversion
// centre, a Q-peak.
struct SmallModel {
    GaussCrystal g{{7, 8, 9, 90, 100, 90},
                   {8, 8, 8},
                   {op(kE, kZero), op(k2y, {0, 0.5, 0.5}), op(kInv, kZero), op(kMy, {0, 0.5, 0.5})}};
    Frame f = frame_of(g.st);
    PeakTable t;
    ModelInfo m;
    SmallModel(const char* composition) {
        const double x[3][3] = {{0.1, 0.2, 0.3}, {0, 0, 0}, {0.4, 0.1, 0.2}};
        const int site[3] = {1, 2, 1};
        for (int i = 0; i < 3; ++i) {
            Peak p;
            p.x = {x[i][0], x[i][1], x[i][2]};
            p.site = site[i];
            p.copies = 4 / site[i];
            p.height = 3.0 - i;
            t.peaks.push_back(p);
        }
        m.run = "test_run";
        m.title = "test crystal";
        m.name = "test";
        m.cell = {7, 8, 9, 90, 100, 90};
        std::string error;
        EXPECT_TRUE(parse_composition(composition, m.composition, error));
        m.units = 4;
        label_peaks(t.peaks, m.composition, m.units);
    }
};

TEST(ShelxFile, AsARefinementProgramReadsIt) {
    SmallModel model("O C H5");
    EXPECT_EQ(shelx_text(model.f, model.t, model.m),
              "TITL test_run\n"
              "CELL 0.71073    7.0000    8.0000    9.0000   90.000  100.000   90.000\n"
              "ZERR 4    0.0000    0.0000    0.0000    0.000    0.000    0.000\n"
              "LATT 1\n"
              "SYMM -X, 0.5+Y, 0.5-Z\n"
              "SFAC O C H\n"
              "UNIT 4 4 20\n"
              "O1     1    0.100000    0.200000    0.300000    11.00000  0.05000\n"
              "C1     2    0.000000    0.000000    0.000000    10.50000  0.05000\n"
              "HKLF 4\n"
              "END\n"
              "Q1     1    0.400000    0.100000    0.200000    11.00000  0.05000     1.00\n");

    // Many elements: SFAC and UNIT go on over continuation lines.
    SmallModel many(
        "C H N O F P S Cl Br I Na K Mg Ca Fe Co Ni Cu Zn Se Mo Ru Rh Pd Ag Sn Sb Te Ba La Ce Pt Au Hg");
    const quilmo_test::ResFile r = quilmo_test::read_res(shelx_text(many.f, many.t, many.m));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.sfac.size(), 34u);
    EXPECT_EQ(r.unit, std::vector<double>(34, 4.0));
    EXPECT_EQ(r.latt, 1);
    ASSERT_EQ(r.atoms.size(), 3u);
    EXPECT_EQ(r.atoms[0].label, "Hg1");
    EXPECT_EQ(r.sfac[static_cast<std::size_t>(r.atoms[1].sfac - 1)], "Au");
    EXPECT_EQ(r.atoms[2].label, "Pt1");
    EXPECT_DOUBLE_EQ(r.atoms[1].sof, 10.5);
    EXPECT_TRUE(r.hklf4 && r.end);
}

TEST(ModelCif, CellOperatorsAndSites) {
    SmallModel model("O C H5");
    const std::string cif = model_cif_text(model.f, model.t, model.m);
    for (const char* item :
         {"data_test\n", "_cell_length_b                   8.0000\n", "_cell_formula_units_Z            4\n",
          "_chemical_formula_sum            'O C H5'\n", "1 'x,y,z'\n", "2 '-x,y+1/2,-z+1/2'\n",
          "4 'x,-y+1/2,z+1/2'\n", "O1    O    0.100000   0.200000   0.300000 0.05 Uiso 1 4 1\n",
          "C1    C    0.000000   0.000000   0.000000 0.05 Uiso 1 2 2\n",
          "Q1    ?    0.400000   0.100000   0.200000 0.05 Uiso 1 4 1\n"})
        EXPECT_NE(cif.find(item), std::string::npos) << item << cif;
}

}  // namespace
