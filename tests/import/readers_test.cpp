// The readers of quilmo-import on files written the way real ones are: a
// .res with everything a reader must pass over, fixed-column .hkl lines, and
// CIFs with uncertainties, id columns, symbols instead of operators and
// reflection loops with A and B.
#include <gtest/gtest.h>

#include <cctype>

#include <cmath>

#include "crystal/notation.h"
#include "import/cif.h"
#include "import/elements.h"
#include "import/hkl.h"
#include "import/model.h"
#include "import/shelx.h"
#include "textio/stop.h"

namespace {

using quilmo::Crystal;

TEST(ShelxReader, ResFileWithEverythingAReaderMustPassOver) {
    const std::string res =
        "TITL test in I2/m ! not a comment in a title\n"
        "CELL 0.71073  10.0 12.0 8.0 90 100 90\n"
        "ZERR 4 0.001 0.001 0.001 0 0.01 0\n"
        "LATT 2\n"
        "SYMM 0.5-X, Y, -Z   ! a comment\n"
        "SFAC C N\n"
        "SFAC Fe 11.7695 4.7611 7.3573 0.3072 3.5222 15.3535 2.3045 76.8805 1.0369 =\n"
        "  0.3463 0.8444 0.0 0.0 55.85\n"
        "UNIT 16 8 4\n"
        "REM  Q1 1 0.1 0.2 0.3 11 0.05 is a remark\n"
        "L.S. 10\nPLAN 20\nWGHT 0.1 0.2\n"
        "FVAR 0.5 0.3\n"
        "FE1 3 10.25 0.25 10.0 10.5 0.02\n"
        "C1  1 0.1 0.2 0.3 21.0 0.011 0.012 0.013 =\n"
        "   0.001 0.002 0.003\n"
        "AFIX 43\n"
        "H1  1 0.15 0.25 0.35 -21.0 -1.2\n"
        "AFIX 0\n"
        "N1  2 0.4 0.5 0.6 11 0.03\n"
        "Q1  1 0.5 0.5 0.5 11 0.05 1.23\n"
        "Q2  1 0.6 0.5 0.5 11 0.05 1.01\n"
        "HKLF 4 1 0 1 0 1 0 0 0 0 -1\n"
        "END\n"
        "C9 1 not read after END\n";
    // The text holds a title with a '!' that must stay, a continued SFAC and atom line, REM and
    // instruction lines that are not atoms, an AFIX block, Q-peaks and a line after END; each
    // check below shows one of these read or passed over.
    const Crystal c = quilmo::read_shelx(res, "t.res");
    EXPECT_EQ(c.title, " test in I2/m ! not a comment in a title");
    EXPECT_DOUBLE_EQ(c.wavelength, 0.71073);
    // CELL gives the wavelength first, then a b c alpha beta gamma, so cell[4] is beta, 100.
    EXPECT_DOUBLE_EQ(c.cell[4], 100);
    // Source lines count from 1, and CELL is the second line of the text.
    EXPECT_EQ(c.cell_source.line, 2);
    // I-centred and centrosymmetric: 1, 2-fold, their inversions; 2 lattice points.
    EXPECT_EQ(c.group.ops.size(), 4u);
    EXPECT_EQ(c.group.centering.size(), 2u);
    EXPECT_TRUE(c.group.is_centrosymmetric());
    // ops[1] is the SYMM operator, so 0.5-X comes back in CIF style as -x+1/2.
    EXPECT_EQ(quilmo::triplet(c.group.ops[1], quilmo::TripletStyle::cif), "-x+1/2,y,-z");
    // The long form's f(0) = a1 + a2 + a3 + a4 + c counts for iron.
    EXPECT_EQ(quilmo::composition_text(c.contents, false), "C16 N8 Fe4");
    EXPECT_EQ(quilmo::composition_text(c.contents, true), "C4 N2 Fe");
    // UNIT 16 8 4 over Z 4 from ZERR gives the per-unit C4 N2 Fe shown just above.
    EXPECT_DOUBLE_EQ(c.contents.composition.z, 4);
    // Each element counts with its f(0): 6 for C, 7 for N, and for Fe 11.7695 + 7.3573 + 3.5222 +
    // 2.3045 + 1.0369 = 25.9904 from the long SFAC, times the UNIT counts.
    EXPECT_NEAR(c.contents.electrons, 16 * 6 + 8 * 7 + 4 * 25.9904, 1e-9);
    // Atoms: no Q-peaks, fixed values, free variables, riding hydrogen.
    ASSERT_EQ(c.model.sites.size(), 4u);
    // FE1 has SFAC number 3, the third element named, which is the long-form iron.
    const auto& fe = c.model.sites[0];
    EXPECT_EQ(fe.label, "FE1");
    EXPECT_EQ(fe.element.name(), std::string("Fe"));
    // Written as 10.25, x is fixed, and 10 is taken off to leave 0.25; z written as 10.0 is 0.0
    // fixed the same way.
    EXPECT_DOUBLE_EQ(fe.fract.x, 0.25);
    EXPECT_DOUBLE_EQ(fe.fract.z, 0.0);
    // Occupancy 10.5 is 0.5 fixed.
    EXPECT_DOUBLE_EQ(fe.occ, 0.5);
    const auto& c1 = c.model.sites[1];
    // Occupancy 21.0 is 1 times free variable 2, the second FVAR value, 0.3.
    EXPECT_DOUBLE_EQ(c1.occ, 0.3);
    // The continuation line carries U23 U13 U12 after U11 U22 U33, so u23 is its first value and
    // u12 its last.
    EXPECT_DOUBLE_EQ(c1.aniso.u23, 0.001);
    EXPECT_DOUBLE_EQ(c1.aniso.u12, 0.003);
    // A site with anisotropic U has u_iso set to U(eq) from the cell.
    const double ueq = quilmo::u_equivalent(c1.aniso, c.cell);
    EXPECT_NEAR(c1.u_iso, ueq, 1e-12);
    const auto& h1 = c.model.sites[2];
    // Occupancy -21.0 is 1 minus free variable 2: 1 - 0.3 = 0.7.
    EXPECT_NEAR(h1.occ, 0.7, 1e-12);
    // U -1.2 rides on C1, the last atom before the AFIX 43 block: 1.2 times its U(eq).
    EXPECT_NEAR(h1.u_iso, 1.2 * ueq, 1e-12);
    EXPECT_EQ(c.hklf, 4);
    // After HKLF 4 come the scale 1 and nine matrix entries in row order.
    EXPECT_EQ(c.hklf_matrix, (std::array<double, 9>{0, 1, 0, 1, 0, 0, 0, 0, -1}));
}

TEST(HklReader, FixedColumnsImpliedDecimalsBatchesBlankLinesAndTheEndLine) {
    const std::string hkl =
        "\r\n"                                   // a CR-only line before the data
        "   \n"
        "   1   2   3  100.50    2.50   1\n"
        "  -1  -2  -3     123     250   2\n"   // no decimal point: 1.23 and 2.50
        "\n"
        "  10 -10   0  -12.00    4.00\n"
        "   2   0   0   50.00    0.00\n"       // sigma 0: left out
        "   3   0   0   50.00   -1.00\n"       // negative sigma: left out
        "   0   0   0    0.00    0.00\n"
        "   4   0   0   99.00    1.00\n";      // after the end
    // HKLF 4 reads intensities; the scale 2 multiplies value and sigma; the matrix, read by rows,
    // sends (h,k,l) to (h, k, h+l).
    const auto r = quilmo::read_hkl(hkl, "t.hkl", 4, 2.0, {1, 0, 0, 0, 1, 0, 1, 0, 1});
    EXPECT_TRUE(r.intensities);
    EXPECT_EQ(r.read, 5);
    EXPECT_EQ(r.rejected, 2);
    ASSERT_EQ(r.obs.size(), 3u);
    // The matrix makes l' = h + l = 1 + 3 = 4.
    EXPECT_EQ(r.obs[0].h, (gemmi::Miller{1, 2, 4}));
    // 100.50 times the scale 2.
    EXPECT_DOUBLE_EQ(r.obs[0].value, 201);
    // 1.23 and 2.50, each times 2.
    EXPECT_DOUBLE_EQ(r.obs[1].value, 2.46);
    EXPECT_DOUBLE_EQ(r.obs[1].sigma, 5);
    EXPECT_EQ(r.obs[2].h, (gemmi::Miller{10, -10, 10}));
    EXPECT_EQ(r.obs[2].line, 6);
    EXPECT_EQ(r.end_line, 9);
    EXPECT_EQ(r.end, "the end line 0 0 0");
    // HKLF 3 makes the same file amplitudes.
    EXPECT_FALSE(quilmo::read_hkl(hkl, "t.hkl", 3).intensities);
    // Without the end line the data end with the file.
    const auto open = quilmo::read_hkl("   1   2   3  100.50    2.50\n\n", "t.hkl", 4);
    EXPECT_EQ(open.obs.size(), 1u);
    EXPECT_EQ(open.end_line, 2);
    EXPECT_EQ(open.end, "the end of the file");
}

TEST(CifReader, ModelWithUncertaintiesIdColumnsAndAnisotropicAtoms) {
    const std::string cif =
        "data_global\n_journal_year 2020\n"
        "data_x\n"
        "_cell_length_a 7.7830(9)\n_cell_length_b 8.7364(11)\n_cell_length_c 10.9002(11)\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 102.984(11)\n_cell_angle_gamma 90\n"
        "_chemical_formula_sum 'C12 H22 O11'\n_cell_formula_units_Z 2\n"
        "loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1 'x, y, z'\n2 '-x, y+1/2, -z'\n"
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_B_iso_or_equiv\n"
        "O1 O -0.1317(2) 0.9354(2) 0.8772(1) . .\n"
        "C1 C -0.2057(3) 0.7821(3) 0.8594(2) ? 1.5\n"
        "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
        "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n"
        "O1 0.020(1) 0.018(1) 0.021(1) 0.001(1) 0.004(1) -0.002(1)\n"
        "C9' 0.02 0.02 0.02 0 0 0\n"      // disorder partners not in the site list
        "C10' 0.02 0.02 0.02 0 0 0\n"
        "_diffrn_radiation_wavelength 0.71073\n";
    // data_global holds no cell; the title is the name of the block read, x.
    const Crystal c = quilmo::read_cif_crystal(cif, "t.cif");
    EXPECT_EQ(c.title, "x");
    EXPECT_DOUBLE_EQ(c.cell[1], 8.7364);
    EXPECT_DOUBLE_EQ(c.cell[4], 102.984);
    EXPECT_EQ(c.group.order(), 2);
    EXPECT_EQ(c.group_source.line, 15);
    // C12 H22 O11 has 72 + 22 + 88 = 182 electrons, times Z 2.
    EXPECT_DOUBLE_EQ(c.contents.electrons, 364);
    EXPECT_EQ(quilmo::composition_text(c.contents, true), "C12 H22 O11");
    ASSERT_EQ(c.model.sites.size(), 2u);
    // O1 has '.' for both U and B, so its u_iso comes from its anisotropic row.
    EXPECT_DOUBLE_EQ(c.model.sites[0].aniso.u23, -0.002);
    EXPECT_NEAR(c.model.sites[0].u_iso, quilmo::u_equivalent(c.model.sites[0].aniso, c.cell), 1e-15);
    // C1 has U '?' and B 1.5, so u_iso = B / (8 pi^2).
    EXPECT_NEAR(c.model.sites[1].u_iso, 1.5 / (8 * M_PI * M_PI), 1e-15);
    EXPECT_TRUE(c.chemical_occupancies);
    EXPECT_EQ(c.model_warnings, std::vector<std::string>{
                                    "t.cif, line 36: the anisotropic displacements of 2 atoms that the site list "
                                    "(_atom_site_label) does not hold are passed over: C9', C10'"});
    // The diffraction wavelength is kept on its own; wavelength stays 0 for a CIF that gives only
    // this item.
    EXPECT_DOUBLE_EQ(c.diffrn_wavelength, 0.71073);
    EXPECT_DOUBLE_EQ(c.wavelength, 0);
}

TEST(CifReader, SymmetryFromHallOrHermannMauguinSymbolOrTableNumber) {
    struct Case {
        std::string items;
        int order, centering;
        bool centro;
    };
    const std::string cell = "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                             "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
    // The order counts centring translations: 192 = 48 x 4 for the F-centred group, 32 = 16 x 2
    // for the I-centred one; number 14 has 4 operators and an inversion.
    const Case cases[] = {
        {"_space_group_name_Hall '-F 4 2 3'\n", 192, 4, true},
        {"_symmetry_space_group_name_H-M 'P 21 21 21'\n", 4, 1, false},
        {"_space_group_name_H-M_alt 'I 41/a m d'\n", 32, 2, true},
        {"_space_group_IT_number 14\n", 4, 1, true},
    };
    for (const Case& k : cases) {
        const Crystal c = quilmo::read_cif_crystal(cell + k.items, "t.cif");
        EXPECT_EQ(c.group.order(), k.order) << k.items;
        EXPECT_EQ(static_cast<int>(c.group.centering.size()), k.centering) << k.items;
        EXPECT_EQ(c.group.is_centrosymmetric(), k.centro) << k.items;
        EXPECT_EQ(c.group_source.line, 8) << k.items;
    }
}

TEST(CifReader, ReflectionLoopWithAAndBAndValuesNotGiven) {
    const std::string cif =
        "data_r\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
        "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_meas\n_refln_F_sigma\n"
        "_refln_A_calc\n_refln_B_calc\n"
        "1 0 0 10.0 0.5 0 -3.0\n"
        "0 0 0 99 1 99 0\n"
        "0 1 1 ? 0.5 1 1\n"
        ";\n2\n;\n 1 1 4.0 0.2 -2.0 0\n";
    Crystal head;
    // head takes the cell from the reflection file; with no symmetry item group_source stays
    // unset.
    const auto r = quilmo::read_cif_reflections(cif, "t.cif", head);
    EXPECT_TRUE(head.cell_source.given());
    EXPECT_FALSE(head.group_source.given());
    // F_meas gives amplitudes, and A_calc with B_calc make the data phased.
    EXPECT_FALSE(r.intensities);
    EXPECT_TRUE(r.phased);
    // Of the four rows, the 0 0 0 row and the one with F_meas '?' give no observation, leaving
    // three read, one rejected and two kept.
    EXPECT_EQ(r.read, 3);
    EXPECT_EQ(r.rejected, 1);
    ASSERT_EQ(r.obs.size(), 2u);
    // A = 0, B = -3 gives atan2(-3, 0) = -90 degrees.
    EXPECT_DOUBLE_EQ(r.obs[0].phase, -90);
    EXPECT_EQ(r.obs[1].h, (gemmi::Miller{2, 1, 1}));
    // A = -2, B = 0 gives 180 degrees.
    EXPECT_DOUBLE_EQ(r.obs[1].phase, 180);
    // A bad value names its own line, found past the text field.
    try {
        quilmo::read_cif_reflections(cif + "3 3 3 x 1 0 0\n", "t.cif", head);
        FAIL();
    } catch (const quilmo::RunStop& s) {
        EXPECT_EQ(s.message(), "t.cif, line 23: 'x' is not a number (_refln_F_meas)");
    }
}

// Numbers that no crystal or measurement has end the reading with the file,
// the line and the number: a typing error or a column read wrongly would
// otherwise reach the keyword file.
TEST(Readers, RefuseNumbersThatNoCrystalOrMeasurementHas) {
    enum Reader { shelx, hkl, cif, fcf };
    struct Case {
        Reader reader;
        std::string text, message;
    };
    const std::string cell = "TITL t\nCELL 0.71073 10 11 12 90 90 90\n";
    const std::string cif_cell = "data_x\n_cell_length_a 10\n_cell_length_b 11\n_cell_length_c 12\n"
                                 "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
    const std::string refln = "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_meas\n_refln_F_sigma\n";
    // For gamma 179.9 and a = b = 10, |a + b| = 20 sin(0.05 degrees) = 0.0174533 A. In the .hkl
    // case the fixed four-column indices make "   3" the l index and 1.00E308 the intensity.
    const Case cases[] = {
        {shelx, "CELL 0.71073 0.3 0.3 0.3 90 90 90\n",
         "t.ins, line 1: the cell edge a = 0.3 A lies outside the range a crystal can have (1 to 10000 A)"},
        {shelx, "CELL 0.71073 10 10 4294967296 90 90 90\n",
         "t.ins, line 1: the cell edge c = 4.29497e+09 A lies outside the range a crystal can have (1 to 10000 A)"},
        {shelx, "CELL 0.71073 10 10 10 90 90 180\n", "t.ins, line 1: the cell angles must lie between 0 and 180 degrees"},
        {shelx, "CELL 0.71073 10 10 10 90 90 179.9\n",
         "t.ins, line 1: the cell has a lattice translation a + b of 0.0174533 A, shorter than any crystal's (1 A)"},
        {shelx, "CELL 1e6 10 10 10 90 90 90\n", "t.ins, line 1: the wavelength 1e6 A is no diffraction experiment's (0 to 100 A)"},
        {shelx, cell + "ZERR 2.5 0 0 0 0 0 0\n", "t.ins, line 3: Z = 2.5 (ZERR) is not a whole number of formula units from 1 up"},
        {shelx, cell + "HKLF 4 1 1 0 0 0 0 0 0 0 0\n",
         "t.ins, line 3: the HKLF matrix is singular: it would make different reflections one"},
        {shelx, cell + "HKLF 4 -1\n", "t.ins, line 3: the HKLF scale must be positive"},
        {hkl, "   1   2   31.00E308    1.00\n",
         "t.hkl, line 1: I = 1e+308 lies outside the range of a measurement (|I| <= 1e+12)"},
        {hkl, "\n   1   2   3  100.00 1.0E-30\n",
         "t.hkl, line 2: sigma(I) = 1e-30 lies outside the range of a measurement (1e-06 to 1e+12)"},
        {cif, cif_cell + "_cell_formula_units_Z 0\n",
         "t.cif, line 8: Z = 0 (_cell_formula_units_Z) is not a whole number of formula units from 1 up"},
        {cif, cif_cell + "_diffrn_radiation_wavelength -1\n", "t.cif, line 8: the wavelength -1 A is no diffraction experiment's"},
        {fcf, cif_cell + refln + "1 0 0 10 1\n2 0 0 2e7 1\n",
         "t.cif, line 15: F = 2e+07 lies outside the range of a measurement (|F| <= 1e+06)"},
    };
    for (const Case& k : cases) {
        try {
            quilmo::Crystal head;
            // Each reader is given its own file name, which begins every message.
            switch (k.reader) {
                case shelx: quilmo::read_shelx(k.text, "t.ins"); break;
                case hkl: quilmo::read_hkl(k.text, "t.hkl", 4); break;
                case cif: quilmo::read_cif_crystal(k.text, "t.cif"); break;
                case fcf: quilmo::read_cif_reflections(k.text, "t.cif", head); break;
            }
            // Getting here means the reader returned a result instead of stopping.
            ADD_FAILURE() << "accepted: " << k.text;
        } catch (const quilmo::RunStop& s) {
            EXPECT_EQ(s.message(), k.message);
        }
    }
}

// Counts as the program's composition keyword reads them: no exponent, no
// zero; deuterium counted as hydrogen.
TEST(Composition, CountsInDigitsAndPointAndDeuteriumAsHydrogen) {
    quilmo::Contents c;
    // C at 0.000000004, and a quarter of that, is too small to appear in either text.
    c.composition = quilmo::parse_formula("D2 O C0.000000004 Cl0.0833333 Na12345.67 K1000000", "t.cif", 1);
    c.composition.z = 4;
    // Dividing by Z 4 turns the cell counts into counts per formula unit.
    for (quilmo::Constituent& a : c.composition.atoms) a.count /= 4;
    // Counts below 1 keep four significant digits, 3086.4 and 12345.67 are rounded whole, and a
    // count of 1 is written bare, as O is.
    EXPECT_EQ(quilmo::composition_text(c, true), "H0.5 O0.25 Cl0.02083 Na3086 K250000");
    EXPECT_EQ(quilmo::composition_text(c, false), "H2 O Cl0.08333 Na12346 K1000000");
}

// Every element and isotope that a structure file may name and the importer
// accepts, in either case, becomes contents that the program's composition
// keyword reads with the same electrons.
TEST(Composition, EveryElementTheImporterAcceptsIsOneTheProgramReads) {
    int accepted = 0;
    for (const quilmo::Element& e : quilmo::elements()) {
        std::string upper = e.symbol;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Four spellings: the symbol as listed, upper case, upper case with a digit as in a label,
        // and the symbol with '+'.
        for (const std::string& name : {std::string(e.symbol), upper, upper + "1", std::string(e.symbol) + "+"}) {
            const quilmo::Element* named = nullptr;
            try {
                // A spelling element_named refuses is skipped, not failed; only the total below
                // counts how many pass.
                named = &quilmo::element_named(name, "t.ins", 1);
            } catch (const quilmo::RunStop&) {
                continue;
            }
            ++accepted;
            quilmo::Contents c;
            c.composition.atoms.push_back({named, 2});
            c.composition.z = 4;
            quilmo::Composition read;
            std::string error;
            // The per-unit text and " Z 4" are fed back through the program's own composition
            // parser.
            const std::string line = quilmo::composition_text(c, true) + " Z 4";
            ASSERT_TRUE(quilmo::parse_composition(line, read, error)) << name << ": " << line << ": " << error;
            // Read back, the line must give the same electrons and the atomic number of the listed
            // element.
            EXPECT_EQ(read.electrons(), c.composition.electrons()) << name;
            EXPECT_EQ(read.atoms[0].element->z, e.z) << name;
        }
    }
    // H to Cf and the hydrogen isotopes, in four spellings each.
    EXPECT_EQ(accepted, 4 * (98 + 2));
}

}  // namespace
