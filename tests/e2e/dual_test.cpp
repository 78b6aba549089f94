// Whole runs of algorithm DUAL: every file of a maximum-entropy run, the
// refusal of what it cannot solve, and the sucrose sample against the
// Sakata-Sato iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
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

// Aims no positive density reaches: amplitudes twenty times what 14
// electrons can give, and a G group three times F(000), which no group of
// a positive density of 14 electrons exceeds: C >= (42 - 14)^2 / 64 =
// 12.25 (sigma 1, 63 F-constraints and 2 members, less one); and
// amplitudes within F(000) that contradict each other, F(100) = 0.9 F(000)
// and F(200) = -0.9 F(000) (mean cos 2 pi x 0.9 makes mean cos 4 pi x at
// least 2 0.9^2 - 1 = 0.62), where a direction of the dual proves it.  The run says so in one line
// with that bound and the lowest constraint it reached, writes that density
// and ends with status 1.
TEST(DualRun, AnAimNoPositiveDensityReachesStopsWithAProvenBound) {
    std::istringstream in(atoms_input("DUAL"));
    std::string amplitudes, line;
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
        amplitudes += line + "\n";
    }
    struct Case {
        const char* name;
        std::string input;
        double bound;  // the bound the message states, or 0 where only its size is known
    };
    const std::vector<Case> cases = {
        {"F amplitudes", amplitudes, 0},
        {"G group", atoms_input("DUAL") + "gbegin\nggroup 42.0 1.0\n3 0 0\n0 3 0\nendg\n", 12.25},
        {"contradicting amplitudes",
         "title contradiction\ncell 10 10 10 90 90 90\nvoxel 8 8 8\nelectrons 10\ninitialdensity flat\n"
         "algorithm DUAL\noutputformat QLascii\ncentro no\nsymmetry\nx1 x2 x3\nendsymmetry\n"
         "fbegin\n0 0 0 10 0 0.1\n1 0 0 9 0 0.2\n2 0 0 -9 0 0.2\nendf\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("atoms.Quilmo", c.input);
        auto r = run_quilmo(dir, {"atoms"});
        EXPECT_EQ(r.status, 1);
        const std::string start =
            "STOP DUAL: the aim cannot be reached: no positive density of this charge has a constraint "
            "below ";
        ASSERT_EQ(r.err.rfind(start, 0), 0u) << r.err;
        const double bound = std::stod(r.err.substr(start.size()));
        EXPECT_GT(bound, 1.0);
        if (c.bound > 0) {
            EXPECT_NEAR(bound, c.bound, 1e-3 * c.bound);
        }
        EXPECT_NE(r.err.find(" has been written.\n"), std::string::npos) << r.err;
        EXPECT_EQ(count_prefix(r.err, "STOP"), 1);
        EXPECT_TRUE(dir.exists("atoms.asc"));
        const auto sum = nlohmann::json::parse(dir.read("atoms.QLsum.json"));
        EXPECT_EQ(sum.at("exit_status"), 1);
        EXPECT_EQ(sum.at("mem").at("end"), "aim unreachable");
    }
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

// The F-constraints of nacl_mem (Fm-3m) whose h^2 + k^2 + l^2 another
// one shares become G groups, as a powder pattern overlaps them: G =
// sqrt(sum m |F|^2 / sum m), m the number of positions of the cubic orbit.
std::string cubic_groups(const std::string& input) {
    std::istringstream in(input);
    std::string head, line;
    std::map<int, std::vector<std::array<double, 5>>> shells;
    bool block = false;
    while (std::getline(in, line)) {
        if (line == "endf") block = false;
        if (!block) {
            if (line != "fbegin" && line != "endf") head += line + "\n";
            if (line == "fbegin") block = true;
            continue;
        }
        std::istringstream w(line);
        std::array<double, 5> r{};
        double sigma = 0;
        w >> r[0] >> r[1] >> r[2] >> r[3] >> r[4] >> sigma;
        shells[static_cast<int>(r[0] * r[0] + r[1] * r[1] + r[2] * r[2])].push_back(r);
    }
    auto mult = [](const std::array<double, 5>& r) {
        std::set<std::array<int, 3>> images;
        std::array<int, 3> h = {static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2])};
        std::sort(h.begin(), h.end());
        do {
            for (int s = 0; s < 8; ++s)
                images.insert({s & 1 ? -h[0] : h[0], s & 2 ? -h[1] : h[1], s & 4 ? -h[2] : h[2]});
        } while (std::next_permutation(h.begin(), h.end()));
        return static_cast<double>(images.size());
    };
    std::string f = "fbegin\n", g = "gbegin\n";
    char text[160];
    for (const auto& [s2, shell] : shells) {
        if (shell.size() == 1 || s2 == 0) {
            for (const auto& r : shell) {
                std::snprintf(text, sizeof text, "%4d%4d%4d %14.6f %14.6f %10.4f\n", static_cast<int>(r[0]),
                              static_cast<int>(r[1]), static_cast<int>(r[2]), r[3], r[4],
                              s2 == 0 ? 0.2 : 0.02 * std::hypot(r[3], r[4]) + 0.2);
                f += text;
            }
            continue;
        }
        double sm = 0, sf = 0;
        for (const auto& r : shell) {
            sm += mult(r);
            sf += mult(r) * (r[3] * r[3] + r[4] * r[4]);
        }
        const double gv = std::sqrt(sf / sm);
        std::snprintf(text, sizeof text, "ggroup %.6f %.4f\n", gv, 0.02 * gv + 0.2);
        g += text;
        for (const auto& r : shell) {
            std::snprintf(text, sizeof text, "%4d%4d%4d\n", static_cast<int>(r[0]), static_cast<int>(r[1]),
                          static_cast<int>(r[2]));
            g += text;
        }
    }
    return head + f + "endf\n" + g + "endg\n";
}

// DUAL against the Sakata-Sato iteration on the same input: it ends at the
// aim in at most a third of the cycles with more entropy, on every kind of
// input.  The sucrose sample (P2_1, 2199 reflections computed from the
// published structure); measured data, the ylid (P2_12_12_1), whose strong
// reflections have the small sigmas of French-Wilson amplitudes, where the
// highest peaks of the map lie on the published atoms; NaCl with G groups;
// sucrose with the constraint of order 4 and weights F^2; sucrose with two
// channels; and sucrose from a prior, the Fourier synthesis of its data
// with the negative values cut, with prior structure factors beyond the
// data.  That last one takes S-S some 4000 cycles, so S-S is only shown
// not to end within three times DUAL's evaluations.
TEST(DualRun, EndsAtTheAimInAThirdOfTheSakataSatoCyclesWithMoreEntropy) {
    struct Case {
        const char* name;
        const char* file;  // tests/data/mem/<file>.Quilmo
        std::string more;  // keyword lines added to the input
        bool groups = false, fourier_prior = false;
        double cell[3] = {};
        std::vector<std::array<double, 6>> ops = {};
        std::vector<Site> atoms = {};  // non-H atoms of the asymmetric unit
    };
    const std::vector<Case> cases = {
        {"sucrose", "sucrose_mem", ""},
        {"ylid, measured",
         "ylid_measured",
         "",
         false,
         false,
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
        {"NaCl, G groups", "nacl_mem", "", true},
        {"sucrose, order 4, weights F^2", "sucrose_mem", "conorder 4\nconweight F2\n"},
        {"sucrose, two channels", "sucrose_mem", "2channel yes\n"},
        {"sucrose, Fourier prior, prior structure factors", "sucrose_mem", "priorsf 0.7 0.9 0.05\n", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input = slurp(std::string(QUILMO_TEST_DATA) + "/mem/" + c.file + ".Quilmo");
        ASSERT_FALSE(input.empty());
        if (c.groups) input = cubic_groups(input);
        const std::size_t at = input.find("algorithm ");
        const std::size_t eol = input.find('\n', at);
        auto with = [&](const std::string& algorithm) {
            std::string text = input.substr(0, at) + algorithm + "\n" + c.more + input.substr(eol + 1);
            if (c.fourier_prior)
                text.replace(text.find("initialdensity flat"), 19,
                             "initialdensity QLascii\ninitialfile four.asc\ncorrection cut");
            return text;
        };
        TempDir ss, dual;
        if (c.fourier_prior) {
            // The Fourier synthesis of the data (sucrose_mem writes QLascii).
            std::string four = input;
            four.replace(four.find("perform MEM"), 11, "perform fourier");
            for (const TempDir* d : {&ss, &dual}) {
                d->write("four.Quilmo", four);
                ASSERT_EQ(run_quilmo(*d, {"four"}).status, 0);
            }
        }
        dual.write("run.Quilmo", with("algorithm DUAL 1.0"));
        auto rd = run_quilmo(dual, {"run"});
        ASSERT_EQ(rd.status, 0) << rd.err;
        const auto sum_d = nlohmann::json::parse(dual.read("run.QLsum.json"));
        const auto& mem_d = sum_d.at("mem");
        EXPECT_EQ(mem_d.at("end"), "normal");
        EXPECT_LE(mem_d.at("constraint").get<double>(), 1.0);
        // Where K is C the angle test follows the gap; weights and stiff
        // priors weigh directions the gap hardly sees.
        if (c.more.empty() && !c.fourier_prior) {
            EXPECT_LT(last_value(dual.read("run.QLout"), "Test 1-cos(grad S, grad C): "), 1e-2);
        }
        const int evaluations = mem_d.at("cycles");

        ss.write("run.Quilmo", with("algorithm S-S AUTO 1.0"));
        if (c.fourier_prior) {
            ASSERT_EQ(run_quilmo(ss, {"run", std::to_string(3 * evaluations)}).status, 0);
            EXPECT_EQ(nlohmann::json::parse(ss.read("run.QLsum.json")).at("mem").at("end"), "cycle limit");
        } else {
            auto rs = run_quilmo(ss, {"run"});
            ASSERT_EQ(rs.status, 0) << rs.err;
            const auto mem_s = nlohmann::json::parse(ss.read("run.QLsum.json")).at("mem");
            const int cycles = mem_s.at("cycles");
            EXPECT_LE(3 * evaluations, cycles) << evaluations << " evaluations, " << cycles << " cycles";
            EXPECT_GT(mem_d.at("entropy").get<double>(), mem_s.at("entropy").get<double>());
        }
        const auto& peaks = sum_d.at("peaks");
        ASSERT_GE(peaks.size(), c.atoms.size());
        for (std::size_t k = 0; k < c.atoms.size(); ++k)
            EXPECT_LT(nearest(peaks[k].at("frac").get<std::vector<double>>(), c.atoms, c.cell, c.ops), 0.2)
                << "peak " << k + 1;
    }
}

}  // namespace
