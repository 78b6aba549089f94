// The modulation functions of (3+1)-D maps made from atoms on known
// strings: the peak search of the run finds the average structure, follows
// every atom through the sections and must give back the average
// positions, the Fourier terms of the displacements and the crenels the
// map was made from.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "gauss_map.h"
#include "peaks/search.h"
#include "textio/text.h"
#include "support/crystal.h"
#include "support/e2e.h"

using namespace quilmo;

namespace {

// A displacement term in A along a, b, c.
struct Term {
    Vec3 cos{}, sin{};
};

// An atom on a string: average position xb, electrons z, the terms of its
// displacement by harmonic order, present for xb4 in [from, from + width).
struct StringAtom {
    Vec3 xb;
    double z;
    std::map<int, Term> terms;
    double from = 0, width = 1;
};

struct Case {
    const char* name;
    int sections;
    std::vector<StringAtom> atoms;
};

const std::vector<double> kCell = {4.0, 4.2, 6.0, 90, 90, 90};
const Vec3 kQ = {0.13, 0, 0.2917};
constexpr double kSigma = 0.25;  // A

const Case kCases[] = {
    {"a straight string, a first- and a second-harmonic string",
     12,
     {{{0.1, 0.2, 0.3}, 38, {}},
      {{0.6, 0.7, 0.25}, 22, {{1, {{0.10, 0, 0}, {0, 0.06, 0}}}}},
      {{0.3, 0.65, 0.7}, 8, {{1, {{0.03, 0, 0}, {0, 0, 0.08}}}, {2, {{0, 0.05, 0}, {0.04, 0, 0}}}}}}},
    {"an atom present over half of the internal coordinate",
     16,
     {{{0.1, 0.2, 0.3}, 38, {}}, {{0.6, 0.7, 0.75}, 22, {{1, {{0.08, 0, 0}, {0, 0, 0}}}}, 0.1, 0.5}}},
};

Vec3 displacement(const StringAtom& a, double xb4) {
    Vec3 u{};
    for (const auto& [n, t] : a.terms)
        for (std::size_t i = 0; i < 3; ++i)
            u[i] += (t.cos[i] * std::cos(2 * M_PI * n * xb4) + t.sin[i] * std::sin(2 * M_PI * n * xb4)) / kCell[i];
    return u;
}

// The (3+1)-D run state of a P1 superspace group with the atoms drawn as
// Gaussians in every section, and a reflection list whose satellites reach
// the second order.
void make_map(RunState& st, std::ostringstream& con, const Case& c) {
    const std::vector<int> nvox = {20, 21, 30, c.sections};
    quilmo_test::make_crystal(st, con, kCell, nvox, 3, {{kQ[0], kQ[1], kQ[2]}});
    quilmo_test::set_symmetry(st, {quilmo_test::identity_op(4)});
    int errcd = 0;
    completesymmetry(st, errcd);
    ASSERT_EQ(errcd, 0) << con.str();
    expandsym(st, st.sdim);
    discretesym(st);
    st.capvx = st.cell(st.cellcon) / st.nvoxtot;
    st.memrefl.allocate(1, 3);
    for (int m = 0; m < 3; ++m) st.memrefl(m + 1).hklfg[3] = m;
    st.msec.f = {1, 3};

    const Frame f = frame_of(st);
    const long n3 = static_cast<long>(nvox[0]) * nvox[1] * nvox[2];
    st.rho.fill(0);
    for (int s = 0; s < c.sections; ++s) {
        const double x4 = static_cast<double>(s) / c.sections;
        for (const StringAtom& a : c.atoms) {
            // The point of the string in the section: x4 = xb4 + q.u(xb4).
            double xb4 = x4;
            for (int k = 0; k < 20; ++k) {
                const Vec3 u = displacement(a, xb4);
                xb4 = x4 - (kQ[0] * u[0] + kQ[1] * u[1] + kQ[2] * u[2]);
            }
            if (xb4 - std::floor(xb4) - a.from < 0 || xb4 - std::floor(xb4) - a.from >= a.width) continue;
            const Vec3 u = displacement(a, xb4);
            const Vec3 y = {a.xb[0] + u[0], a.xb[1] + u[1], a.xb[2] + u[2]};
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
        for (const char* ext : {".QLpeaks", ".QLmod", "_model.cif"}) std::filesystem::remove(std::string("t") + ext);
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
            ASSERT_EQ(r->terms.size(), 2u);
            for (const ModulationRecord::Term& t : r->terms) {
                const Term want = a.terms.count(t.q[0]) ? a.terms.at(t.q[0]) : Term{};
                for (std::size_t i = 0; i < 3; ++i) {
                    EXPECT_NEAR(t.cos[i], want.cos[i], 0.01) << "order " << t.q[0] << " axis " << i;
                    EXPECT_NEAR(t.sin[i], want.sin[i], 0.01) << "order " << t.q[0] << " axis " << i;
                }
            }
            EXPECT_NEAR(r->charge, a.z * a.width, 0.03 * a.z);
            EXPECT_EQ(r->crenel, a.width < 1);
            if (r->crenel) {
                const double step = 1.0 / c.sections;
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
