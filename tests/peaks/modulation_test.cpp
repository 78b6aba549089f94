// The modulation functions of (3+1)- and (3+2)-D maps made from atoms on
// known strings: the peak search of the run finds the average structure, follows
// every atom through the sections and must give back the average
// positions, the Fourier terms of the displacements and the crenels the
// map was made from.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "gauss_map.h"
#include "peaks/search.h"
#include "support/crystal.h"
#include "support/e2e.h"
#include "textio/text.h"

using namespace quilmo;

namespace {

// A displacement term in A along a, b, c.
struct Term {
    Vec3 cos{}, sin{};
};

// An atom on a string: average position xb, electrons z, the terms of its
// displacement by harmonic (one integer per wave vector), present for xb4
// in [from, from + width) along the first internal direction;
// drawn `off` its average position (the map of a site sampled off it).
struct StringAtom {
    Vec3 xb;
    double z;
    std::map<std::vector<int>, Term> terms;
    double from = 0, width = 1;
    Vec3 off{};
};

// A crystal: its wave vectors, the grid points along each internal axis,
// the satellites of its reflections and atoms, and the generators of its
// superspace group but the identity (none: P1).  The atoms of a group stand on sites whose
// symmetry takes each one's string onto itself, and hold every term their
// sites allow: the other terms must come out exactly 0.
struct Case {
    const char* name;
    std::vector<Vec3> q;
    std::vector<int> sections;
    std::vector<std::vector<int>> satellites;
    std::vector<StringAtom> atoms;
    std::vector<Operator> ops = {};
};

const std::vector<double> kCell = {4.0, 4.2, 6.0, 90, 90, 90};
constexpr double kSigma = 0.25;  // A

const Case kCases[] = {
    {"(3+1)-D: a straight string, a first- and a second-harmonic string",
     {{0.13, 0, 0.2917}},
     {12},
     {{0}, {1}, {-2}},
     {{{0.1, 0.2, 0.3}, 38, {}},
      {{0.6, 0.7, 0.25}, 22, {{{1}, {{0.10, 0, 0}, {0, 0.06, 0}}}}},
      {{0.3, 0.65, 0.7}, 8, {{{1}, {{0.03, 0, 0}, {0, 0, 0.08}}}, {{2}, {{0, 0.05, 0}, {0.04, 0, 0}}}}}}},
    {"(3+1)-D: an atom present over half of the internal coordinate",
     {{0.13, 0, 0.2917}},
     {16},
     {{0}, {1}, {2}},
     {{{0.1, 0.2, 0.3}, 38, {}}, {{0.6, 0.7, 0.75}, 22, {{{1}, {{0.08, 0, 0}, {0, 0, 0}}}}, 0.1, 0.5}}},
    {"(3+2)-D: both internal directions and a cross term",
     {{0.31, 0, 0}, {0, 0.27, 0.1}},
     {8, 8},
     {{0, 0}, {1, 0}, {0, -1}, {1, 1}, {1, -1}},
     {{{0.1, 0.2, 0.3},
       38,
       {{{1, 0}, {{0.06, 0, 0.02}, {0, 0.04, 0}}}, {{0, 1}, {{0, 0.05, 0}, {0.03, 0, 0.04}}}}},
      {{0.6, 0.7, 0.75}, 22, {{{1, 1}, {{0.04, 0, 0}, {0, 0, 0.03}}}, {{0, 1}, {{0, 0, 0.05}, {0, 0, 0}}}}}}},
    // P-1 with the mirror x1 -x2 x3 x4+1/2: at 0 1/2 0 (site 2/m) the
    // string is odd in xb4, u_a and u_c hold the even harmonics, u_b the
    // odd ones.  Drawn 0.0003 off the mirror.
    {"(3+1)-D: an atom near a special position",
     {{0.13, 0, 0.2917}},
     {12},
     {{0}, {1}, {2}},
     {{{0, 0.5, 0},
       22,
       {{{1}, {{0, 0, 0}, {0, 0.06, 0}}}, {{2}, {{0, 0, 0}, {0.04, 0, 0.03}}}},
       0,
       1,
       {0, 0.0003, 0}}},
     {quilmo_test::diag_op({-1, -1, -1, -1}, {0, 0, 0, 0}),
      quilmo_test::diag_op({1, -1, 1, 1}, {0, 0, 0, 0.5}),
      quilmo_test::diag_op({-1, 1, -1, -1}, {0, 0, 0, 0.5})}},
};

Vec3 displacement(const StringAtom& a, const std::vector<double>& xb4) {
    Vec3 u{};
    for (const auto& [n, t] : a.terms) {
        double phase = 0;
        for (std::size_t j = 0; j < n.size(); ++j) phase += n[j] * xb4[j];
        for (std::size_t i = 0; i < 3; ++i)
            u[i] +=
                (t.cos[i] * std::cos(2 * M_PI * phase) + t.sin[i] * std::sin(2 * M_PI * phase)) / kCell[i];
    }
    return u;
}

// The run state with the atoms drawn as Gaussians in every section of
// constant internal coordinate, and a reflection list of the satellites.
void make_map(RunState& st, std::ostringstream& con, const Case& c) {
    std::vector<int> nvox = {20, 21, 30};
    nvox.insert(nvox.end(), c.sections.begin(), c.sections.end());
    std::vector<std::vector<double>> q;
    for (const Vec3& v : c.q) q.push_back({v[0], v[1], v[2]});
    quilmo_test::make_crystal(st, con, kCell, nvox, 3, q);
    std::vector<Operator> ops = {quilmo_test::identity_op(st.sdim)};
    ops.insert(ops.end(), c.ops.begin(), c.ops.end());
    quilmo_test::set_symmetry(st, ops);
    int errcd = 0;
    completesymmetry(st, errcd);
    ASSERT_EQ(errcd, 0) << con.str();
    expandsym(st, st.sdim);
    discretesym(st);
    st.capvx = st.cell(st.cellcon) / st.nvoxtot;
    st.memrefl.allocate(1, static_cast<long>(c.satellites.size()));
    for (std::size_t r = 0; r < c.satellites.size(); ++r)
        for (std::size_t j = 0; j < c.q.size(); ++j)
            st.memrefl(static_cast<long>(r) + 1).hklfg[3 + j] = c.satellites[r][j];
    st.msec.f = {1, static_cast<int>(c.satellites.size())};

    const Frame f = frame_of(st);
    const long n3 = static_cast<long>(nvox[0]) * nvox[1] * nvox[2];
    st.rho.fill(0);
    for (long s = 0; s < st.nvoxtot / n3; ++s) {
        std::vector<double> x4;
        for (long rest = s; int n : c.sections) {
            x4.push_back(static_cast<double>(rest % n) / n);
            rest /= n;
        }
        for (const StringAtom& a : c.atoms) {
            // The point of the string in the section: x4 = xb4 + q.u(xb4).
            std::vector<double> xb4 = x4;
            for (int k = 0; k < 20; ++k) {
                const Vec3 u = displacement(a, xb4);
                for (std::size_t j = 0; j < x4.size(); ++j)
                    xb4[j] = x4[j] - (c.q[j][0] * u[0] + c.q[j][1] * u[1] + c.q[j][2] * u[2]);
            }
            const double along = xb4[0] - std::floor(xb4[0]) - a.from;
            if (along < 0 || along >= a.width) continue;
            const Vec3 u = displacement(a, xb4);
            const Vec3 y = {a.xb[0] + a.off[0] + u[0], a.xb[1] + a.off[1] + u[1], a.xb[2] + a.off[2] + u[2]};
            for (long v = 0; v < n3; ++v) {
                const Vec3 p = {double(v % nvox[0]) / nvox[0], double(v / nvox[0] % nvox[1]) / nvox[1],
                                double(v / nvox[0] / nvox[1]) / nvox[2]};
                const double r = length(f, wrapped(p, y));
                if (r < 6 * kSigma)
                    st.rho(s * n3 + v) += quilmo_test::gauss_height(a.z, kSigma) *
                                          std::exp(-r * r / (2 * kSigma * kSigma)) * st.capvx;
            }
        }
    }
}

double distance(const Vec3& a, const std::array<double, 3>& b) {
    double s = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const double d = a[i] - b[i] - std::round(a[i] - b[i]);
        s += d * kCell[i] * d * kCell[i];
    }
    return std::sqrt(s);
}

TEST(Modulation, StringsOfKnownHarmonicsAreRecovered) {
    const quilmo_test::TempDir dir;
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RunState st;
        std::ostringstream con;
        make_map(st, con, c);
        st.npeaks = 10;
        st.filetitle = fixed("t", kNameLen);
        st.logfile = fixed("t.QLlog", kNameLen);
        dir.write("t.QLlog", "");
        for (const char* ext : {".QLpeaks", ".QLmod", "_model.cif"})
            std::filesystem::remove(std::string("t") + ext);
        peaksearch(st);
        ASSERT_TRUE(st.summary.modulation);
        const std::vector<ModulationRecord>& got = *st.summary.modulation;
        ASSERT_EQ(got.size(), c.atoms.size());
        for (const StringAtom& a : c.atoms) {
            const ModulationRecord* r = &got[0];
            for (const ModulationRecord& g : got)
                if (distance(a.xb, g.average) < distance(a.xb, r->average)) r = &g;
            SCOPED_TRACE(r->label);
            EXPECT_LT(distance(a.xb, r->average), 0.01);
            // On its special position exactly, though drawn off it.
            if (!c.ops.empty()) {
                EXPECT_EQ(r->average, a.xb);
            }
            // Every harmonic of the satellites up to sign, each once; over
            // part of the internal space only those the present sections
            // can tell apart.
            if (a.width == 1)
                ASSERT_EQ(r->terms.size(), c.satellites.size() - 1);
            else
                ASSERT_FALSE(r->terms.empty());
            for (const ModulationRecord::Term& t : r->terms) {
                const Term want = a.terms.count(t.q) ? a.terms.at(t.q) : Term{};
                for (std::size_t i = 0; i < 3; ++i) {
                    EXPECT_NEAR(t.cos[i], want.cos[i], 0.01) << "harmonic " << t.q[0] << " axis " << i;
                    EXPECT_NEAR(t.sin[i], want.sin[i], 0.01) << "harmonic " << t.q[0] << " axis " << i;
                    if (c.ops.empty()) continue;
                    if (want.cos[i] == 0) {
                        EXPECT_EQ(t.cos[i], 0) << "harmonic " << t.q[0] << " axis " << i;
                    }
                    if (want.sin[i] == 0) {
                        EXPECT_EQ(t.sin[i], 0) << "harmonic " << t.q[0] << " axis " << i;
                    }
                }
            }
            EXPECT_NEAR(r->charge, a.z * a.width, 0.03 * a.z);
            EXPECT_EQ(r->crenel, a.width < 1);
            if (r->crenel) {
                const double step = 1.0 / c.sections[0];
                EXPECT_NEAR(r->crenel_width, a.width, step + 1e-9);
                EXPECT_NEAR(r->crenel_centre[0], a.from + a.width / 2, step + 1e-9);
            }
        }
        EXPECT_TRUE(dir.exists("t.QLpeaks") && dir.exists("t.QLmod") && dir.exists("t_model.cif"));
        EXPECT_NE(dir.read("t_model.cif").find("_atom_site_displace_Fourier_param_cos"), std::string::npos);
    }
    std::filesystem::current_path(home);
}

}  // namespace
