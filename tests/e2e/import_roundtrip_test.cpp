// Every kind of keyword file that quilmo-import writes is read by quilmo
// without an input error: each run kind from each kind of input file, the
// options that change what is written, and cell contents that name the
// hydrogen isotope.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"

using quilmo_test::lines_of;
using quilmo_test::run_import;
using quilmo_test::run_quilmo;
using quilmo_test::slurp;
using quilmo_test::TempDir;

namespace {

const std::string kImport = std::string(QUILMO_TEST_DATA) + "/import/";

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto p = s.find(from);
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

TEST(ImportRoundTrip, EveryKeywordFileTheImporterWritesIsReadWithoutAnInputError) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // without -o; files in the scratch folder
    };
    const Case cases[] = {
        {"cf from hkl and ins", {"cf", "--hkl", "nacl.hkl", "--cell-from", "nacl.ins", "--seed", "1"}},
        {"cf without Wilson", {"cf", "--hkl", "sucrose.hkl", "--cell-from", "sucrose.cif", "--no-wilson"}},
        {"cf from F", {"cf", "--hkl", "nacl.hkl", "--cell-from", "nacl.ins", "--hklf", "3", "--format", "xplor"}},
        {"cf with deuterium", {"cf", "--hkl", "nacl.hkl", "--cell-from", "nacld.ins", "--format", "QLbinary"}},
        {"cf+mem", {"cf+mem", "--hkl", "sucrose.hkl", "--cell-from", "sucrose.ins", "--format", "jana"}},
        {"mem from fcf and cif", {"mem", "--fcf", "sucrose.fcf", "--model", "sucrose.cif", "--algorithm", "S-S"}},
        {"mem from fcf and ins", {"mem", "--fcf", "sucrose.fcf", "--model", "sucrose.ins", "--format", "jana+1"}},
        {"mem from fcf alone", {"mem", "--fcf", "sucrose.fcf", "--electrons", "364", "--format", "QLascii"}},
        {"mem with model phases", {"mem", "--hkl", "sucrose.hkl", "--model", "sucrose.cif", "--step", "0.3"}},
        {"mem with electrons", {"mem", "--hkl", "sucrose.hkl", "--model", "sucrose.ins", "--electrons", "364"}},
        {"fourier", {"fourier", "--fcf", "sucrose.fcf", "--model", "sucrose.ins"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const char* f : {"nacl.hkl", "nacl.ins", "sucrose.hkl", "sucrose.ins", "sucrose.cif", "sucrose.fcf"})
            dir.write(f, slurp(kImport + f));
        // SHELX names deuterium D among the elements of SFAC.
        dir.write("nacld.ins", replaced(replaced(slurp(kImport + "nacl.ins"), "SFAC Cl Na", "SFAC Cl Na D"),
                                        "UNIT 4 4", "UNIT 4 4 1"));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", "t"});
        const auto imported = run_import(dir, args);
        ASSERT_EQ(imported.status, 0) << c.name << ": " << imported.err;
        // A cycle limit of 0 reads and checks the whole input and sets the
        // run up, without iterating.
        const auto r = run_quilmo(dir, {"t", "0"});
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        for (const std::string& l : lines_of(r.out)) EXPECT_EQ(l.find("rror"), std::string::npos) << c.name << ": " << l;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

}  // namespace
