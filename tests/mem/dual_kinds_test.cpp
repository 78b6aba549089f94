// The constraint of algorithm DUAL for every kind of input, against finite
// differences: it is the function whose gradient the Sakata-Sato cycle
// follows, its value C is the program's constraint, and the gradient of
// the dual function Psi is right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "fourier/fft.h"
#include "grid/orbitlist.h"
#include "grid/voxels.h"
#include "input/input.h"
#include "mem/cyclelists.h"
#include "mem/dual.h"
#include "mem/iteration.h"
#include "mem/rfactor.h"
#include "sequence/meminit.h"
#include "support/e2e.h"

using namespace quilmo;
using quilmo_test::TempDir;

namespace {

// Symmetry: none, an inversion centre, a screw axis.
const std::string kP1 = "centro no\nsymmetry\nx1 x2 x3\nendsymmetry\n";
const std::string kPbar1 = "centro yes\nsymmetry\nx1 x2 x3\n-x1 -x2 -x3\nendsymmetry\n";
const std::string kP21 = "centro no\nsymmetry\nx1 x2 x3\n-x1 x2+1/2 -x3\nendsymmetry\n";

// A crystal of 40 electrons on an 8 x 8 x 8 grid with F-constraints that
// no density of it fits, and the lines `more`.
std::string crystal(const std::string& more, const std::string& symmetry = kP1) {
    return "title kinds\ncell 6 7 8 90 100 90\nvoxel 8 8 8\nelectrons 40\nalgorithm S-S AUTO 1.0\n"
           "outputformat QLascii\n" +
           symmetry + more +
           "fbegin\n0 0 0 40 0 0.5\n1 0 0 6.5 -2 0.4\n0 0 1 -3 4 0.3\n1 1 1 2 1.5 0.6\n"
           "2 1 0 -1.5 -2.5 0.5\n0 2 1 1 0 0.3\n1 0 2 0.5 3 0.7\n-1 1 1 2.5 -0.5 0.4\nendf\n";
}

// Two G groups: one of two members of different multiplicity, one of one.
const std::string kGroups = "gbegin\nggroup 7.5 0.8\n1 2 0\n0 1 0\nggroup 3.0 0.5\n2 0 1\nendg\n";

// A (3+1)-dimensional centrosymmetric crystal.
const std::string kModulated =
    "title modulated\ndimension 4\nrealdimension 3\ncell 5.0 6.0 7.0 90 95 90\nvoxel 10 12 14 8\n"
    "qvectors\n0 0 0.3\nendqvectors\nelectrons 64\ninitialdensity flat\nalgorithm S-S\noutputformat QLascii\n"
    "centro yes\nsymmetry\nx1 x2 x3 x4\n-x1 -x2 -x3 -x4\nendsymmetry\n"
    "fbegin\n0 0 0 0 64 0 0.5\n1 0 0 0 10.5 0 0.2\n0 1 0 1 -3.25 0 0.1\n0 0 1 -1 2 0 0.3\nendf\n";

// A positive prior in the native text format on the 8 x 8 x 8 grid of
// `crystal`, 40 electrons with a bump at the origin.
std::string prior_file() {
    std::ostringstream o;
    char line[80];
    o << "   3   3\n        8        8        8\n";
    o << "    6.00000    7.00000    8.00000   90.00000  100.00000   90.00000     330.90\n";
    std::vector<double> v(512);
    double sum = 0;
    for (int k = 0; k < 512; ++k) {
        const int x = k % 8, y = (k / 8) % 8, z = k / 64;
        v[static_cast<std::size_t>(k)] = 1 + 2 * std::exp(-(x * x + y * y + z * z) / 3.0);
        sum += v[static_cast<std::size_t>(k)];
    }
    std::snprintf(line, sizeof line, " %13.6E %13.6E\n", 0.0, 0.0);
    o << line;
    for (int k = 0; k < 512; ++k) {
        std::snprintf(line, sizeof line, "%22.15E", 40 * v[static_cast<std::size_t>(k)] / sum);
        o << line << ((k % 6 == 5 || k == 511) ? "\n" : "");
    }
    return o.str();
}

// A run state after the set-up of a maximum-entropy run on an input, as
// the program makes it.
struct MemSetup {
    TempDir dir;
    RunState st;
    std::ostringstream con;
    explicit MemSetup(std::string text) {
        dir.write("prior.asc", prior_file());
        const std::string at = "@prior";
        if (text.find(at) != std::string::npos)
            text.replace(text.find(at), at.size(), (dir / "prior.asc").string());
        dir.write("t.Quilmo", text);
        st.args = {(dir / "t").string()};
        st.con = &con;
        input(st);
        fftinit(st);
        meminit(st);
        rfactorinit(st);
    }
    ~MemSetup() { fftfree(st); }

    // F at the members of p of an orbit density (the difference of the
    // channels).
    std::vector<double> members(const DualProblem& p, const std::vector<double>& rho) {
        expandsf(st, rho.data(), st.nthreads);
        fft(st, 1);
        return dual_members(st, p);
    }
};

TEST(DualKinds, ConstraintAndDualGradientsMatchFiniteDifferences) {
    // The Sakata-Sato gradient counts the positions of the expanded lists:
    // in an acentric group a reflection whose orbit holds -h, a position
    // that is its own Friedel mate, every G group and every prior structure
    // factor (whose list holds h and -h apart) weigh half as much as an
    // F-constraint of the same residual.  K counts every entry of the
    // reflection list once, as the program's constraint values do.  So K
    // and that gradient agree where all are counted alike (ss).
    struct Kind {
        const char* name;
        std::string input;
        bool ss = true;
    };
    const std::vector<Kind> kinds = {
        {"F, order 2", crystal("initialdensity flat\n")},
        {"F, order 2, centrosymmetric", crystal("initialdensity flat\n", kPbar1)},
        {"F, order 2, screw axis", crystal("initialdensity flat\n", kP21), false},
        {"F, order 4, conweight F2", crystal("initialdensity flat\nconorder 4\nconweight F2\n")},
        {"F, order 6, conweight H1", crystal("initialdensity flat\nconorder 6\nconweight H1\n")},
        {"G groups", crystal("initialdensity flat\n" + kGroups), false},
        {"G groups, order 8", crystal("initialdensity flat\nconorder 8\n" + kGroups), false},
        {"file prior, prior structure factors",
         crystal("initialdensity QLascii\ninitialfile @prior\npriorsf 0.0 0.3 0.05\n"), false},
        {"two channels", crystal("initialdensity flat\n2channel yes\n")},
        {"two channels, G groups, order 4, conweight F1",
         crystal("initialdensity flat\n2channel yes\nconorder 4\nconweight F1\n" + kGroups), false},
        {"superspace", kModulated},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        MemSetup s(kind.input);
        RunState& st = s.st;
        DualProblem p = dual_problem(st, 1.0);
        ASSERT_GT(p.nx, 0);

        const OrbitList orb = orbitlist(st);
        const std::size_t norb = orb.m.size();

        // A random positive density (channels 1 and 2), its structure
        // factors in the records and gcalc, the G targets taken there.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0.2, 1.0);
        // Scaled to the charge, so that F(000) takes no part.
        for (long i = 1; i <= st.au.size(); ++i) st.au(i) = u(rng);
        double q = 0;
        for (std::size_t i = 0; i < norb; ++i)
            q += orb.m[i] * (st.au(static_cast<long>(i) + 1) -
                             (st.nchan == 2 ? 0.5 * st.au(static_cast<long>(i + norb) + 1) : 0.0));
        for (std::size_t i = 0; i < norb; ++i) {
            st.au(static_cast<long>(i) + 1) *= st.charge / q;
            if (st.nchan == 2) st.au(static_cast<long>(i + norb) + 1) *= 0.5 * st.charge / q;
        }
        std::vector<double> rho(norb);
        for (std::size_t i = 0; i < norb; ++i)
            rho[i] = st.au(static_cast<long>(i) + 1) -
                     (st.nchan == 2 ? st.au(static_cast<long>(i + norb) + 1) : 0.0);
        new_structure_factors(st);
        rfactor(st);
        const std::vector<double> fc = s.members(p, rho);
        dual_retarget(p, fc.data());
        const Constraints c0 = dual_constraints(p, fc.data());
        // C is the program's constraint; without weights K is the one of
        // the program's Lagrangian S - lambda fpgcon (less what symmetry
        // keeps out of reach), which adds the prior structure factors.
        EXPECT_NEAR(c0.c, st.fgcon, 1e-10 * st.fgcon);
        if (st.nchan == 1 && idel(st.modwgkey) == 0) {
            const double fpg = st.fpgcon * (st.totalfpg() - 1) / (st.totalfg() - 1);
            EXPECT_NEAR(c0.k + (p.n == 2 ? p.cdead : 0.0), fpg, 1e-10 * fpg);
        }

        // dK/drho and dC/drho by differences.  With G groups K is the
        // replacement taken at rho, which touches the groups' own term there.
        // Every third orbit: a sample of them all.
        std::vector<double> gfd(norb), gc(norb);
        for (std::size_t i = 0; i < norb; i += 3) {
            const double eps = 1e-5;
            std::vector<double> up = rho, down = rho;
            up[i] += eps;
            down[i] -= eps;
            const Constraints cu = dual_constraints(p, s.members(p, up).data());
            const Constraints cd = dual_constraints(p, s.members(p, down).data());
            gfd[i] = (cu.k - cd.k) / (2 * eps);
            gc[i] = (cu.c - cd.c) / (2 * eps);
        }
        double big = 0;
        for (double v : gfd) big = std::max(big, std::fabs(v));
        ASSERT_GT(big, 0);
        if (p.exact) {
            for (std::size_t i = 0; i < norb; i += 3) ASSERT_NEAR(gfd[i], gc[i], 1e-6 * big) << "orbit " << i;
        }

        // The Sakata-Sato gradient, per orbit m g, against dK/drho: the
        // same up to a factor, and with one channel a constant for F(000),
        // which the charge leaves no effect.
        if (kind.ss) {
            s.members(p, rho);  // sf = F(rho) again
            CycleLists lists = cycle_lists(st);
            take_sf(st, lists, 1.0);
            fill_gradient(st, lists);
            fft_backward_unscaled(st);
            std::vector<double> gss(norb);
            for (std::size_t i = 0; i < norb; ++i) gss[i] = orb.m[i] * st.sf.density()[orb.v[i]];
            // Least squares gfd = a gss + b m.
            double gg = 0, gm = 0, mm = 0, fg = 0, fm = 0;
            for (std::size_t i = 0; i < norb; i += 3) {
                gg += gss[i] * gss[i];
                gm += gss[i] * orb.m[i];
                mm += orb.m[i] * orb.m[i];
                fg += gfd[i] * gss[i];
                fm += gfd[i] * orb.m[i];
            }
            const double det = gg * mm - gm * gm;
            const double a = (fg * mm - fm * gm) / det, b = st.nchan == 2 ? 0.0 : (gg * fm - gm * fg) / det;
            for (std::size_t i = 0; i < norb; i += 3)
                ASSERT_NEAR(gfd[i], a * gss[i] + b * orb.m[i], 1e-8 * big) << "orbit " << i;
        }

        // The gradient of Psi at random multipliers.
        std::vector<double> x(static_cast<std::size_t>(p.nx)), g(x.size()), g2(x.size());
        std::uniform_real_distribution<double> t(-0.02, 0.02);
        for (double& v : x) v = t(rng);
        std::vector<double> au(p.rau.size()), f(2 * static_cast<std::size_t>(p.nf));
        const double kappa = 1.3;
        dual_evaluate(st, p, kappa, x.data(), g.data(), au.data(), f.data());
        double gmax = 0;
        for (double v : g) gmax = std::max(gmax, std::fabs(v));
        for (std::size_t j = 0; j < x.size(); ++j) {
            const double eps = 1e-6;
            std::vector<double> xp = x, xm = x;
            xp[j] += eps;
            xm[j] -= eps;
            const double fp = dual_evaluate(st, p, kappa, xp.data(), g2.data(), au.data(), f.data()).psi;
            const double fmv = dual_evaluate(st, p, kappa, xm.data(), g2.data(), au.data(), f.data()).psi;
            ASSERT_NEAR((fp - fmv) / (2 * eps), g[j], 1e-6 * gmax) << "variable " << j;
        }
    }
}

}  // namespace
