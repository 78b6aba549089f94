// quilmo-import --cif on one-file deposits: a CIF with the model and its
// embedded SHELX files, or with a reflection loop, gives the keyword file
// of the files it holds; broken deposits end with one message that names
// the CIF and the line inside it, and write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "support/e2e.h"

using quilmo_test::lines_of;
using quilmo_test::run_import;
using quilmo_test::slurp;
using quilmo_test::TempDir;

namespace {

const std::string kImport = std::string(QUILMO_TEST_DATA) + "/import/";

// Only the first occurrence is replaced; if `from` is absent, the text comes back unchanged, so a
// test whose pattern was not found still runs.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto p = s.find(from);
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

// Builds a CIF semicolon text field. `text` must end in a newline so that the closing ';' starts
// its own line.
std::string text_field(const std::string& tag, const std::string& text) { return tag + "\n;\n" + text + ";\n"; }

// A deposit as a refinement writes it: the CIF's head, the atoms of the
// instruction file (as the CIF lists them), and both SHELX files embedded.
std::string deposit(const std::string& ins, const std::string& hkl) {
    // The deposit keeps the CIF up to its own atom loop and writes a new loop from the instruction
    // file's atoms, so the model in the CIF and the embedded .res agree.
    const std::string cif = slurp(kImport + "sucrose.cif");
    std::string out = cif.substr(0, cif.find("loop_\n _atom_site_label")) +
                      "loop_\n _atom_site_label\n _atom_site_type_symbol\n _atom_site_fract_x\n _atom_site_fract_y\n"
                      " _atom_site_fract_z\n _atom_site_U_iso_or_equiv\n";
    for (const std::string& l : lines_of(ins)) {
        std::istringstream in(l);
        std::string label, sfac, x, y, z, occ, u;
        // Only lines with at least seven fields and a one-character SFAC number count as atoms;
        // this skips instructions such as CELL, SFAC and UNIT, and ZERR is excluded by name.
        if (!(in >> label >> sfac >> x >> y >> z >> occ >> u) || sfac.size() != 1 || label == "ZERR") continue;
        // The SFAC number indexes "CHO", which assumes the order `SFAC C H O`. For example, "3"
        // gives 'O'. The occupancy is read but left out, because the loop has no occupancy column.
        out += label + " " + "CHO"[sfac[0] - '1'] + " " + x + " " + y + " " + z + " " + u + "\n";
    }
    // The one-line fab field is there so the import emits its note that the solvent contribution
    // is not used, which the first test looks for.
    return out + text_field("_shelx_res_file", ins) + text_field("_shelx_hkl_file", hkl) +
           text_field("_shelx_fab_file", "   1   0   0    1.00    2.00\n");
}

// Lines starting with '#' are dropped so the two keyword files are compared only on their
// keywords.
std::string without_comments(const std::string& text) {
    std::string out;
    for (const std::string& l : lines_of(text))
        if (l.rfind("#", 0) != 0) out += l + "\n";
    return out;
}

// The line of the CIF on which `what` stands.
int line_of(const std::string& text, const std::string& what) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(text.find(what)), '\n'));
}

// Each case imports the same data twice, once as a deposit and once as separate files, and both
// runs must give the same keyword file.
TEST(ImportDeposit, ADepositGivesTheKeywordFileOfTheFilesItHolds) {
    const std::string ins = slurp(kImport + "sucrose.ins"), hkl = slurp(kImport + "sucrose.hkl");
    struct Case {
        std::string what;
        std::vector<std::string> deposit, files;  // the arguments of both imports
    };
    const Case cases[] = {
        {"embedded SHELX files", {"mem", "--cif", "d.cif"}, {"mem", "--hkl", "s.hkl", "--model", "s.res"}},
        {"reflection loop", {"cf", "--cif", kImport + "sucrose.fcf"}, {"cf", "--fcf", kImport + "sucrose.fcf"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("d.cif", deposit(ins, hkl));
        dir.write("s.res", ins);
        dir.write("s.hkl", hkl);
        auto args = c.deposit;
        // Different output names keep the two keyword files (d.Quilmo and f.Quilmo) from
        // overwriting each other in the shared directory.
        args.insert(args.end(), {"-o", "d"});
        const auto one = run_import(dir, args);
        ASSERT_EQ(one.status, 0) << c.what << ": " << one.err;
        args = c.files;
        args.insert(args.end(), {"-o", "f"});
        const auto two = run_import(dir, args);
        ASSERT_EQ(two.status, 0) << c.what << ": " << two.err;
        EXPECT_EQ(without_comments(dir.read("d.Quilmo")), without_comments(dir.read("f.Quilmo"))) << c.what;
        // Only the embedded case passes d.cif as the CIF; the reflection-loop case passes the .fcf
        // path, which holds no fab field.
        if (c.deposit[2] == "d.cif") {
            EXPECT_NE(one.out.find("Note: d.cif, line " + std::to_string(line_of(dir.read("d.cif"), "_shelx_fab_file")) +
                                   ": the solvent contribution (_shelx_fab_file) is not used"),
                      std::string::npos)
                << one.out;
        }
    }
}

TEST(ImportDeposit, BrokenDepositsEndWithOneMessageAndWriteNothing) {
    const std::string ins = slurp(kImport + "sucrose.ins"), hkl = slurp(kImport + "sucrose.hkl");
    // The intensity field "1.12" becomes "1.x2", so the message must point at that line of the
    // embedded reflection file, counted within the whole CIF.
    const std::string bad_number = deposit(ins, replaced(hkl, "  -9  -4  -1    1.12", "  -9  -4  -1    1.x2"));
    // An unknown SFAC element must be reported at the line of the SFAC instruction inside the
    // embedded instruction file.
    const std::string bad_element = deposit(replaced(ins, "SFAC C H O", "SFAC C H Xx"), hkl);
    const std::vector<std::string> mem = {"mem", "--cif", "d.cif", "-o", "out"};
    struct Case {
        std::string what, cif;
        std::vector<std::string> args;
        std::string message;  // the one line on the error output
    };
    const Case cases[] = {
        {"no reflections", slurp(kImport + "sucrose.cif"), mem,
         "STOP d.cif: no reflections: neither an embedded reflection file (_shelx_hkl_file) nor a reflection loop "
         "(_refln_index_h)"},
        {"no cell", "data_x\n" + text_field("_shelx_hkl_file", hkl), {"cf", "--cif", "d.cif", "-o", "out"},
         "STOP d.cif, line 2: no cell: the CIF has no _cell_length_a, and its reflection file (_shelx_hkl_file) comes "
         "without the instruction file (_shelx_res_file) that would give one"},
        {"embedded reflection file", bad_number, mem,
         "STOP d.cif (_shelx_hkl_file), line " + std::to_string(line_of(bad_number, "1.x2")) +
             ": '1.x2' is not a number (I)"},
        {"embedded instruction file", bad_element, mem,
         "STOP d.cif (_shelx_res_file), line " + std::to_string(line_of(bad_element, "SFAC C H Xx")) +
             ": unknown element 'Xx'"},
        {"a second model", deposit(ins, hkl), {"mem", "--cif", "d.cif", "--model", "d.cif", "-o", "out"},
         "STOP quilmo-import: --cif holds the model: no --model or --cell-from (see quilmo-import --help)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("d.cif", c.cif);
        const auto r = run_import(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        // The error output must be exactly the one message line, with nothing before or after it.
        EXPECT_EQ(r.err, c.message + "\n") << c.what;
        std::size_t files = 0;
        // Entries whose name starts with '.' are not counted, so only d.cif, which the test wrote
        // itself, should remain; any other file means the import wrote output.
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.path().filename().string()[0] != '.';
        EXPECT_EQ(files, 1u) << c.what << ": a file was written";
    }
}

}  // namespace
