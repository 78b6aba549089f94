// A DUAL evaluation against a Sakata-Sato cycle on the same input with G
// groups, 64^3 and 128^3, without symmetry and in mmm: the input is read and
// set up by the program's own steps, and both iterations are timed as the
// difference between runs of K and of 0 cycles, so that the start and the
// end of a run drop out.  A DUAL evaluation holds its transform pair, the
// passes of its line search over the orbits, the L-BFGS directions and the
// targets of the groups; the ratio is the one the cycle limit counts in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

#include "cubic_grid.h"
#include "fourier/fft.h"
#include "input/input.h"
#include "mem/dual.h"
#include "mem/iteration.h"
#include "mem/rfactor.h"
#include "run/state.h"
#include "sequence/meminit.h"

using namespace quilmo;

namespace {

// A 10 A cubic cell of three Gaussian atoms (with their mmm images), every
// reflection with |h| <= n/3 of one Friedel half (P1) or of h, k, l >= 0
// (mmm), amplitudes 2 % high, sigma 0.02 |F| + 0.1.  The shells of odd h^2
// + k^2 + l^2 are G groups, as a powder pattern overlaps them; the others
// stay F-constraints, which give the groups' phases their start.
std::string group_input(int nv, bool mmm) {
    const double twopi = 6.283185307179586;
    struct Atom {
        double x, y, z, z_el;
    };
    std::vector<Atom> atoms;
    for (const Atom& a : {Atom{0.1, 0.2, 0.3, 8}, Atom{0.35, 0.1, 0.15, 6}, Atom{0.25, 0.4, 0.05, 7}})
        for (int s = 0; s < (mmm ? 8 : 1); ++s)
            atoms.push_back({s & 1 ? -a.x : a.x, s & 2 ? -a.y : a.y, s & 4 ? -a.z : a.z, a.z_el});
    double q = 0;
    for (const Atom& a : atoms) q += a.z_el;
    const int r = nv / 3;
    std::map<int, std::vector<std::array<int, 3>>> shells;
    for (int h = -r; h <= r; ++h)
        for (int k = -r; k <= r; ++k)
            for (int l = -r; l <= r; ++l) {
                const int s2 = h * h + k * k + l * l;
                if (s2 == 0 || s2 > r * r) continue;
                const int first = h != 0 ? h : (k != 0 ? k : l);
                if (mmm ? (h < 0 || k < 0 || l < 0) : first <= 0) continue;
                shells[s2].push_back({h, k, l});
            }
    auto sf = [&](const std::array<int, 3>& h) {
        const double s2 = (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / 100.0;
        double a = 0, b = 0;
        for (const Atom& at : atoms) {
            const double f = at.z_el * std::exp(-2 * s2),
                         phi = twopi * (h[0] * at.x + h[1] * at.y + h[2] * at.z);
            a += f * std::cos(phi);
            b += f * std::sin(phi);
        }
        return std::array<double, 2>{1.02 * a, 1.02 * b};
    };
    std::ostringstream in, g;
    char line[160];
    in << "title bench\ncell 10 10 10 90 90 90\nvoxel " << nv << " " << nv << " " << nv << "\nelectrons " << q
       << "\ninitialdensity flat\nalgorithm S-S AUTO 1.0\noutputformat QLascii\n";
    in << (mmm ? "centro yes\nsymmetry\nx1 x2 x3\n-x1 -x2 x3\n-x1 x2 -x3\nx1 -x2 -x3\nendsymmetry\n"
               : "centro no\nsymmetry\nx1 x2 x3\nendsymmetry\n");
    in << "fbegin\n0 0 0 " << q << " 0 0.1\n";
    g << "gbegin\n";
    for (const auto& [s2, shell] : shells) {
        if (s2 % 2 == 0) {
            for (const auto& h : shell) {
                const auto f = sf(h);
                std::snprintf(line, sizeof line, "%d %d %d %.6f %.6f %.4f\n", h[0], h[1], h[2], f[0], f[1],
                              0.02 * std::hypot(f[0], f[1]) + 0.1);
                in << line;
            }
            continue;
        }
        double sum = 0;
        for (const auto& h : shell) {
            const auto f = sf(h);
            sum += f[0] * f[0] + f[1] * f[1];
        }
        const double gv = std::sqrt(sum / static_cast<double>(shell.size()));
        std::snprintf(line, sizeof line, "ggroup %.6f %.4f\n", gv, 0.02 * gv + 0.1);
        g << line;
        for (const auto& h : shell) g << h[0] << " " << h[1] << " " << h[2] << "\n";
    }
    in << "endf\n" << g.str() << "endg\n";
    return in.str();
}

// The run state of the input after the set-up, and runs of either
// algorithm from the flat start.
struct GroupCase {
    std::filesystem::path dir;
    RunState st;
    std::ostringstream con;
    std::vector<double> start;

    GroupCase(int nv, bool mmm) {
        dir = std::filesystem::temp_directory_path() /
              ("quilmo_dual_bench_" + std::to_string(nv) + (mmm ? "_mmm" : "_p1"));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "bench.Quilmo") << group_input(nv, mmm);
        st.args = {(dir / "bench").string()};
        st.con = &con;
        input(st);
        fftinit(st);
        meminit(st);
        rfactorinit(st);
        // The output listing is named in a folder that does not exist: its
        // listing of every reflection at the end would only add noise.
        st.memreflfile = fixed((dir / "none" / "bench.QLout").string(), 264);
        start = st.au.vec();
    }
    ~GroupCase() {
        fftfree(st);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Thread seconds of a run of at most `cycles` cycles, and the cycles
    // it made.
    std::pair<double, int> run(bool dual, int cycles) {
        { std::ofstream(dir / "bench.QLlog", std::ios::trunc); }
        std::copy(start.begin(), start.end(), st.au.data());
        st.lambda = 0;
        st.aim = 1.0;
        st.maxcycles = cycles;
        st.algorithm = dual ? Algorithm::dual : Algorithm::sakata_sato;
        st.summary.cycles.clear();
        const double t0 = thread_seconds();
        if (dual)
            memdual(st);
        else
            mem(st);
        return {thread_seconds() - t0, static_cast<int>(st.summary.cycles.size())};
    }

    // Seconds per cycle: runs of `cycles` less the best run of none.
    double per_cycle(bool dual, int cycles) {
        double base = 1e99, best = 1e99;
        for (int k = 0; k < 3; ++k) base = std::min(base, run(dual, 0).first);
        for (int k = 0; k < 2; ++k) {
            const auto [t, made] = run(dual, cycles);
            best = std::min(best, (t - base) / std::max(made, 1));
        }
        return best;
    }
};

GroupCase& group_case(int nv, bool mmm) {
    static std::map<std::tuple<int, bool>, std::unique_ptr<GroupCase>> cases;
    auto& c = cases[{nv, mmm}];
    if (!c) c = std::make_unique<GroupCase>(nv, mmm);
    return *c;
}

void BM_DualOnGroups(benchmark::State& state) {
    const int nv = static_cast<int>(state.range(0));
    GroupCase& c = group_case(nv, state.range(1) != 0);
    double cycle = 0, evaluation = 0;
    for (auto _ : state) {
        cycle = c.per_cycle(false, 12);
        evaluation = c.per_cycle(true, 12);
    }
    state.counters["orbits"] = c.st.norb;
    state.counters["G_groups"] = c.st.ggroups;
    state.counters["reflections"] = c.st.mtotalfpg();
    state.counters["ss_cycle_ms"] = 1e3 * cycle;
    state.counters["dual_evaluation_ms"] = 1e3 * evaluation;
    state.counters["evaluation_per_cycle"] = evaluation / cycle;
}

}  // namespace

BENCHMARK(BM_DualOnGroups)
    ->ArgNames({"n", "mmm"})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({128, 0})
    ->Args({128, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
