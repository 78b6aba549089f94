// quilmo-import --prior model: the procrystal prior holds F(000), the
// keyword file names it, and maximum entropy from it reaches its aim; what
// cannot have such a prior ends with one message and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/e2e.h"

using quilmo_test::lines_of;
using quilmo_test::run_import;
using quilmo_test::TempDir;

namespace {

// Test inputs that the two prior tests share: the sucrose reflections, model and fcf file.
const std::string kImport = std::string(QUILMO_TEST_DATA) + "/import/";

TEST(ImportPrior, TheProcrystalPriorHoldsFZeroAndMaximumEntropyFromItReachesItsAim) {
    TempDir dir;
    const auto imp = run_import(dir, {"mem", "--hkl", kImport + "sucrose.hkl", "--model", kImport + "sucrose.cif",
                                      "--prior", "model", "-o", "s"});
    ASSERT_EQ(imp.status, 0) << imp.err;
    const std::string keywords = dir.read("s.Quilmo");
    // The two keywords must stand on consecutive lines, with the prior named after the -o title.
    EXPECT_NE(keywords.find("\ninitialdensity QLascii\ninitialfile s_prior.asc\n"), std::string::npos) << keywords;
    const std::vector<std::string> lines = lines_of(dir.read("s_prior.asc"));
    // Four header lines, then the 40 x 48 x 56 grid at six values a line, rounded up: 107520
    // values give 17920 lines, 17924 in all.
    ASSERT_EQ(lines.size(), 4u + (40 * 48 * 56 + 5) / 6);
    double total = 0, lowest = 1;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        // Because lowest starts at 1, the check below only shows that every pixel is positive, not
        // what the smallest value is.
        for (double v = 0; in >> v;) total += v, lowest = std::min(lowest, v);
    }
    // The prior's pixels sum to F(000), so the density starts with the cell's whole scattering.
    EXPECT_NEAR(total, 364, 1e-6);
    EXPECT_GT(lowest, 0);
    const auto run = quilmo_test::run_quilmo(dir, {"s"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto mem = nlohmann::json::parse(dir.read("s.QLsum.json")).at("mem");
    EXPECT_EQ(mem.at("end"), "normal");
    // Unlike the powder runs, no tolerance is allowed on the aim here.
    EXPECT_LE(mem.at("constraint").get<double>(), mem.at("aim").get<double>());
}

TEST(ImportPrior, WhatCannotHaveAPriorEndsWithOneMessageAndWritesNothing) {
    const std::string hkl = kImport + "sucrose.hkl", cif = kImport + "sucrose.cif";
    // The model cut just before its atom-site loop, so the file keeps what precedes the atoms and
    // has none.
    const std::string text = quilmo_test::slurp(cif), bare = text.substr(0, text.find("loop_\n _atom_site_label"));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Shared by a cf run and by a mem run whose cell comes from --cell-from without a model.
    const std::string usage = "STOP quilmo-import: --prior model is the prior of a mem run with a model (--model or "
                              "--cif) (see quilmo-import --help)\n";
    const Case cases[] = {
        {{"cf", "--hkl", hkl, "--model", cif, "--prior", "model"}, usage},
        {{"mem", "--hkl", hkl, "--cell-from", cif, "--prior", "model"}, usage},
        {{"mem", "--hkl", hkl, "--model", cif, "--prior", "flat"},
         "STOP quilmo-import: --prior takes one value, model (see quilmo-import --help)\n"},
        {{"mem", "--fcf", kImport + "sucrose.fcf", "--model", "bare.cif", "--prior", "model"},
         "STOP bare.cif: --prior model needs the atoms of a model, and there are none\n"},
        {{"mem", "--hkl", hkl, "--model", cif, "--prior", "model"},
         "STOP s_prior.asc exists already; give --force to overwrite it\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Every case starts with a foreign s_prior.asc, so each case also checks that a failing
        // run leaves it untouched. The last case needs it to exist in order to trigger the
        // refusal.
        dir.write("s_prior.asc", "mine\n");
        dir.write("bare.cif", bare);
        auto args = c.args;
        args.insert(args.end(), {"-o", "s"});
        const auto r = run_import(dir, args);
        EXPECT_EQ(r.status, 1) << c.message;
        // Exact equality: stderr holds this one line and nothing more.
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(dir.exists("s.Quilmo")) << c.message;
        EXPECT_EQ(dir.read("s_prior.asc"), "mine\n");
    }
}

}  // namespace
