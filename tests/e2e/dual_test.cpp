// Whole runs of algorithm DUAL: every file of a maximum-entropy run, the
// refusal of what it cannot solve, and the sucrose sample against the
// Sakata-Sato iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/e2e.h"
#include "support/point_atoms.h"

using quilmo_test::lines_of;
using quilmo_test::run_quilmo;
using quilmo_test::slurp;
using quilmo_test::TempDir;

namespace {

int count_prefix(const std::string& text, const std::string& prefix) {
    auto lines = lines_of(text);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

// The value after `prefix` on the last line that starts with it.
double last_value(const std::string& text, const std::string& prefix) {
    double v = -1e300;
    for (const auto& l : lines_of(text))
        if (l.rfind(prefix, 0) == 0) v = std::stod(l.substr(prefix.size()));
    return v;
}

std::string atoms_input(const std::string& algorithm, const std::string& more = "") {
    const std::vector<quilmo_test::Atom> atoms = {{0.10, 0.20, 0.30, 6.0}, {0.50, 0.60, 0.70, 8.0}};
    return quilmo_test::point_atom_input(
        atoms, "MEM", "initialdensity flat\nalgorithm " + algorithm + "\noutputformat QLascii\n" + more,
        {16, 2, 1.0});
}

TEST(DualRun, WritesEveryFileOfAMaximumEntropyRun) {
    TempDir dir;
    dir.write("atoms.Quilmo", atoms_input("DUAL", "memcheck 10\n"));
    auto r = run_quilmo(dir, {"atoms"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const int n = count_prefix(r.out, " Evaluation");
    ASSERT_GT(n, 1);
    const std::string log = dir.read("atoms.QLlog");
    EXPECT_EQ(count_prefix(log, "Algorithm type is set to DUAL"), 1);
    EXPECT_EQ(count_prefix(log, "DUAL: the aim is reached after " + std::to_string(n) + " evaluations."), 1);
    const std::string out = dir.read("atoms.QLout");
    EXPECT_EQ(count_prefix(out, " After " + std::string(10 - std::to_string(n).size(), ' ') +
                                    std::to_string(n) + " Cycles of iteration"),
              1);
    EXPECT_LE(last_value(out, "F-Constraint "), 1.0);
    EXPECT_LT(last_value(out, "Test 1-cos(grad S, grad C): "), 1e-3);
    EXPECT_GT(last_value(out, "Lambda (DUAL): "), 0);
    EXPECT_TRUE(dir.exists("atoms.asc"));
    EXPECT_TRUE(dir.exists("atoms_diffour.m81"));
    EXPECT_EQ(count_prefix(dir.read("atoms.QLhst"), "Start of histogram"), 1);
    EXPECT_EQ(count_prefix(dir.read("atoms.QLcheck"), "# Algorithm: DUAL"), 1);

    // The summary has one row per evaluation, the last one at the aim.
    const auto mem = nlohmann::json::parse(dir.read("atoms.QLsum.json")).at("mem");
    EXPECT_EQ(mem.at("algorithm"), "DUAL");
    EXPECT_EQ(mem.at("end"), "normal");
    EXPECT_EQ(mem.at("cycles"), n);
    const auto& rows = mem.at("table").at("rows");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(rows.back().at(0), n);
    EXPECT_LE(rows.back().at(3).get<double>(), 1.0);
    EXPECT_NEAR(rows.back().at(2).get<double>(), mem.at("R").get<double>(), 1e-9);
}

// Amplitudes twenty times what 14 electrons can give: no positive density
// meets the aim.  The run says so in one line with the lowest constraint it
// reached, writes that density and ends with status 1.
TEST(DualRun, AnAimNoPositiveDensityReachesStopsWithTheLowestConstraint) {
    std::istringstream in(atoms_input("DUAL"));
    std::string text, line;
    bool block = false;
    while (std::getline(in, line)) {
        if (line == "endf") block = false;
        std::istringstream w(line);
        int h = 0, k = 0, l = 0;
        double a = 0, b = 0, sigma = 0;
        if (block && (w >> h >> k >> l >> a >> b >> sigma) && (h || k || l)) {
            char scaled[120];
            std::snprintf(scaled, sizeof scaled, "%4d%4d%4d %14.6f %14.6f %10.4f", h, k, l, 20 * a, 20 * b,
                          sigma);
            line = scaled;
        }
        if (line == "fbegin") block = true;
        text += line + "\n";
    }
    TempDir dir;
    dir.write("atoms.Quilmo", text);
    auto r = run_quilmo(dir, {"atoms"});
    EXPECT_EQ(r.status, 1);
    const std::string start =
        "STOP DUAL: the aim cannot be reached: no positive density of this charge has a constraint below ";
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" has been written.\n"), std::string::npos) << r.err;
    EXPECT_EQ(count_prefix(r.err, "STOP"), 1);
    EXPECT_TRUE(dir.exists("atoms.asc"));
    const auto sum = nlohmann::json::parse(dir.read("atoms.QLsum.json"));
    EXPECT_EQ(sum.at("exit_status"), 1);
}

// A published atom in fractions of the cell.
struct Site {
    const char* label;
    double x, y, z;
};

// The shortest distance (A) from a fractional position to any image of the
// sites under the operators (sign and shift per axis) in an orthogonal cell.
double nearest(const std::vector<double>& f, const std::vector<Site>& sites, const double* cell,
               const std::vector<std::array<double, 6>>& ops) {
    double best = HUGE_VAL;
    for (const Site& s : sites)
        for (const auto& op : ops) {
            const double at[3] = {op[0] * s.x + op[3], op[1] * s.y + op[4], op[2] * s.z + op[5]};
            double d2 = 0;
            for (int k = 0; k < 3; ++k) {
                double d = f[static_cast<std::size_t>(k)] - at[k];
                d -= std::round(d);
                d2 += d * d * cell[k] * cell[k];
            }
            best = std::min(best, std::sqrt(d2));
        }
    return best;
}

// DUAL against the Sakata-Sato iteration on the same input: it ends at the
// aim in at most a third of the cycles with more entropy.  The sucrose
// sample (P2_1, 2199 reflections computed from the published structure)
// and measured data: the ylid, P2_12_12_1, whose strong reflections have
// the small sigmas of French-Wilson amplitudes (where the first step of
// the minimisation once left the densities it can describe and the run
// stopped after four evaluations); there the highest peaks of the map lie
// on the published atoms.
TEST(DualRun, EndsAtTheAimInAThirdOfTheSakataSatoCyclesWithMoreEntropy) {
    struct Case {
        const char* file;
        double cell[3];
        std::vector<std::array<double, 6>> ops;
        std::vector<Site> atoms;  // non-H atoms of the asymmetric unit
    };
    const std::vector<Case> cases = {
        {"sucrose_mem", {}, {}, {}},
        {"ylid_measured",
         {5.9511, 9.0275, 18.3733},
         {{1, 1, 1, 0, 0, 0}, {-1, -1, 1, 0.5, 0, 0.5}, {1, -1, -1, 0.5, 0.5, 0}, {-1, 1, -1, 0, 0.5, 0.5}},
         {{"S1", 0.19011, 0.31826, 0.74043},
          {"O2", 0.6648, 0.1975, 0.67704},
          {"O1", 0.1579, 0.5892, 0.62934},
          {"C5", 0.5673, 0.3050, 0.64992},
          {"C4", 0.6422, 0.3857, 0.58258},
          {"C2", 0.3104, 0.4984, 0.62531},
          {"C7", 0.7002, 0.5611, 0.46255},
          {"C8", 0.8508, 0.4507, 0.47762},
          {"C3", 0.4896, 0.4978, 0.56797},
          {"C11", 0.3502, 0.3239, 0.82265},
          {"C1", 0.3641, 0.3756, 0.67212},
          {"C6", 0.5139, 0.5869, 0.50746},
          {"C9", 0.8226, 0.3601, 0.53811},
          {"C10", 0.1652, 0.1229, 0.72913}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string input = slurp(std::string(QUILMO_TEST_DATA) + "/mem/" + c.file + ".Quilmo");
        ASSERT_FALSE(input.empty());
        const std::size_t at = input.find("algorithm ");
        const std::size_t eol = input.find('\n', at);
        TempDir ss, dual;
        ss.write("run.Quilmo", input.substr(0, at) + "algorithm S-S AUTO 1.0" + input.substr(eol));
        dual.write("run.Quilmo", input.substr(0, at) + "algorithm DUAL 1.0" + input.substr(eol));
        auto rs = run_quilmo(ss, {"run"});
        auto rd = run_quilmo(dual, {"run"});
        ASSERT_EQ(rs.status, 0) << rs.err;
        ASSERT_EQ(rd.status, 0) << rd.err;
        const auto sum_s = nlohmann::json::parse(ss.read("run.QLsum.json"));
        const auto sum_d = nlohmann::json::parse(dual.read("run.QLsum.json"));
        const auto &mem_s = sum_s.at("mem"), &mem_d = sum_d.at("mem");
        EXPECT_EQ(mem_d.at("end"), "normal");
        const int cycles = mem_s.at("cycles"), evaluations = mem_d.at("cycles");
        EXPECT_LE(3 * evaluations, cycles) << evaluations << " evaluations, " << cycles << " cycles";
        EXPECT_GT(mem_d.at("entropy").get<double>(), mem_s.at("entropy").get<double>());
        EXPECT_LE(mem_d.at("constraint").get<double>(), 1.0);
        EXPECT_LT(last_value(dual.read("run.QLout"), "Test 1-cos(grad S, grad C): "), 1e-2);
        const auto& peaks = sum_d.at("peaks");
        ASSERT_GE(peaks.size(), c.atoms.size());
        for (std::size_t k = 0; k < c.atoms.size(); ++k)
            EXPECT_LT(nearest(peaks[k].at("frac").get<std::vector<double>>(), c.atoms, c.cell, c.ops), 0.2)
                << "peak " << k + 1;
    }
}

}  // namespace
