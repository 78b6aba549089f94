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

const std::string kImport = std::string(QUILMO_TEST_DATA) + "/import/";
const std::string kPowder = std::string(QUILMO_TEST_DATA) + "/powder/";

// The prior holds what the keyword file's electrons line holds: electrons
// for X-rays, the sum of the scattering lengths for a neutron pattern.
TEST(ImportPrior, TheProcrystalPriorHoldsFZeroAndMaximumEntropyFromItReachesItsAim) {
    struct Case {
        std::vector<std::string> args;
        std::size_t voxels;
        std::string electrons;
    };
    const Case cases[] = {
        {{"--hkl", kImport + "sucrose.hkl", "--model", kImport + "sucrose.cif"}, 40 * 48 * 56, "364.00"},
        {{"--pdcif", kPowder + "thpp_xray.cif"}, 36 * 80 * 50, "422.00"},
        {{"--pdcif", kPowder + "nacl_si_neutron.cif", "--phase", "NaCl"}, 30 * 30 * 30, "5.28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        TempDir dir;
        std::vector<std::string> args = {"mem"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--prior", "model", "-o", "s"});
        const auto imp = run_import(dir, args);
        ASSERT_EQ(imp.status, 0) << imp.err;
        const std::string keywords = dir.read("s.Quilmo");
        EXPECT_NE(keywords.find("\ninitialdensity QLascii\ninitialfile s_prior.asc\n"), std::string::npos) << keywords;
        EXPECT_NE(keywords.find("\nelectrons " + c.electrons + "\n"), std::string::npos);
        const std::vector<std::string> lines = lines_of(dir.read("s_prior.asc"));
        ASSERT_EQ(lines.size(), 4u + (c.voxels + 5) / 6);
        double total = 0, lowest = 1;
        for (std::size_t i = 4; i < lines.size(); ++i) {
            std::istringstream in(lines[i]);
            for (double v = 0; in >> v;) total += v, lowest = std::min(lowest, v);
        }
        EXPECT_NEAR(total, std::stod(c.electrons), 1e-6);
        EXPECT_GT(lowest, 0);
        const auto run = quilmo_test::run_quilmo(dir, {"s"});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto mem = nlohmann::json::parse(dir.read("s.QLsum.json")).at("mem");
        EXPECT_EQ(mem.at("end"), "normal");
        EXPECT_LE(mem.at("constraint").get<double>(), mem.at("aim").get<double>());
    }
}

TEST(ImportPrior, WhatCannotHaveAPriorEndsWithOneMessageAndWritesNothing) {
    const std::string hkl = kImport + "sucrose.hkl", cif = kImport + "sucrose.cif";
    const std::string text = quilmo_test::slurp(cif), bare = text.substr(0, text.find("loop_\n _atom_site_label"));
    std::string negative = quilmo_test::slurp(kPowder + "nacl_si_neutron.cif");
    negative.replace(negative.find("Na 0.36300"), 10, "Na -0.36300");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string usage = "STOP quilmo-import: --prior model is the prior of a mem run with a model (--model, "
                              "--cif or --pdcif) (see quilmo-import --help)\n";
    const Case cases[] = {
        {{"cf", "--hkl", hkl, "--model", cif, "--prior", "model"}, usage},
        {{"mem", "--hkl", hkl, "--cell-from", cif, "--prior", "model"}, usage},
        {{"mem", "--hkl", hkl, "--model", cif, "--prior", "flat"},
         "STOP quilmo-import: --prior takes one value, model (see quilmo-import --help)\n"},
        {{"mem", "--fcf", kImport + "sucrose.fcf", "--model", "bare.cif", "--prior", "model"},
         "STOP bare.cif: --prior model needs the atoms of a model, and there are none\n"},
        {{"mem", "--pdcif", "negative.cif", "--phase", "NaCl", "--prior", "model"},
         "STOP negative.cif: --prior model: the cell holds negative scattering lengths (a two-channel run), and the "
         "prior is one positive density\n"},
        {{"mem", "--hkl", hkl, "--model", cif, "--prior", "model"},
         "STOP s_prior.asc exists already; give --force to overwrite it\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("s_prior.asc", "mine\n");
        dir.write("bare.cif", bare);
        dir.write("negative.cif", negative);
        auto args = c.args;
        args.insert(args.end(), {"-o", "s"});
        const auto r = run_import(dir, args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(dir.exists("s.Quilmo")) << c.message;
        EXPECT_EQ(dir.read("s_prior.asc"), "mine\n");
    }
}

}  // namespace
