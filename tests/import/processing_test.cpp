// The steps between reading and writing: French and Wilson's amplitudes,
// merging with phase shifts and absences, the grid, and the symmetry lines
// of every space-group setting read back by the program's own code.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>

#include "crystal/notation.h"
#include "import/amplitudes.h"
#include "import/crystal.h"
#include "import/grid.h"
#include "import/keyword_file.h"
#include "import/merge.h"
#include "import/model.h"
#include "import/operators.h"
#include "import/problem.h"
#include "import/program_check.h"
#include "import/resolution.h"
#include "input/reader.h"
#include "textio/format.h"
#include "textio/lengths.h"
#include "textio/stop.h"
#include "textio/text.h"

namespace {

TEST(FrenchWilson, FiniteEstimatesForNegativeWeakAndStrongIntensities) {
    struct Case {
        double i, sigma, mean;
        bool centric;
    };
    const Case cases[] = {{-30, 10, 100, false}, {-30, 10, 100, true}, {0, 10, 100, false}, {5, 10, 100, true},
                          {-1e3, 1, 1e-3, false}, {1e8, 1, 1e8, false}, {1e8, 1e-6, 1e2, true}, {400, 10, 1e6, false}};
    for (const Case& c : cases) {
        const quilmo::Amplitude a = quilmo::french_wilson(c.i, c.sigma, c.mean, c.centric);
        EXPECT_TRUE(std::isfinite(a.f) && a.f > 0) << c.i << " " << c.sigma;
        EXPECT_TRUE(std::isfinite(a.sigma) && a.sigma > 0) << c.i << " " << c.sigma;
    }
    // A strong reflection keeps its amplitude and the propagated sigma.
    const auto strong = quilmo::french_wilson(400, 10, 1e6, false);
    EXPECT_NEAR(strong.f, 20, 0.01);
    EXPECT_NEAR(strong.sigma, 10 / (2 * 20.0), 0.005);
    // Weaker measurements give smaller amplitudes; a centric prior, whose
    // mass lies nearer zero, gives a smaller one than an acentric prior.
    const double f_neg = quilmo::french_wilson(-30, 10, 100, false).f, f_zero = quilmo::french_wilson(0, 10, 100, false).f;
    EXPECT_LT(f_neg, f_zero);
    EXPECT_LT(quilmo::french_wilson(0, 10, 100, true).f, f_zero);
    // Without information (sigma much larger than the mean) the prior's mean
    // amplitude is left: sqrt(pi mean)/2 for an acentric reflection.
    EXPECT_NEAR(quilmo::french_wilson(0, 1e6, 100, false).f, std::sqrt(M_PI * 100) / 2, 0.05);
}

// P2_1 with two atoms: equivalents and Friedel mates of one reflection,
// with the phases the model gives each of them, merge to the phase of the
// representative; a reflection 0 k 0 with k odd is an absence.
TEST(Merge, EquivalentsTakeTheirPhasesToTheRepresentativeAndAbsencesGo) {
    quilmo::Crystal c;
    c.cell = {7.78, 8.74, 10.9, 90, 103, 90};
    c.group = quilmo::group_from_list({quilmo::parse_operator("x,y,z", "t", 1), quilmo::parse_operator("-x,y+1/2,-z", "t", 2)}, "t", 1);
    c.model.sites.resize(2);
    c.model.sites[0].fract = {0.1, 0.2, 0.3};
    c.model.sites[0].element = gemmi::El::O;
    c.model.sites[1].fract = {0.37, 0.11, 0.81};
    c.model.sites[1].element = gemmi::El::C;
    const std::vector<gemmi::Miller> images = {{3, 2, 1}, {-3, 2, -1}, {-3, -2, -1}, {3, -2, 1}};
    std::vector<gemmi::Miller> all = images;
    all.push_back({0, 3, 0});
    const auto fc = quilmo::model_structure_factors(c, all);
    EXPECT_NEAR(std::abs(fc[4]), 0, 1e-9);  // the absence
    quilmo::ReflectionFile data;
    data.phased = true;
    const double values[] = {10, 12, 11, 13};
    for (std::size_t k = 0; k < images.size(); ++k)
        data.obs.push_back({images[k], values[k], k % 2 == 0 ? 1.0 : 2.0, std::arg(fc[k]) * 180 / M_PI, 0});
    data.obs.push_back({{0, 3, 0}, 50, 1, 0, 0});
    data.obs.push_back({{0, -3, 0}, 1, 1, 0, 0});
    const quilmo::ReciprocalSymmetry sym(c.group);
    const auto m = quilmo::merge(data, sym, gemmi::UnitCell(c.cell.six()));
    ASSERT_EQ(m.unique.size(), 1u);
    const auto& u = m.unique[0];
    EXPECT_EQ(u.count, 4);
    EXPECT_NEAR(u.value, (10 + 12 / 4.0 + 11 + 13 / 4.0) / 2.5, 1e-12);
    EXPECT_NEAR(u.sigma, 1 / std::sqrt(2.5), 1e-12);
    const auto rep = quilmo::model_structure_factors(c, {u.h})[0];
    EXPECT_NEAR(std::remainder(u.phase - std::arg(rep) * 180 / M_PI, 360.0), 0, 1e-9);
    EXPECT_FALSE(u.centric);
    EXPECT_EQ(m.absences, 1);
    ASSERT_EQ(m.strong_absences.size(), 1u);
    EXPECT_EQ(m.multiple, 2);
    // R_int: |v - <v>| over both groups of more than one measurement.
    const double mean0 = u.value, mean1 = 25.5;
    EXPECT_NEAR(m.rint, (std::fabs(10 - mean0) + std::fabs(12 - mean0) + std::fabs(11 - mean0) + std::fabs(13 - mean0) +
                         2 * std::fabs(50 - mean1)) / (46 + 51),
                1e-12);
}

TEST(Grid, SizesFitTheSymmetryTheResolutionAndSmallPrimes) {
    struct Case {
        std::string hall;
        quilmo::Cell cell;
        double step;
        std::array<int, 3> hmax, grid;
    };
    const Case cases[] = {
        {"P 2yb", {7.783, 8.7364, 10.9002, 90, 102.984, 90}, 0.2, {10, 11, 14}, {40, 48, 56}},
        {"P 2yb", {7.783, 8.7364, 10.9002, 90, 102.984, 90}, 0.25, {10, 11, 14}, {32, 36, 45}},
        {"-F 4 2 3", {5.64, 5.64, 5.64, 90, 90, 90}, 0.2, {8, 8, 8}, {30, 30, 30}},
        // 6_1: c in sixths (102 has the factor 17); a and b coupled by the sixfold axis.
        {"P 61", {10, 10, 30, 90, 90, 120}, 0.3, {5, 5, 20}, {35, 35, 108}},
        // R centering in thirds; high resolution forces more points.
        {"R 3", {10, 10, 20, 90, 90, 120}, 0.5, {30, 8, 10}, {63, 63, 42}},
        // I 41/a: quarter translations along c, the fourfold couples a and b.
        {"-I 4ad", {11, 11, 5.5, 90, 90, 90}, 0.25, {6, 6, 4}, {48, 48, 24}},
    };
    for (const Case& c : cases) {
        const quilmo::Group g = quilmo::group_from_hall(c.hall, "t", 1);
        EXPECT_EQ(quilmo::choose_grid(c.cell, c.step, c.hmax, quilmo::grid_rule(g)), c.grid) << c.hall;
    }
}

// Every setting of the table: its operators and centering vectors in the
// words of the keyword file read back by the program's reader to the same
// operators, and the program's group check accepts them on the grid the
// rule gives, in a cell of the right shape.
TEST(ProgramOperators, EverySettingReadsBackAndPassesTheProgramsGroupCheck) {
    const quilmo::Cell cells[] = {
        {10, 10, 10, 90, 90, 90}, {10, 10, 15, 90, 90, 120}, {10, 10, 10, 70, 70, 70}};
    int settings = 0;
    for (const gemmi::SpaceGroup& sg : gemmi::spacegroup_tables::main) {
        const quilmo::Group g = quilmo::group_of(sg.operations());
        std::vector<std::string> ops, centers;
        for (const quilmo::Operator& op : g.ops) {
            ops.push_back(quilmo::program_words(op));
            double r[9] = {}, t[3] = {};
            quilmo::symmetry(3, quilmo::fixed(ops.back(), quilmo::kLineLen), r, t);
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) EXPECT_EQ(r[i + 3 * j], op.r(i, j)) << sg.hall << " " << ops.back();
                EXPECT_EQ(t[i], op.wrapped().t(i)) << sg.hall << " " << ops.back();
            }
        }
        for (const quilmo::Operator& c : g.centering)
            if (!c.is_identity()) centers.push_back(quilmo::program_center(c));
        const quilmo::Cell* cell = nullptr;
        for (const auto& c : cells)
            if (!cell && gemmi::UnitCell(c.six()).is_compatible_with_groupops(sg.operations(), 1e-6)) cell = &c;
        ASSERT_NE(cell, nullptr) << sg.hall;
        EXPECT_EQ(quilmo::program_symmetry_check(*cell, ops, centers, quilmo::grid_rule(g).divisor), "") << sg.hall;
        ++settings;
    }
    EXPECT_GT(settings, 500);
}

// A centric reflection's phase is phi0 or phi0 + 180 with phi0 = 180 h.t
// for the operator that sends h to -h; calculated phases go to the nearer.
TEST(Phases, CentricPhasesGoToTheirAllowedPairAndAcentricOnesStay) {
    struct Case {
        std::string hall;
        gemmi::Miller h;
        double phase, allowed;
    };
    const Case cases[] = {
        {"P 2yb", {3, 0, 2}, 179.99, 180},     // P2_1, h0l: 0 or 180
        {"P 2yb", {3, 0, 2}, -3, 0},
        {"P 2yb", {3, 1, 2}, 37, 37},          // acentric
        {"P 2ac 2ab", {0, 1, 2}, 100, 90},     // P2_12_12_1, 0kl with k odd: +-90
        {"P 2ac 2ab", {0, 1, 2}, -80, -90},
        {"P 2ac 2ab", {0, 2, 2}, 91, 180},     // k even: 0 or 180
        {"-P 2ybc", {1, 2, 3}, 12, 0},         // centrosymmetric: every reflection
    };
    for (const Case& c : cases) {
        const quilmo::ReciprocalSymmetry sym(quilmo::group_from_hall(c.hall, "t", 1));
        EXPECT_NEAR(sym.allowed_phase(c.h, c.phase), c.allowed, 1e-12) << c.hall << " " << c.h[0] << c.h[1] << c.h[2];
    }
}

// Urea's carbon alone, on 0 1/2 z of P-42_1m: hk0 with h + k odd is zero by
// the symmetry of that one site, though no absence of the group.
TEST(Phases, StructureFactorsZeroBySymmetryVanish) {
    quilmo::Crystal c;
    c.cell = {5.565, 5.565, 4.684, 90, 90, 90};
    c.group = quilmo::group_from_hall("P -4 2ab", "t", 1);
    c.model.sites.resize(1);
    c.model.sites[0].fract = {0, 0.5, 0.326};
    c.model.sites[0].element = gemmi::El::C;
    c.model.sites[0].occ = 0.25;  // crystallographic: the site has 2 of 8 images
    c.model.sites[0].u_iso = 0.5;  // large: the test is relative to the falling form factor
    const std::vector<gemmi::Miller> hkl = {{1, 2, 0}, {3, 0, 0}, {1, 1, 0}, {1, 2, 1}, {7, 6, 5}};
    const auto fc = quilmo::model_structure_factors(c, hkl);
    EXPECT_EQ(quilmo::vanishing(c, hkl, fc), (std::vector<bool>{true, true, false, false, false}));
}

// Reflections beyond lambda/2 are typing errors: a few are left out and
// named, more end the import; the user's cut leaves out silently.
TEST(Resolution, BeyondThePhysicalLimitLeftOutNamedOrRefused) {
    const gemmi::UnitCell cell(10, 10, 10, 90, 90, 90);
    auto file = [](int n_far) {
        quilmo::ReflectionFile r;
        r.file = "t.hkl";
        for (int k = 1; k <= 200; ++k) r.obs.push_back({{k % 12, 1, 0}, 10, 1, 0, k});
        for (int k = 0; k < n_far; ++k) r.obs.push_back({{0, 0, 999 - k}, 10, 1, 0, 201 + k});
        r.read = static_cast<int>(r.obs.size());
        return r;
    };
    quilmo::ReflectionFile r = file(2);
    const auto left = quilmo::apply_resolution_limit(r, cell, quilmo::resolution_limit(0.71073, "t.ins", 0.95));
    EXPECT_EQ(left.beyond, 2);
    EXPECT_EQ(left.cut, 16);  // 11 1 0 at d = 0.905 A
    EXPECT_EQ(r.obs.size(), 200u - 16u);
    EXPECT_EQ(left.warning,
              "2 reflections beyond the physical limit d = lambda/2 = 0.3554 A (lambda 0.71073 A of t.ins) left out: "
              "t.hkl, line 201: 0 0 999 (d = 0.0100 A); t.hkl, line 202: 0 0 998 (d = 0.0100 A)");
    r = file(4);
    try {
        quilmo::apply_resolution_limit(r, cell, quilmo::resolution_limit(0, "", 0));
        ADD_FAILURE() << "accepted";
    } catch (const quilmo::RunStop& s) {
        EXPECT_EQ(s.message(), "t.hkl, line 201: 4 of 204 reflections lie beyond the resolution no measurement "
                               "reaches, d = 0.1 A (no file gives the wavelength), the first 0 0 999: the wavelength "
                               "or the columns of the file are wrong");
    }
    // The possible reflections to a d_min no measurement reaches are
    // estimated, not counted one by one.
    const quilmo::ReciprocalSymmetry sym(quilmo::group_from_hall("P 1", "t", 1));
    EXPECT_TRUE(sym.possible(cell, 0.01).estimated);
    EXPECT_FALSE(sym.possible(cell, 0.5).estimated);
}

// Every F line reads back with the program's list-directed reader to the
// values written: indices of any length stay apart, values too large for
// the fixed field and sigmas too small for six decimals take an exponent.
TEST(KeywordFile, FLinesReadBackWhateverTheirValues) {
    quilmo::KeywordFile k;
    k.title = "t";
    k.perform = "fourier";
    k.cell = {10, 10, 10, 90, 90, 90};
    k.voxel = {10, 10, 10};
    k.electrons = 1.5e9;
    k.operators = {"x1 x2 x3"};
    k.outputformat = "ccp4";
    k.f = {{{-100, 1000, 5}, -1.5e8, 2e-9, 3e-9}, {{1, -2, 3}, 12.5, -3.25, 0.5}, {{-999, -999, -999}, 99999999.5, 0, 1e7}};
    std::vector<quilmo::FLine> back;
    bool in = false;
    for (const std::string& l : quilmo::split_lines(quilmo::keyword_text(k))) {
        if (l == "endf") in = false;
        if (in) {
            quilmo::FLine f;
            int h[3] = {};
            ASSERT_EQ(quilmo::listread(l, {quilmo::ReadTarget::array(h, 3), f.a, f.b, f.sigma}), quilmo::kReadOk) << l;
            f.h = {h[0], h[1], h[2]};
            back.push_back(f);
        }
        if (l == "fbegin") in = true;
    }
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].a, 1.5e9);  // F(000) first
    EXPECT_NEAR(back[0].sigma, 1e-9, 1e-15);
    for (std::size_t i = 0; i < k.f.size(); ++i) {
        EXPECT_EQ(back[i + 1].h, k.f[i].h);
        for (auto m : {&quilmo::FLine::a, &quilmo::FLine::b, &quilmo::FLine::sigma})
            EXPECT_NEAR(back[i + 1].*m, k.f[i].*m, 1e-6 * std::max(1.0, std::fabs(k.f[i].*m))) << i;
    }
}

}  // namespace
