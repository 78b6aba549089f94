// quilmo-import on the files a refinement leaves behind, and quilmo on what
// it writes: the sample figures, the symmetry as the hand-written inputs
// give it, maximum entropy from an .fcf and charge flipping from an .hkl
// that find the structure, model phases that match the refinement's, and
// broken files that end with one message and write nothing.  Every keyword
// file written here is run by quilmo (for a cycle at least), which reads it
// without an error.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "input/reader.h"
#include "support/e2e.h"
#include "support/map_peaks.h"
#include "support/op.h"
#include "textio/lengths.h"
#include "textio/text.h"

using quilmo_test::lines_of;
using quilmo_test::run_import;
using quilmo_test::run_quilmo;
using quilmo_test::slurp;
using quilmo_test::TempDir;

namespace {

const std::string kData = std::string(QUILMO_TEST_DATA) + "/";
const std::string kImport = kData + "import/";

// Only the first occurrence is replaced. If `from` is absent the text comes back unchanged, so a
// case whose pattern no longer matches quietly runs on the unedited file.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto p = s.find(from);
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

// The lines of a keyword file between `begin` and `end`.
std::vector<std::string> block(const std::string& text, const std::string& begin, const std::string& end) {
    // Marker lines are never returned: `end` is tested before the push and `begin` after it. For
    // the lines "symmetry", "  x1 x2 x3", "endsymmetry" this gives just {"  x1 x2 x3"}. A missing
    // `begin` gives an empty list, a missing `end` runs to the end of the text, and a second block
    // with the same markers is appended to the first.
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : lines_of(text)) {
        if (l == end) in = false;
        if (in) out.push_back(l);
        if (l == begin) in = true;
    }
    return out;
}

// Operators and centering vectors as the program reads them, translations
// reduced into [0, 1), as sets.
std::set<quilmo::Operator> operator_set(const std::string& text, const char* begin, const char* end, bool centers) {
    // The identity always goes into a center set, so the set is the same whether or not a file
    // lists the zero vector.
    std::set<quilmo::Operator> ops;
    if (centers) ops.insert(quilmo::Operator::identity(3));
    for (const std::string& l : block(text, begin, end)) {
        // `r` starts as the unit matrix and `t` at zero. A centering line fills only `t`, so each
        // center becomes a pure translation.
        double r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {};
        if (centers)
            quilmo::centervec(quilmo::fixed(l, quilmo::kLineLen), 3, t);
        else
            quilmo::symmetry(3, quilmo::fixed(l, quilmo::kLineLen), r, t);
        // The accessor reads `r` column by column (index i + 3*j). The result is an optional.
        const auto o = quilmo::operator_of(3, [&](int i, int j) { return r[i + 3 * j]; }, [&](int i) { return t[i]; });
        // A line that gives no operator counts as a failure here and is left out of the set, so
        // the set comparison also fails.
        EXPECT_TRUE(o) << l;
        // Wrapping reduces translations into [0, 1), so for example y-1/2 and y+1/2 give the same
        // operator and the set comparison sees no difference.
        if (o) ops.insert(o->wrapped());
    }
    return ops;
}

// The F block: h k l -> (A, B).
std::map<std::array<int, 3>, std::pair<double, double>> fblock(const std::string& text) {
    // Rows are read as h k l A B. A row with fewer fields keeps zeros in the fields it lacks. A
    // repeated h k l overwrites the earlier entry.
    std::map<std::array<int, 3>, std::pair<double, double>> f;
    for (const std::string& l : block(text, "fbegin", "endf")) {
        std::istringstream in(l);
        std::array<int, 3> h{};
        double a = 0, b = 0;
        in >> h[0] >> h[1] >> h[2] >> a >> b;
        f[h] = {a, b};
    }
    return f;
}

// Whole-line equality, unlike find: padding must match exactly, and "Unique 1769" is not found in
// "Unique 17690".
bool has_line(const std::string& text, const std::string& line) {
    for (const std::string& l : lines_of(text))
        if (l == line) return true;
    return false;
}

// The two operators of P2_1 (x,y,z and -x,y+1/2,-z), the group of the sucrose files, used below
// for peak search and image distances.
const std::vector<quilmo::Operator> kP21 = {quilmo_test::op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}),
                                            quilmo_test::op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5, 0})};

TEST(ImportSamples, FiguresOfBothSamplesAndTheSymmetryOfTheHandWrittenInputs) {
    struct Sample {
        std::string name, unique, dmin, electrons, handwritten;
    };
    const Sample samples[] = {
        {"sucrose", "1769", "0.7693 A", "364 per cell", kData + "mem/sucrose_mem.Quilmo"},
        {"nacl", "35", "0.6306 A", "112 per cell", kImport + "nacl_mem.Quilmo"},
    };
    for (const Sample& s : samples) {
        TempDir dir;
        // Imports each sample for charge flipping and compares the printed figures and the
        // symmetry with a keyword file written by hand for the same crystal.
        const auto r = run_import(dir, {"cf", "--hkl", kImport + s.name + ".hkl", "--cell-from", kImport + s.name + ".ins",
                                        "-o", s.name});
        ASSERT_EQ(r.status, 0) << r.err;
        // The label is padded to a fixed column, and has_line needs the exact spacing.
        EXPECT_TRUE(has_line(r.out, "Unique                  " + s.unique)) << r.out;
        EXPECT_TRUE(has_line(r.out, "d_min                   " + s.dmin)) << r.out;
        // find, not has_line, because the Electrons line may go on past the count.
        EXPECT_NE(r.out.find("Electrons               " + s.electrons), std::string::npos) << r.out;
        const std::string mine = dir.read(s.name + ".Quilmo"), theirs = slurp(s.handwritten);
        // Compared as sets, so the order of operators and whole-cell shifts of translations do not
        // matter, only the group.
        EXPECT_EQ(operator_set(mine, "symmetry", "endsymmetry", false),
                  operator_set(theirs, "symmetry", "endsymmetry", false))
            << s.name;
        EXPECT_EQ(operator_set(mine, "centers", "endcenters", true), operator_set(theirs, "centers", "endcenters", true))
            << s.name;
        // The first symmetry line written is the identity in the program's x1 x2 x3 notation.
        EXPECT_EQ(block(mine, "symmetry", "endsymmetry").front(), "  x1 x2 x3");
        // The centro line must agree with the hand-written file: yes when that file says so,
        // otherwise no.
        EXPECT_TRUE(has_line(mine, theirs.find("centro yes") != std::string::npos ? "centro yes" : "centro no"));
        // F(000) = electrons stands first.
        std::istringstream f000(block(mine, "fbegin", "endf").front());
        // The indices start at 1, so a row that fails to parse also fails the check that F(000)
        // has index 0 0 0.
        int h = 1, k = 1, l = 1;
        double a = 0;
        f000 >> h >> k >> l >> a;
        EXPECT_EQ(h * h + k * k + l * l, 0);
        // The amplitude is rounded and compared with the printed count: for sucrose, 364.0 gives
        // "364 per cell".
        EXPECT_EQ(std::to_string(std::lround(a)) + " per cell", s.electrons);
        EXPECT_EQ(quilmo_test::run_quilmo_one_cycle(dir, s.name).status, 0) << s.name;
    }
}

TEST(ImportMem, FcfToMaximumEntropyReachesTheAimWithPeaksOnTheAtoms) {
    const auto atoms = quilmo_test::heavy_atoms(slurp(kData + "chargeflip/sucrose_atoms.txt"));
    // Sucrose has 23 non-hydrogen atoms (C12 O11). The peak search below asks for that many
    // maxima.
    ASSERT_EQ(atoms.size(), 23u);
    // The same .fcf and model run under both MEM algorithms, and each must end normally with the
    // same map quality.
    for (const std::string algorithm : {"DUAL", "S-S"}) {
        TempDir dir;
        const auto imp = run_import(dir, {"mem", "--fcf", kImport + "sucrose.fcf", "--model", kImport + "sucrose.cif",
                                          "-o", "s", "--format", "QLascii", "--algorithm", algorithm});
        ASSERT_EQ(imp.status, 0) << imp.err;
        const auto run = run_quilmo(dir, {"s"});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto sum = nlohmann::json::parse(dir.read("s.QLsum.json"));
        const auto& mem = sum.at("mem");
        EXPECT_EQ(mem.at("algorithm"), algorithm);
        EXPECT_EQ(mem.at("end"), "normal");
        // The constraint must reach the aim of 1.0, with a tolerance of 1e-3 for the printed
        // value.
        EXPECT_LE(mem.at("constraint").get<double>(), 1.0 + 1e-3) << algorithm;
        EXPECT_LT(mem.at("R").get<double>(), 0.03) << algorithm;
        const auto map = quilmo_test::read_ascii_map(dir.read("s.asc"));
        // Finds 23 maxima that are distinct under the P2_1 operators.
        const auto peaks = quilmo_test::unique_maxima(map, kP21, 23);
        ASSERT_EQ(peaks.size(), 23u);
        for (const auto& p : peaks) {
            // `d` starts huge so the first image distance always replaces it.
            double d = 1e9;
            // Each peak's distance to its nearest atom, over symmetry images, must be at most
            // 0.15.
            for (const auto& a : atoms) d = std::min(d, quilmo_test::image_distance(map.cell, kP21, p.x, a));
            EXPECT_LE(d, 0.15) << algorithm << " peak of height " << p.height;
        }
    }
}

TEST(ImportMem, PhasesFromTheModelAgreeWithTheRefinementsToOneDegree) {
    TempDir dir;
    // Phases here come from the model CIF, not from the .fcf, and are then checked against the
    // refinement's phi(calc).
    const auto r = run_import(dir, {"mem", "--hkl", kImport + "sucrose.hkl", "--model", kImport + "sucrose.cif", "-o", "s"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto f = fblock(dir.read("s.Quilmo"));
    // The .fcf's rows: h k l Fo^2 sigma Fc phi(calc).
    std::vector<std::pair<std::array<int, 3>, std::pair<double, double>>> calc;
    double fmax = 0;
    for (const std::string& l : lines_of(slurp(kImport + "sucrose.fcf"))) {
        std::istringstream in(l);
        std::array<int, 3> h{};
        double i = 0, s = 0, fc = 0, phi = 0;
        // Lines that do not hold seven numbers, such as the CIF header and loop names, are
        // skipped.
        if (!(in >> h[0] >> h[1] >> h[2] >> i >> s >> fc >> phi)) continue;
        calc.push_back({h, {fc, phi}});
        fmax = std::max(fmax, fc);
    }
    // 1769 matches the unique count the sucrose import prints above.
    ASSERT_EQ(calc.size(), 1769u);
    int compared = 0;
    for (const auto& [h, c] : calc) {
        // Reflections below a tenth of the largest Fc are not compared.
        if (c.first < 0.1 * fmax) continue;
        const auto it = f.find(h);
        ASSERT_NE(it, f.end()) << h[0] << " " << h[1] << " " << h[2];
        // The phase is atan2(B, A), in degrees.
        const double phi = std::atan2(it->second.second, it->second.first) * 180 / M_PI;
        // remainder wraps the difference into [-180, 180]. For example, 179.5 against -179.8
        // differ by 359.3, which wraps to -0.7 and passes.
        EXPECT_LE(std::fabs(std::remainder(phi - c.second, 360.0)), 1.0) << h[0] << " " << h[1] << " " << h[2];
        ++compared;
    }
    // At least 500 comparisons, so the check cannot pass on a nearly empty set.
    EXPECT_GT(compared, 500);
    EXPECT_EQ(quilmo_test::run_quilmo_one_cycle(dir, "s").status, 0);
}

TEST(ImportCF, HklAndInsGiveAMapThatHoldsTheStructure) {
    TempDir dir;
    const auto imp = run_import(dir, {"cf", "--hkl", kImport + "sucrose.hkl", "--cell-from", kImport + "sucrose.ins", "-o",
                                      "s", "--seed", "1", "--format", "QLascii"});
    ASSERT_EQ(imp.status, 0) << imp.err;
    // Each of these settings must appear as a whole line of the keyword file.
    for (const char* line : {"randomseed 1", "normalize local", "cfrestart AUTO", "searchlog summary"})
        EXPECT_TRUE(has_line(dir.read("s.Quilmo"), line)) << line;
    const auto run = run_quilmo(dir, {"s"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto atoms = quilmo_test::heavy_atoms(slurp(kData + "chargeflip/sucrose_atoms.txt"));
    const int found = quilmo_test::p21_atoms_on_peaks(quilmo_test::read_ascii_map(dir.read("s.asc")), atoms);
    // At least 80 % of the atoms must sit on peaks, kept in integers. With 23 atoms, 19 pass (190
    // >= 184) and 18 fail (180 < 184).
    EXPECT_GE(found * 10, static_cast<int>(atoms.size()) * 8) << found << " of " << atoms.size();

    // The solution's SHELX file is a model the importer reads back: its
    // labelled atoms phase the measured data with R1 of a first model.
    const auto back = run_import(dir, {"mem", "--hkl", kImport + "sucrose.hkl", "--model", "s.res", "-o", "back"});
    ASSERT_EQ(back.status, 0) << back.err;
    const auto at = back.out.find("R1 = ");
    ASSERT_NE(at, std::string::npos) << back.out;
    // stod reads the number right after "R1 = " and stops at the first character that is not part
    // of it.
    EXPECT_LT(std::stod(back.out.substr(at + 5)), 0.3) << back.out;
}

// The Wilson scale puts the amplitudes on the absolute scale, so the
// maximum-entropy part of CF+MEM takes F(000) = electrons and reaches its
// aim (DUAL, the importer's default).
TEST(ImportCF, CfPlusMemFromAnHklEndsAtItsAim) {
    TempDir dir;
    const auto imp = run_import(dir, {"cf+mem", "--hkl", kImport + "sucrose.hkl", "--cell-from",
                                      kImport + "sucrose.ins", "-o", "s", "--seed", "2", "--format", "QLascii"});
    ASSERT_EQ(imp.status, 0) << imp.err;
    // F(000) for the maximum-entropy stage is the electron count, because the Wilson scale made
    // the amplitudes absolute.
    EXPECT_TRUE(has_line(dir.read("s.Quilmo"), "cff000 electrons"));
    const auto run = run_quilmo(dir, {"s"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto sum = nlohmann::json::parse(dir.read("s.QLsum.json"));
    EXPECT_EQ(sum.at("mem").at("end"), "normal");
    // The constraint must not exceed the aim recorded in the summary.
    EXPECT_LE(sum.at("mem").at("constraint").get<double>(), sum.at("mem").at("aim").get<double>());
}

TEST(ImportErrors, BrokenFilesEndWithOneMessageAndWriteNothing) {
    const std::string ins = slurp(kImport + "sucrose.ins"), hkl = slurp(kImport + "sucrose.hkl");
    const std::string fcf = slurp(kImport + "sucrose.fcf"), cif = slurp(kImport + "sucrose.cif");
    // Cell and symmetry alone: no formula, no atoms.
    const std::string bare_cif = replaced(cif.substr(0, cif.find("loop_\n _atom_site_label")), "_chemical_formula_sum 'C12 H22 O11'\n", "");
    // Shared argument lists: charge flipping from s.hkl and s.ins, and MEM from s.fcf and s.cif,
    // both writing "out".
    const std::vector<std::string> cf = {"cf", "--hkl", "s.hkl", "--cell-from", "s.ins", "-o", "out"};
    const std::vector<std::string> mem = {"mem", "--fcf", "s.fcf", "--model", "s.cif", "-o", "out"};
    struct Case {
        std::string what;
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        std::string message;  // the start of the one line on the error output
    };
    const Case cases[] = {
        {"number", {{"s.hkl", replaced(hkl, "  -9  -4  -1    1.12", "  -9  -4  -1    1.x2")}, {"s.ins", ins}}, cf,
         "STOP s.hkl, line 11: '1.x2' is not a number (I)"},
        {"no cell", {{"s.hkl", hkl}, {"s.ins", "TITL x\nSFAC C\nUNIT 4\nHKLF 4\n"}}, cf, "STOP s.ins: no CELL instruction"},
        {"element", {{"s.hkl", hkl}, {"s.ins", replaced(ins, "SFAC C H O", "SFAC C H Xx")}}, cf,
         "STOP s.ins, line 6: unknown element 'Xx'"},
        {"operator", {{"s.hkl", hkl}, {"s.ins", replaced(ins, "SYMM -X,Y+1/2,-Z", "SYMM -X,Q,-Z")}}, cf,
         "STOP s.ins, line 5: '-X,Q,-Z' is not a symmetry operator"},
        {"not a group",
         {{"s.hkl", hkl},
          {"s.ins", replaced(replaced(ins, "SYMM -X,Y+1/2,-Z", "SYMM -X,-Y,Z\nSYMM X,-Y,Z"), "102.984", "90.000")}},
         cf,
         "STOP s.ins, line 4: the symmetry operators do not form a group for this cell: Error, the list of operators "
         "is incomplete! Product of operators  2 and  3 was not found in the list."},
        {"no reflections", {{"s.hkl", "   0   0   0    0.00    0.00\n"}, {"s.ins", ins}}, cf,
         "STOP s.hkl, line 1: no reflections; the reading stopped at the end line 0 0 0\n"},
        {"absurd indices",
         {{"s.hkl", "   1   0   0   10.00    1.00\n   0   0 999   10.00    1.00\n   0 999   0   10.00    1.00\n"
                    " 999   0   0   10.00    1.00\n   0 999 999   10.00    1.00\n"},
          {"s.ins", ins}},
         cf,
         "STOP s.hkl, line 2: 4 of 5 reflections lie beyond the physical limit d = lambda/2 = 0.3554 A (lambda "
         "0.71073 A of s.ins), the first 0 0 999: the wavelength or the columns of the file are wrong\n"},
        {"impossible cell", {{"s.hkl", hkl}, {"s.ins", replaced(ins, "CELL 0.71073 7.7830", "CELL 0.71073 0.3")}}, cf,
         "STOP s.ins, line 2: the cell edge a = 0.3 A lies outside the range a crystal can have (1 to 10000 A)\n"},
        {"counts", {{"s.hkl", hkl}, {"s.ins", replaced(ins, "UNIT 24 44 22", "UNIT 24 1e308 22")}}, cf,
         "STOP s.ins, line 7: the cell contents (SFAC/UNIT) count 1e+308 atoms of H, more than a cell of 722.2"},
        {"electrons", {{"s.hkl", hkl}, {"s.ins", ins}},
         {"cf", "--hkl", "s.hkl", "--cell-from", "s.ins", "-o", "out", "--electrons", "1e300"},
         "STOP command line: 1e+300 electrons per cell (--electrons), more than a cell of 722.2"},
        {"no contents for a Wilson plot", {{"s.hkl", hkl}, {"s.cif", bare_cif}},
         {"cf", "--hkl", "s.hkl", "--cell-from", "s.cif", "-o", "out"},
         "STOP s.cif: a Wilson plot needs the contents of the cell (SFAC/UNIT, a formula and Z, or atoms); give "
         "them, or --no-wilson\n"},
        {"no phases", {{"s.hkl", hkl}, {"s.ins", ins}}, {"mem", "--hkl", "s.hkl", "--cell-from", "s.ins", "-o", "out"},
         "STOP s.hkl: a MEM run needs phases"},
        {"loop value", {{"s.fcf", replaced(fcf, "  -9   0   2        5.13", "  -9   0   2        abc")}, {"s.cif", cif}},
         mem, "STOP s.fcf, line 36: 'abc' is not a number (_refln_F_squared_meas)"},
        {"cif syntax", {{"s.fcf", fcf}, {"s.cif", replaced(cif, "'C12 H22 O11'", "'C12 H22 O11")}}, mem,
         "STOP s.cif, line 2: not a CIF"},
        {"cif group",
         {{"s.fcf", fcf}, {"s.cif", replaced(cif, " '-x,y+1/2,-z'", " '-x,y+1/2,-z'\n 'x+1/2,y,z+1/2'")}},
         mem, "STOP s.cif, line 16: the symmetry operators do not close into a group: '-x+1/2,y+1/2,-z+1/2' is missing"},
        {"cif element", {{"s.fcf", fcf}, {"s.cif", replaced(cif, "'C12 H22 O11'", "'C12 H22 Q11'")}}, mem,
         "STOP s.cif, line 2: unknown element 'Q'"},
        {"no electrons", {{"s.fcf", fcf}}, {"mem", "--fcf", "s.fcf", "-o", "out"},
         "STOP s.fcf: the electrons per cell are not known"},
        {"no electrons in the structure file", {{"s.fcf", fcf}, {"s.cif", bare_cif}}, mem,
         "STOP s.cif: the electrons per cell are not known"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const auto& [name, text] : c.files) dir.write(name, text);
        const auto r = run_import(dir, c.args);
        // Every broken input must end the import with status 1.
        EXPECT_EQ(r.status, 1) << c.what;
        // rfind at position 0 checks that the error output starts with the expected message.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.what << ": " << r.err;
        // Exactly one newline means one line of error output.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        std::size_t files = 0;
        // Counts entries whose names do not start with a dot. Only the input files were written,
        // so any extra entry is an output the failed import left behind.
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.path().filename().string()[0] != '.';
        EXPECT_EQ(files, c.files.size()) << c.what << ": a file was written";
    }
}

TEST(ImportFiles, AnExistingKeywordFileIsReplacedOnlyWithForce) {
    TempDir dir;
    dir.write("s.Quilmo", "mine\n");
    const std::vector<std::string> args = {"cf", "--hkl", kImport + "nacl.hkl", "--cell-from", kImport + "nacl.ins", "-o", "s"};
    const auto r = run_import(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "STOP s.Quilmo exists already; give --force to overwrite it\n");
    // The refused run must leave the existing file untouched.
    EXPECT_EQ(dir.read("s.Quilmo"), "mine\n");
    std::vector<std::string> forced = args;
    forced.push_back("--force");
    // The same arguments with --force must succeed and replace the file.
    ASSERT_EQ(run_import(dir, forced).status, 0);
    EXPECT_TRUE(has_line(dir.read("s.Quilmo"), "perform CF"));
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.path().filename().string()[0] != '.';
    // The inputs are read from the data folder, so s.Quilmo is the only file in the scratch
    // folder.
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(quilmo_test::run_quilmo_one_cycle(dir, "s").status, 0);
}

TEST(ImportFiles, CellsThatDifferBetweenTwoFilesGiveAWarningInBothPlaces) {
    TempDir dir;
    // 7.7930 against 7.7830 is a difference of about 0.128 %, above the 0.1 % threshold, so the
    // warning must appear.
    dir.write("m.cif", replaced(slurp(kImport + "sucrose.cif"), "_cell_length_a 7.7830", "_cell_length_a 7.7930"));
    const auto r = run_import(dir, {"mem", "--fcf", kImport + "sucrose.fcf", "--model", "m.cif", "-o", "s"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string warning = "the cells of m.cif and " + kImport + "sucrose.fcf differ by more than 0.1 %";
    // The warning must be the first thing on the standard output.
    EXPECT_EQ(r.out.rfind("Warning: " + warning, 0), 0u) << r.out;
    // The same warning is also written as a comment line in the keyword file.
    EXPECT_NE(dir.read("s.Quilmo").find("# warning: the cells of m.cif and"), std::string::npos);
    // The cell written is that of the model file m.cif, with the changed edge 7.7930.
    EXPECT_TRUE(has_line(dir.read("s.Quilmo"), "cell 7.7930 8.7364 10.9002 90.000 102.984 90.000"));
    EXPECT_EQ(quilmo_test::run_quilmo_one_cycle(dir, "s").status, 0);
}

}  // namespace
