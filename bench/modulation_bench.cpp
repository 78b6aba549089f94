// The modulation analysis of a (3+1)-D map of 64^3 x 32 voxels (the average
// map, its peak search, every atom followed through the 32 sections and
// its harmonics fitted), as a multiple of one complex transform pair of the
// whole 4-D grid ("x_complex_pair").  The map: Gaussian atoms of an organic
// crystal, each on a string of a first and a second harmonic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cubic_grid.h"
#include "geometry/metric.h"
#include "organic_atoms.h"
#include "peaks/search.h"
#include "peaks/superspace.h"
#include "peaks/table.h"

using namespace quilmo;

namespace {

constexpr int kGrid = 64, kSections = 32;
constexpr double kEdge = 12.8;  // A: voxels of 0.2 A
const Vec3 kQ = {0.2917, 0, 0.13};

struct Map {
    RunState st;
    double electrons = 0;

    Map() {
        int errcd = 0;
        std::string message;
        static_cast<CellPart&>(st) =
            cell_part({kEdge, kEdge, kEdge, 90, 90, 90}, errcd, message, 4, {{kQ[0], kQ[1], kQ[2]}});
        static_cast<GridPart&>(st) = grid_part({kGrid, kGrid, kGrid, kSections});
        static_cast<SymmetryPart&>(st) = symmetry_part({Operator::identity(4)});
        expandsym(st, st.sdim);
        st.capvx = st.cell(st.cellcon) / st.nvoxtot;
        st.memrefl.allocate(1, 3);
        for (int m = 0; m < 3; ++m) st.memrefl(m + 1).hklfg[3] = m;
        st.msec.f = {1, 3};
        st.rho.allocate(0, st.lstrhoel);
        st.rho.fill(0);
        const Frame f = frame_of(st);

        // Atoms of an organic crystal, each displaced by up to 0.04 A along
        // each axis in a first harmonic and up to 0.02 A in a second.
        std::mt19937 gen(4711);
        std::uniform_real_distribution<double> u(0, 1);
        const std::vector<Vec3> atoms = organic_sites(f, kEdge, gen);
        const long n3 = static_cast<long>(kGrid) * kGrid * kGrid;
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            electrons += organic_electrons(a);
            Vec3 c1, s2;
            for (std::size_t i = 0; i < 3; ++i)
                c1[i] = 0.08 * (u(gen) - 0.5) / kEdge, s2[i] = 0.04 * (u(gen) - 0.5) / kEdge;
            for (int s = 0; s < kSections; ++s) {
                const double x4 = static_cast<double>(s) / kSections;
                Vec3 y;
                for (std::size_t i = 0; i < 3; ++i)
                    y[i] = atoms[a][i] + c1[i] * std::cos(2 * M_PI * x4) + s2[i] * std::sin(4 * M_PI * x4);
                add_atom(f, kEdge, &st.rho(s * n3), y, organic_electrons(a));
            }
        }
        // A section holds the atoms of a cell in electrons per voxel of the
        // 3-D grid; a voxel of the 4-D grid is a share of that.
        for (long v = 0; v < st.nvoxtot; ++v) st.rho(v) /= kSections;
    }
};

void BM_ModulationAnalysis64x32(benchmark::State& state) {
    static Map m;
    double spent = 0;
    std::size_t atoms = 0;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        const Frame f = frame_of(m.st);
        const std::vector<double> average = average_map(m.st);
        PeakTable t = findpeaks(f, average.data(), default_peak_limit(m.electrons));
        assemble(f, t.peaks);
        findcontacts(f, t.peaks);
        const ModulationInfo mod = modulation_of(m.st, f, t);
        spent += thread_seconds() - t0;
        atoms = mod.atoms.size();
    }
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["x_complex_pair"] = spent / static_cast<double>(state.iterations()) /
                                       complex_pair_seconds({kSections, kGrid, kGrid, kGrid});
}

BENCHMARK(BM_ModulationAnalysis64x32)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
