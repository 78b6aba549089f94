// quilmo-import on files with the defects real ones have, and on numbers at
// the edge of what it writes: each defective file imports as its repaired
// twin does, every keyword file written is read by quilmo, and a partial
// model's phases keep to the symmetry.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "support/e2e.h"

using quilmo_test::lines_of;
using quilmo_test::run_import;
using quilmo_test::run_quilmo_one_cycle;
using quilmo_test::slurp;
using quilmo_test::TempDir;

namespace {

const std::string kImport = std::string(QUILMO_TEST_DATA) + "/import/";

// The keyword file without its comment header, which names the files read.
std::string without_header(const std::string& text) {
    std::string out;
    for (const std::string& l : lines_of(text))
        if (l.rfind("#", 0) != 0) out += l + "\n";
    return out;
}

std::string without_lines_containing(const std::string& text, const std::string& part) {
    std::string out;
    for (const std::string& l : lines_of(text))
        if (l.find(part) == std::string::npos) out += l + "\n";
    return out;
}

// Four defects of published data sets, each in a small file beside the
// one it was made from: the import goes on (with a warning where something
// is passed over) and writes what the repaired file gives.
TEST(ImportDefects, EachDefectiveFileImportsAsItsRepairedTwin) {
    const std::string hkl = slurp(kImport + "nacl.hkl"), ins = slurp(kImport + "nacl.ins");
    struct Case {
        std::string what, defective;                   // file under tests/data/import
        std::function<std::string(std::string)> repair;  // its repaired text
        std::vector<std::string> args;                 // x.* is the file, y.* the other one
        std::string other, other_text, console;
    };
    const std::vector<Case> cases = {
        {"a model CIF without a formula: the atoms, on special positions, give the contents",
         "nacl_atoms.cif", [](std::string t) { return t + "_chemical_formula_sum 'Cl Na'\n"; },
         {"cf", "--hkl", "y.hkl", "--cell-from", "x.cif", "--seed", "1"}, "y.hkl", hkl,
         "Electrons               112 per cell (Cl4 Na4, from the atoms of x.cif)"},
        {"an .hkl whose first line is a lone CR", "nacl_cr.hkl", [&](std::string) { return hkl; },
         {"cf", "--hkl", "x.hkl", "--cell-from", "y.ins", "--seed", "1"}, "y.ins", ins, "Reflections read        61"},
        {"anisotropic rows of atoms the site list lacks", "nacl_aniso.cif",
         [](std::string t) { return without_lines_containing(t, "2' "); },
         {"mem", "--hkl", "y.hkl", "--model", "x.cif"}, "y.hkl", hkl,
         "Warning: x.cif, line 32: the anisotropic displacements of 2 atoms that the site list (_atom_site_label) "
         "does not hold are passed over: Na2', Cl2'"},
        {"one absurd index", "nacl_index.hkl", [](std::string t) { return without_lines_containing(t, " 999 "); },
         {"cf", "--hkl", "x.hkl", "--cell-from", "y.ins", "--seed", "1"}, "y.ins", ins,
         "Warning: 1 reflection beyond the physical limit d = lambda/2 = 0.3554 A (lambda 0.71073 A of y.ins) left "
         "out: x.hkl, line 5: 0 0 999 (d = 0.0056 A)"},
    };
    for (const Case& c : cases) {
        const std::string ext = c.defective.substr(c.defective.rfind('.'));
        const std::string text = slurp(kImport + c.defective);
        std::map<std::string, std::string> written;
        for (const bool repaired : {false, true}) {
            TempDir dir;
            dir.write("x" + ext, repaired ? c.repair(text) : text);
            dir.write(c.other, c.other_text);
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"-o", "s"});
            const auto r = run_import(dir, args);
            ASSERT_EQ(r.status, 0) << c.what << (repaired ? " (repaired)" : "") << ": " << r.err;
            written[repaired ? "repaired" : "defective"] = without_header(dir.read("s.Quilmo"));
            if (repaired) continue;
            EXPECT_NE(r.out.find(c.console), std::string::npos) << c.what << ":\n" << r.out;
            const auto run = run_quilmo_one_cycle(dir, "s");
            EXPECT_EQ(run.status, 0) << c.what << ": " << run.out << run.err;
            // The SHELX file the peak search writes counts the atoms the
            // contents give, not carbon for the electrons.
            if (ext == ".cif" && c.args[0] == "cf") {
                for (const char* line : {"ZERR 4 ", "SFAC Cl Na", "UNIT 4 4"})
                    EXPECT_NE(dir.read("s.res").find(line), std::string::npos) << line << "\n" << dir.read("s.res");
            }
        }
        EXPECT_EQ(written["defective"], written["repaired"]) << c.what;
    }
}

// Files whose numbers the importer must write in forms the program reads:
// deuterium, counts far from whole, a large Z, sigmas too small for six
// decimals, electrons given for contents that hold fewer; and every run
// kind from every kind of input file.
TEST(ImportNumbers, EveryKeywordFileWrittenIsReadByTheProgram) {
    const std::string ins = slurp(kImport + "sucrose.ins"), cif = slurp(kImport + "sucrose.cif");
    const std::string nacl_hkl = slurp(kImport + "nacl.hkl"), nacl_atoms = slurp(kImport + "nacl_atoms.cif");
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        const auto p = s.find(from);
        return p == std::string::npos ? s : s.replace(p, from.size(), to);
    };
    // Intensities 10^4 times larger with a sigma of 1e-6: sigma(F) about 1e-9.
    std::string precise;
    for (const std::string& l : lines_of(nacl_hkl)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%8.1f%8s\n", l.substr(0, 12).c_str(), 1e4 * std::stod(l.substr(12, 8)),
                      l.substr(0, 12) == "   0   0   0" ? "0.00" : "1.00E-06");
        precise += buf;
    }
    struct Case {
        std::string what;
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        std::string line;  // a line of the keyword file
    };
    const std::vector<Case> cases = {
        {"deuterium beside hydrogen in SFAC",
         {{"s.ins", replaced(replaced(ins, "SFAC C H O", "SFAC C H O D"), "UNIT 24 44 22", "UNIT 24 40 22 4")}},
         {"cf", "--hkl", kImport + "sucrose.hkl", "--cell-from", "s.ins"}, "composition C12 H22 O11 Z 2"},
        {"deuterium in a formula", {{"s.cif", replaced(cif, "'C12 H22 O11'", "'C12 D22 O11'")}},
         {"mem", "--hkl", kImport + "sucrose.hkl", "--model", "s.cif"}, "composition C12 H22 O11 Z 2"},
        {"counts per formula unit far from whole, a large Z",
         {{"s.cif", replaced(replaced(nacl_atoms, "_cell_formula_units_Z 4", "_cell_formula_units_Z 192"),
                             "_diffrn", "_chemical_formula_sum 'Cl0.0208333 Na0.0208333'\n_diffrn")},
          {"s.hkl", nacl_hkl}},
         {"cf", "--hkl", "s.hkl", "--cell-from", "s.cif"}, "composition Cl0.02083 Na0.02083 Z 192"},
        {"no Z: the contents per cell", {{"s.cif", replaced(nacl_atoms, "_cell_formula_units_Z 4\n", "")}, {"s.hkl", nacl_hkl}},
         {"cf+mem", "--hkl", "s.hkl", "--cell-from", "s.cif"}, "composition Cl4 Na4"},
        {"sigmas too small for six decimals", {{"s.hkl", precise}},
         {"cf", "--hkl", "s.hkl", "--cell-from", kImport + "nacl.ins", "--no-wilson"}, "composition Cl Na Z 4"},
        {"electrons beyond what the atoms hold", {{"s.hkl", nacl_hkl}},
         {"mem", "--hkl", "s.hkl", "--model", kImport + "nacl_atoms.cif", "--electrons", "120"}, "electrons 120.00"},
        // Every run kind from every kind of input file.
        {"cf from F", {}, {"cf", "--hkl", kImport + "nacl.hkl", "--cell-from", kImport + "nacl.ins", "--hklf", "3",
                           "--format", "xplor"}, "perform CF"},
        {"cf from a CIF without Wilson", {}, {"cf", "--hkl", kImport + "sucrose.hkl", "--cell-from", kImport + "sucrose.cif",
                                               "--no-wilson", "--format", "QLbinary"}, "outputformat QLbinary"},
        {"cf+mem", {}, {"cf+mem", "--hkl", kImport + "sucrose.hkl", "--cell-from", kImport + "sucrose.ins", "--format",
                        "jana"}, "perform CF+MEM"},
        {"mem from an fcf and a model CIF", {}, {"mem", "--fcf", kImport + "sucrose.fcf", "--model", kImport + "sucrose.cif",
                                                  "--algorithm", "S-S"}, "algorithm S-S AUTO 1.0"},
        {"mem from an fcf alone", {}, {"mem", "--fcf", kImport + "sucrose.fcf", "--electrons", "364", "--format", "QLascii"},
         "electrons 364.00"},
        {"mem with model phases", {}, {"mem", "--hkl", kImport + "sucrose.hkl", "--model", kImport + "sucrose.ins",
                                        "--step", "0.3", "--format", "jana+1"}, "perform MEM"},
        {"fourier", {}, {"fourier", "--fcf", kImport + "sucrose.fcf", "--model", kImport + "sucrose.ins"}, "perform fourier"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const auto& [name, text] : c.files) dir.write(name, text);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", "s", "--seed", "1"});
        const auto r = run_import(dir, args);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        const std::string k = dir.read("s.Quilmo");
        EXPECT_NE(k.find("\n" + c.line + "\n"), std::string::npos) << c.what << ":\n" << k;
        const auto run = run_quilmo_one_cycle(dir, "s");
        // One flipping cycle leaves phases that no positive density may fit
        // within the aim; DUAL then proves that and says so, which reads
        // the whole file as well.
        const bool unreachable = run.err.rfind("STOP DUAL: the aim cannot be reached: ", 0) == 0;
        EXPECT_TRUE(run.status == 0 || unreachable) << c.what << ": " << run.out << run.err;
        EXPECT_EQ(run.out.find("Error"), std::string::npos) << c.what << ": " << run.out;
    }
}

// Urea's carbon alone, on 0 1/2 z of P-42_1m: its |Fc| vanishes by symmetry
// at hk0 with h + k odd, and rounding gave those centric reflections phases
// of +-90 degrees, which DUAL refused as F-constraints that break the
// symmetry.  They are left out now, the others keep to 0 or 180.
TEST(ImportPhases, APartialModelGivesPhasesTheGroupAllows) {
    TempDir dir;
    std::string hkl;
    const double a = 5.565, c = 4.684;
    for (int h = 0; h <= 6; ++h)
        for (int k = 0; k <= 6; ++k)
            for (int l = 0; l <= 5; ++l) {
                if (h + k + l == 0 || (h * h + k * k) / (a * a) + l * l / (c * c) > 1 / (0.8 * 0.8)) continue;
                char buf[64];
                std::snprintf(buf, sizeof buf, "%4d%4d%4d%8.2f%8.2f\n", h, k, l, 100.0 + 7 * ((3 * h + 5 * k + l) % 11), 2.0);
                hkl += buf;
            }
    dir.write("u.hkl", hkl);
    dir.write("u.ins",
              "TITL urea\nCELL 0.71073 5.565 5.565 4.684 90 90 90\nZERR 2 0 0 0 0 0 0\nLATT -1\nSYMM -X,-Y,Z\n"
              "SYMM Y,-X,-Z\nSYMM -Y,X,-Z\nSYMM 0.5-X,0.5+Y,-Z\nSYMM 0.5+X,0.5-Y,-Z\nSYMM 0.5+Y,0.5+X,Z\n"
              "SYMM 0.5-Y,0.5-X,Z\nSFAC C H N O\nUNIT 2 8 4 2\nC1 1 0.0 0.5 0.3260 10.25 0.02\nHKLF 4\nEND\n");
    const auto r = run_import(dir, {"mem", "--hkl", "u.hkl", "--model", "u.ins", "-o", "u"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Note: 8 reflections left out: the model's |Fc| vanishes there by symmetry"), std::string::npos)
        << r.out;
    const auto run = run_quilmo_one_cycle(dir, "u");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
