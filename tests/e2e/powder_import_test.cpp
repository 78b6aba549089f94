// quilmo-import --pdcif on the two Rietveld samples (a laboratory X-ray
// pattern with Ka1 and Ka2 rows, a neutron pattern of two phases with a
// peak table): the sample figures (groups, members, lone reflections, the
// groups' observed values, F(000)), maximum entropy on what it writes that
// reaches its aim with the atoms on the highest peaks, and broken files that
// end with one message and write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include "support/e2e.h"

using quilmo_test::lines_of;
using quilmo_test::run_import;
using quilmo_test::run_quilmo;
using quilmo_test::TempDir;

namespace {

const std::string kPowder = std::string(QUILMO_TEST_DATA) + "/powder/";

std::string renamed(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

struct Written {
    int groups = 0, members = 0, lone = 0;
    std::vector<double> g;  // the groups' observed values, in order
    double electrons = 0;
    bool two_channel = false;
};

Written read_keyword_file(const std::string& text) {
    Written w;
    enum { none, f, g } in = none;
    for (const std::string& l : lines_of(text)) {
        std::istringstream s(l);
        std::string first;
        s >> first;
        if (first == "fbegin") in = f;
        else if (first == "gbegin") in = g;
        else if (first == "endf" || first == "endg") in = none;
        else if (first == "electrons") s >> w.electrons;
        else if (first == "2channel") w.two_channel = true;
        else if (in == g && first == "ggroup") {
            double v = 0;
            s >> v;
            w.g.push_back(v);
            ++w.groups;
        } else if (in == g) ++w.members;
        else if (in == f && l.find(" 0   0   0 ") == std::string::npos) ++w.lone;
    }
    return w;
}

// The figures of the samples' manifest: groups, members (a centrosymmetric
// phase lists no Friedel mates) and lone reflections at both tolerances for
// X-rays (d from the cell, each step divided by the d before it), the
// file's peaks for the neutron phases; the first groups' G = sqrt(sum m F^2
// / sum m); electrons, or the scattering lengths per cell in 10^-12 cm.
TEST(PowderImport, GivesTheSampleFigures) {
    struct Case {
        std::string file;
        std::vector<std::string> options;
        int groups, members, lone;
        std::vector<double> first_g;
        double electrons;
    };
    const std::vector<Case> cases = {
        {"thpp_xray.cif", {}, 110, 291, 299, {18.4992, 33.8351, 32.0936, 14.9603}, 422},
        {"thpp_xray.cif", {"--overlap", "0.002"}, 70, 508, 82, {}, 422},
        {"nacl_si_neutron.cif", {"--phase", "1"}, 7, 14, 21, {1.9497, 3.6433, 1.6104, 1.4899}, 5.2828},
        {"nacl_si_neutron.cif", {"--phase", "Si"}, 5, 10, 19, {2.0922, 1.9067, 1.8422, 2.5059}, 3.31928},
        // A row of a reflection listed again under equivalent indices is
        // the same reflection, not an overlap.
        {"nacl_twice.cif", {"--phase", "NaCl"}, 7, 14, 21, {1.9497}, 5.2828},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + (c.options.empty() ? "" : " " + c.options[0] + " " + c.options[1]));
        TempDir dir;
        std::string text = quilmo_test::slurp(kPowder + (c.file == "nacl_twice.cif" ? "nacl_si_neutron.cif" : c.file));
        if (c.file == "nacl_twice.cif") {
            const std::size_t row = text.find("\n  0   2   0 1   3 o");
            const std::string line = text.substr(row, text.find('\n', row + 1) - row);
            text.insert(row, "\n  2   0   0" + line.substr(12));
        }
        dir.write("x.cif", text);
        std::vector<std::string> args = {"mem", "--pdcif", "x.cif", "-o", "p"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = run_import(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Written w = read_keyword_file(dir.read("p.Quilmo"));
        EXPECT_EQ(w.groups, c.groups);
        EXPECT_EQ(w.members, c.members);
        EXPECT_EQ(w.lone, c.lone);
        for (std::size_t i = 0; i < c.first_g.size(); ++i) EXPECT_NEAR(w.g.at(i), c.first_g[i], 1e-4);
        EXPECT_NEAR(w.electrons, c.electrons, 0.006);
        EXPECT_FALSE(w.two_channel);  // no negative scattering length in the samples
        EXPECT_NE(r.out.find("lone reflections"), std::string::npos) << r.out;
    }
}

// Without _refln_phase_calc the phases come from the phase block's atoms:
// every structure factor written keeps the sign the refinement gives it
// (the phase is centrosymmetric), bar those too weak for a sign to matter.
TEST(PowderImport, PhasesFromTheAtomsAreTheRefinements) {
    const std::string text = quilmo_test::slurp(kPowder + "thpp_xray.cif");
    TempDir dir;
    dir.write("file.cif", text);
    dir.write("atoms.cif", renamed(text, "_refln_phase_calc", "_refln_phase_other"));
    for (const char* t : {"file", "atoms"})
        ASSERT_EQ(run_import(dir, {"mem", "--pdcif", std::string(t) + ".cif", "-o", t}).status, 0);
    auto body = [&](const std::string& name) {  // the header says where the phases came from
        std::vector<std::string> lines;
        for (const std::string& l : lines_of(dir.read(name)))
            if (l[0] != '#') lines.push_back(l);
        return lines;
    };
    const std::vector<std::string> a = body("file.Quilmo"), b = body("atoms.Quilmo");
    ASSERT_EQ(a.size(), b.size());
    int compared = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i] || a[i].rfind("title", 0) == 0) continue;
        std::istringstream x(a[i]), y(b[i]);
        int h[3], k[3];
        double fa, fb;
        ASSERT_TRUE(x >> h[0] >> h[1] >> h[2] >> fa && y >> k[0] >> k[1] >> k[2] >> fb) << a[i] << " / " << b[i];
        EXPECT_TRUE(fa == -fb && std::fabs(fa) < 1.0) << a[i] << " / " << b[i];
        ++compared;
    }
    EXPECT_LT(compared, 3);
}

// A negative scattering length in the cell asks for two density channels,
// and F(000) holds the sum with its sign; quilmo reads what is written.
TEST(PowderImport, NegativeScatteringLengthsGiveTwoChannels) {
    std::string text = quilmo_test::slurp(kPowder + "nacl_si_neutron.cif");
    text.replace(text.find("Na 0.36300"), 10, "Na -0.36300");
    TempDir dir;
    dir.write("x.cif", text);
    ASSERT_EQ(run_import(dir, {"mem", "--pdcif", "x.cif", "--phase", "NaCl", "-o", "p"}).status, 0);
    const Written w = read_keyword_file(dir.read("p.Quilmo"));
    EXPECT_TRUE(w.two_channel);
    EXPECT_NEAR(w.electrons, 4 * (0.9577 - 0.363), 0.006);
    const auto run = quilmo_test::run_quilmo_one_cycle(dir, "p");
    EXPECT_EQ(run.status, 0) << run.err;
}

// The model's sites: "type label x y z ..." rows of the phase block's
// _atom_site_ loop, which ends at its first empty line.
std::vector<gemmi::Fractional> model_sites(const std::string& cif, const std::string& block) {
    std::vector<gemmi::Fractional> sites;
    bool in_block = false, in_loop = false;
    for (const std::string& l : lines_of(cif)) {
        if (l.rfind("data_", 0) == 0) in_block = l == "data_" + block;
        if (!in_block) continue;
        if (l.rfind("_atom_site_symmetry_multiplicity", 0) == 0) {
            in_loop = true;
            continue;
        }
        if (in_loop && l.find_first_not_of(' ') == std::string::npos) break;
        if (!in_loop) continue;
        std::istringstream s(l);
        std::string type, label;
        double x, y, z;
        s >> type >> label >> x >> y >> z;
        sites.push_back(gemmi::Fractional(x, y, z));
    }
    return sites;
}

// Maximum entropy (DUAL) on what the importer writes reaches its aim, and
// every listed peak, as many as the phase has sites at least, lies within
// 0.2 A of a site of the model.
TEST(PowderImport, MaximumEntropyFindsTheModel) {
    struct Case {
        std::string file, phase, block, hm;
    };
    const std::vector<Case> cases = {
        {"thpp_xray.cif", "", "thpp_xray_phase_1", "P 1 21/n 1"},
        {"nacl_si_neutron.cif", "1", "nacl_si_neutron_phase_1", "F m -3 m"},
        {"nacl_si_neutron.cif", "2", "nacl_si_neutron_phase_2", "F d -3 m:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        TempDir dir;
        std::vector<std::string> args = {"mem", "--pdcif", kPowder + c.file, "-o", "p"};
        if (!c.phase.empty()) args.insert(args.end(), {"--phase", c.phase});
        ASSERT_EQ(run_import(dir, args).status, 0);
        const auto run = run_quilmo(dir, {"p"});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto sum = nlohmann::json::parse(dir.read("p.QLsum.json"));
        EXPECT_EQ(sum["mem"]["end"], "normal");
        EXPECT_LE(sum["mem"]["constraint"].get<double>(), sum["mem"]["aim"].get<double>() * 1.001);

        const std::vector<gemmi::Fractional> sites = model_sites(quilmo_test::slurp(kPowder + c.file), c.block);
        const auto& peaks = sum["peaks"];
        ASSERT_GE(peaks.size(), std::min<std::size_t>(sites.size(), 16));
        gemmi::UnitCell cell(sum["cell"][0], sum["cell"][1], sum["cell"][2], sum["cell"][3], sum["cell"][4],
                             sum["cell"][5]);
        cell.set_cell_images_from_spacegroup(gemmi::find_spacegroup_by_name(c.hm));
        for (const auto& p : peaks) {
            const gemmi::Fractional x(p["frac"][0], p["frac"][1], p["frac"][2]);
            double nearest = 1e9;
            for (const gemmi::Fractional& s : sites)
                nearest = std::min(nearest, std::sqrt(cell.find_nearest_image(cell.orthogonalize(s),
                                                                              cell.orthogonalize(x), gemmi::Asu::Any)
                                                          .dist_sq));
            EXPECT_LT(nearest, 0.2) << p["label"];
        }
    }
}

std::string without(std::string text, const std::string& from, const std::string& to) {
    const auto a = text.find(from);
    const auto b = text.find(to, a);
    return text.erase(a, b - a);
}


// Broken files: one message naming what is wrong, and no keyword file.
TEST(PowderImport, BrokenFilesEndWithAMessageAndWriteNothing) {
    const std::string thpp = quilmo_test::slurp(kPowder + "thpp_xray.cif");
    const std::string two = quilmo_test::slurp(kPowder + "nacl_si_neutron.cif");
    struct Case {
        std::string what, text;
        std::vector<std::string> options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no reflection loop", without(thpp, "loop_\n_refln_index_h", "_reflns_number_total"), {},
         "no reflection loop (_refln_index_h)"},
        {"a phase that is not there", two, {"--phase", "3"}, "no phase '3' in the file; its phases: 1 (NaCl, block "},
        {"several phases, none chosen", two, {}, "holds 2 phases: give --phase"},
        {"no cell", without(thpp, "_cell_length_a", "_cell_volume"), {}, "has no cell (_cell_length_a)"},
        {"no F squared", renamed(thpp, "_refln_F_squared_meas", "_refln_F_squared_extracted"), {},
         "lacks _refln_F_squared_meas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("x.cif", c.text);
        std::vector<std::string> args = {"mem", "--pdcif", "x.cif", "-o", "p"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = run_import(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists("p.Quilmo"));
    }
}

}  // namespace
