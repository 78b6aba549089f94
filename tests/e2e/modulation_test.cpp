// A (3+1)-D crystal of atoms on known strings, from its structure factors
// to the modulation table: the amplitudes and phases of its main and
// satellite reflections (integrated over the internal coordinate) go into a
// keyword file, and the Fourier run must give back every atom's average
// position and displacement terms; quilmo-plot draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/e2e.h"

using nlohmann::json;
using quilmo_test::run_quilmo;
using quilmo_test::TempDir;

namespace {

using Vec3 = std::array<double, 3>;

// One term of a displacement, A along a, b, c.
struct Term {
    int n;
    Vec3 cos, sin;
};

struct Atom {
    const char* label;
    Vec3 xb;
    double z;
    std::vector<Term> terms;
};

const Vec3 kCell = {4.0, 4.2, 6.0};  // also the example's
const Vec3 kQ = {0.13, 0, 0.2917};
constexpr double kSigma = 0.3;    // A, the width of every Gaussian atom
constexpr double kStolMax = 0.9;  // sin(theta)/lambda of the data, 1/A
constexpr int kOrder = 2;         // the highest satellite order

const std::vector<Atom> kAtoms = {
    {"Sr1", {0.1, 0.2, 0.3}, 38, {}},
    {"Ti1", {0.6, 0.7, 0.25}, 22, {{1, {0.10, 0, 0}, {0, 0.06, 0}}}},
    {"O1", {0.3, 0.65, 0.7}, 8, {{1, {0.03, 0, 0}, {0, 0, 0.08}}, {2, {0, 0.05, 0}, {0.04, 0, 0}}}},
};

Vec3 displacement(const Atom& a, double xb4) {
    Vec3 u{};
    for (const Term& t : a.terms)
        for (std::size_t i = 0; i < 3; ++i)
            u[i] += (t.cos[i] * std::cos(2 * M_PI * t.n * xb4) + t.sin[i] * std::sin(2 * M_PI * t.n * xb4)) /
                    kCell[i];
    return u;
}

// F(h k l m) = sum over the atoms of the integral over xb4 of
// f(|H|) exp 2 pi i (h.xb + H.u(xb4) + m xb4), H = h + m q: the superspace
// point (xb + u, xb4 + q.u) of each string.
std::complex<double> structure_factor(const std::array<int, 4>& h) {
    const Vec3 big = {h[0] + h[3] * kQ[0], h[1] + h[3] * kQ[1], h[2] + h[3] * kQ[2]};
    double s2 = 0;
    for (std::size_t i = 0; i < 3; ++i) s2 += big[i] * big[i] / (kCell[i] * kCell[i]);
    constexpr int kSteps = 96;
    std::complex<double> f = 0;
    for (const Atom& a : kAtoms) {
        std::complex<double> sum = 0;
        for (int k = 0; k < kSteps; ++k) {
            const double xb4 = (k + 0.5) / kSteps;
            const Vec3 u = displacement(a, xb4);
            double phase = h[3] * xb4;
            for (std::size_t i = 0; i < 3; ++i) phase += h[i] * a.xb[i] + big[i] * u[i];
            sum += std::polar(1.0, 2 * M_PI * phase);
        }
        f += a.z * std::exp(-2 * M_PI * M_PI * kSigma * kSigma * s2) * sum / double(kSteps);
    }
    return f;
}

// The keyword file: P1 in superspace, one reflection of each Friedel pair.
std::string keyword_file() {
    std::string text =
        "title modulated strings\nperform fourier"
        "\ndimension 4\nrealdimension 3\ncell 4.0 4.2 6.0 90 90 90\nvoxel 20 21 30 12\n"
        "qvectors\n0.13 0 0.2917\nendqvectors\nelectrons 68\ninitialdensity flat\nalgorithm S-S\n"
        "outputformat QLbinary\ncentro no\ncomposition Sr Ti O\nsymmetry\nx1 x2 x3 x4\nendsymmetry\nfbegin\n";
    char line[160];
    for (int m = -kOrder; m <= kOrder; ++m)
        for (int h = -8; h <= 8; ++h)
            for (int k = -8; k <= 8; ++k)
                for (int l = -11; l <= 11; ++l) {
                    const std::array<int, 4> hklm = {h, k, l, m};
                    // One of each Friedel pair: the first nonzero index positive.
                    int first = 0;
                    for (int v : hklm)
                        if (first == 0) first = v;
                    if (first <= 0) continue;
                    const Vec3 big = {h + m * kQ[0], k + m * kQ[1], l + m * kQ[2]};
                    double s2 = 0;
                    for (std::size_t i = 0; i < 3; ++i) s2 += big[i] * big[i] / (kCell[i] * kCell[i]);
                    if (std::sqrt(s2) / 2 > kStolMax) continue;
                    const std::complex<double> f = structure_factor(hklm);
                    std::snprintf(line, sizeof line, "%d %d %d %d %.6f %.6f %.6f\n", h, k, l, m, f.real(),
                                  f.imag(), 0.01 * std::abs(f) + 0.01);
                    text += line;
                }
    return text + "endf\n";
}

// The summary's modulation array of a run of `keywords` in `dir`.
json run_modulation(const TempDir& dir, const std::string& keywords) {
    dir.write("mod.Quilmo", keywords);
    const auto r = run_quilmo(dir, {"mod"});
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(dir.read("mod.QLsum.json")).value("modulation", json::array());
}

// The atom of that label, null when there is none.
json labelled(const json& atoms, const std::string& label) {
    for (const json& a : atoms)
        if (a.at("label") == label) return a;
    return nullptr;
}

TEST(Modulation, AFourierMapGivesBackTheStrings) {
    TempDir dir;
    const json atoms = run_modulation(dir, keyword_file());
    ASSERT_EQ(atoms.size(), kAtoms.size()) << atoms;
    for (const Atom& a : kAtoms) {
        SCOPED_TRACE(a.label);
        const json got = labelled(atoms, a.label);
        ASSERT_FALSE(got.is_null());
        for (std::size_t i = 0; i < 3; ++i) {
            const double d = got.at("average")[i].get<double>() - a.xb[i];
            EXPECT_LT(std::fabs(d - std::round(d)) * kCell[i], 0.01) << "axis " << i;
        }
        EXPECT_TRUE(got.at("crenel").is_null());
        ASSERT_EQ(got.at("displacement").size(), std::size_t(kOrder));
        for (const json& t : got.at("displacement")) {
            const int n = t.at("q")[0];
            Term want{n, {}, {}};
            for (const Term& w : a.terms)
                if (w.n == n) want = w;
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_NEAR(t.at("cos")[i].get<double>(), want.cos[i], 0.01)
                    << "order " << n << " axis " << i;
                EXPECT_NEAR(t.at("sin")[i].get<double>(), want.sin[i], 0.01)
                    << "order " << n << " axis " << i;
            }
        }
    }

    // The picture of the strings: u(xb4) and the x4-x_i section through the
    // superspace map of the run.
    const std::string root = std::string(QUILMO_TEST_DATA) + "/../..";
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && /usr/bin/python3 '" + root +
                           "/scripts/quilmo-plot' mod > made")
                              .c_str()),
              0);
    EXPECT_EQ(dir.read("made"), "mod_modulation.png\n");
    EXPECT_EQ(dir.read("mod_modulation.png").compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
}

// The (3+1)-D example, a perovskite-like structure of Pmmm(00g)s00 with
// first-harmonic displacements along a (Sr 0.100 cos, Ti 0.060 cos, O
// 0.030 cos + 0.080 sin, in A): the Fourier map of its 848 unique
// reflections (sin(theta)/lambda <= 0.7, satellites to the second order)
// and its maximum-entropy map give every atom at its site or an image of
// it, and its amplitude, within 0.01 A.  The coordinates the mirrors fix
// come out exact, and so do the zeros of the terms along b, which the
// mirror x1 -x2 x3 x4 through every site forbids.
TEST(Modulation, TheExampleStringsComeBackFromItsFourierAndMaxentMaps) {
    struct Site {
        const char* label;
        Vec3 xb;
        int fixed;         // the coordinates the site symmetry fixes: the first ones
        double amplitude;  // A along a
    };
    const Site sites[] = {
        {"Sr1", {0, 0, 0}, 3, 0.100}, {"Ti1", {0.5, 0.5, 0.5}, 3, 0.060}, {"O1", {0, 0.5, 0.27}, 2, 0.0854}};
    const std::string fourier =
        quilmo_test::slurp(std::string(QUILMO_TEST_DATA) + "/../../examples/mod4d_fourier.Quilmo");
    const std::size_t at = fourier.find("perform fourier");
    ASSERT_NE(at, std::string::npos);
    for (const char* perform : {"fourier", "MEM"}) {
        SCOPED_TRACE(perform);
        TempDir dir;
        const json atoms =
            run_modulation(dir, std::string(fourier).replace(at, 15, std::string("perform ") + perform));
        ASSERT_EQ(atoms.size(), 3u) << atoms;
        for (const Site& site : sites) {
            SCOPED_TRACE(site.label);
            const json got = labelled(atoms, site.label);
            ASSERT_FALSE(got.is_null());
            // The images of the site under the mirrors of mmm.
            double nearest = 1e9;
            for (int signs = 0; signs < 8; ++signs) {
                double s = 0;
                for (std::size_t i = 0; i < 3; ++i) {
                    const double x = (signs >> i & 1 ? -1 : 1) * site.xb[i];
                    const double d = got.at("average")[i].get<double>() - x;
                    s += std::pow((d - std::round(d)) * kCell[i], 2);
                }
                nearest = std::min(nearest, std::sqrt(s));
            }
            EXPECT_LT(nearest, 0.01);
            for (int i = 0; i < site.fixed; ++i)
                EXPECT_EQ(got.at("average")[i].get<double>(), site.xb[i]) << i;
            for (const json& t : got.at("displacement")) {
                EXPECT_EQ(t.at("cos")[1].get<double>(), 0) << t;
                EXPECT_EQ(t.at("sin")[1].get<double>(), 0) << t;
            }
            const json& first = got.at("displacement").at(0);
            EXPECT_EQ(first.at("q"), json::array({1}));
            EXPECT_NEAR(std::hypot(first.at("cos")[0].get<double>(), first.at("sin")[0].get<double>()),
                        site.amplitude, 0.01);
            for (std::size_t i = 1; i < 3; ++i) {
                EXPECT_NEAR(first.at("cos")[i].get<double>(), 0, 0.01);
                EXPECT_NEAR(first.at("sin")[i].get<double>(), 0, 0.01);
            }
        }
    }
}

// The (3+2)-D example, P-1 with q1 = 0.31 a* and q2 = 0.27 b* + 0.1 c*,
// Ba and Cu 3.4 A apart on strings of both internal directions, a cross
// term and a second harmonic (scripts/modulated-sample mod5d, 12343
// unique reflections to sin(theta)/lambda 0.7, satellites to the second
// order): the Fourier map gives every term of each atom within 0.01 A and
// its average position within 0.01 A.  The map may put an atom at its
// inversion image -xb, whose string is -u(-xb4): the cos terms turn sign.
TEST(Modulation, TheTwoWaveVectorExampleGivesBackBothInternalDirections) {
    struct Wave {
        std::vector<int> q;
        Vec3 cos, sin;  // A
    };
    struct Site {
        const char* label;
        Vec3 xb;
        std::vector<Wave> terms;
    };
    const Vec3 cell = {5.0, 5.5, 6.0};
    const Site sites[] = {
        {"Ba1",
         {0.1, 0.2, 0.3},
         {{{1, 0}, {0.080, 0, 0.024}, {0, 0.055, 0}}, {{0, 1}, {0, 0.066, 0}, {0.030, 0, 0.048}}}},
        {"Cu1",
         {0.6, 0.7, 0.2},
         {{{1, 0}, {0, 0, 0.072}, {0.050, 0, 0}},
          {{0, 1}, {0.040, 0, 0}, {0, 0.077, 0}},
          {{1, 1}, {0, 0.022, 0}, {0, 0, 0}},
          {{2, 0}, {0, 0, 0}, {0.020, 0, 0}}}},
    };
    TempDir dir;
    const json atoms = run_modulation(
        dir, quilmo_test::slurp(std::string(QUILMO_TEST_DATA) + "/../../examples/mod5d_fourier.Quilmo"));
    ASSERT_EQ(atoms.size(), 2u) << atoms;
    for (const Site& site : sites) {
        SCOPED_TRACE(site.label);
        const json got = labelled(atoms, site.label);
        ASSERT_FALSE(got.is_null());
        // The site or its image, whichever the map holds.
        double off[2] = {0, 0};
        for (int image = 0; image < 2; ++image)
            for (std::size_t i = 0; i < 3; ++i) {
                const double d = got.at("average")[i].get<double>() - (image ? -1 : 1) * site.xb[i];
                off[image] += std::pow((d - std::round(d)) * cell[i], 2);
            }
        const double sign = off[0] <= off[1] ? 1 : -1;
        EXPECT_LT(std::sqrt(std::min(off[0], off[1])), 0.01);
        // Six harmonics: (1 0) (0 1) (2 0) (1 1) (1 -1) (0 2).
        ASSERT_EQ(got.at("displacement").size(), 6u);
        for (const json& t : got.at("displacement")) {
            Wave want{t.at("q").get<std::vector<int>>(), {}, {}};
            for (const Wave& w : site.terms)
                if (w.q == want.q) want = w;
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_NEAR(t.at("cos")[i].get<double>(), sign * want.cos[i], 0.01)
                    << t.at("q") << " axis " << i;
                EXPECT_NEAR(t.at("sin")[i].get<double>(), want.sin[i], 0.01) << t.at("q") << " axis " << i;
            }
        }
    }
}

}  // namespace
