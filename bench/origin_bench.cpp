// The symmetry location with a summarised log as a multiple of one complex
// transform pair of the grid ("x_complex_pair"), for P-1 and P2_1/c on
// 64^3 and 128^3 grids: the search over every trial origin alone
// (BM_OriginMap) and the whole location (BM_Locate: that search, the
// refinement of each operator, the averaged phases and the map).  The
// structure is one of point atoms on grid points, its structure factors
// those of the grid's transform, seen from an origin moved off the grid.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "chargeflip/flipping.h"
#include "chargeflip/locate.h"
#include "chargeflip/origin.h"
#include "cubic_grid.h"
#include "fourier/spectrum.h"
#include "reflections/orbits.h"
#include "textio/lengths.h"

using namespace quilmo;

namespace {

// Rotations here are diagonal only, held as their three diagonal entries, with the translation in
// fractions of the cell edge; the operators of P-1 and P2_1/c below need nothing more.
struct Operator {
    int r[3];  // diagonal of the rotation
    double t[3];
};
const std::vector<Operator> kPm1 = {{{1, 1, 1}, {0, 0, 0}}, {{-1, -1, -1}, {0, 0, 0}}};
// Identity, the 2-fold screw along y carrying (0, 1/2, 1/2), the inversion, and the glide with the
// same translation.
const std::vector<Operator> kP21c = {{{1, 1, 1}, {0, 0, 0}},
                                     {{-1, 1, -1}, {0, 0.5, 0.5}},
                                     {{-1, -1, -1}, {0, 0, 0}},
                                     {{1, -1, 1}, {0, 0.5, 0.5}}};

// The state of one grid and group, plus copies of both reflection lists and of the sparse
// transform array, so that restore can bring every timed run back to the same start.
struct Case {
    RunState st;
    std::filesystem::path dir;
    std::ostringstream quiet;
    std::vector<reftyp> refl, memrefl;
    TransformArray::Sparse sparse;

    // The grid and its plans come first, because the atoms are written straight into the transform
    // array's density and the forward transform then turns them into structure factors.
    Case(int nv, const std::vector<Operator>& ops) {
        cubic_grid(st, nv);
        st.rho.allocate(0, st.lstrhoel);
        st.nsym = static_cast<int>(ops.size());
        st.rmat.allocate(3, 3, st.nsym);
        st.tvec.allocate(3, st.nsym);
        for (int j = 1; j <= st.nsym; ++j)
            for (int i = 1; i <= 3; ++i) {
                st.rmat(i, i, j) = ops[static_cast<std::size_t>(j - 1)].r[i - 1];
                st.tvec(i, j) = ops[static_cast<std::size_t>(j - 1)].t[i - 1];
            }
        // 60 atoms in the asymmetric unit, on grid points, with their images.
        FlipRandom rng(11);
        double* rho = st.sf.density();
        for (int a = 0; a < 60; ++a) {
            int x[3];
            for (int& c : x) c = static_cast<int>(rng.next() * nv);
            for (const Operator& o : ops) {
                long k = 0;
                // Builds the voxel index with z outermost and x fastest, as (z*nv + y)*nv + x.
                for (int i = 2; i >= 0; --i) {
                    const int c =
                        (((o.r[i] * x[i] + static_cast<int>(std::lround(o.t[i] * nv))) % nv) + nv) % nv;
                    k = k * nv + c;
                }
                // Adds rather than assigns, so atoms or images that land on the same voxel add up;
                // their weights are 6, 7 or 8.
                rho[k] += 6 + a % 3;
            }
        }
        fft(st, 1);
        // The sphere of reflections seen from an origin moved by `shift`;
        // refl keeps one of each set of equivalents.
        const double shift[3] = {0.1234, 0.3456, 0.0789};
        const std::vector<reftyp> list = sphere_reflections(st, [&](reftyp& e, int) {
            cplx f = st.sf.read(st.sf.position(e.sfloc));
            double arg = 0;
            for (int i = 0; i < 3; ++i) arg -= e.hklfg[static_cast<std::size_t>(i)] * shift[i];
            // Multiplies by exp(-2 pi i h.shift), which gives the phases seen from an origin moved
            // by shift; the amplitude is unchanged.
            f *= std::polar(1.0, 2 * std::numbers::pi * arg);
            e.amem = e.a = f.real();
            e.bmem = e.b = f.imag();
            e.f = e.fmem = std::abs(f);
            e.mult = 1;
        });
        memrefl = list;
        for (const reftyp& e : list) {
            bool first = true;
            for (const Operator& o : ops)
                for (int sign : {1, -1}) {
                    std::array<int, 3> img{}, own{};
                    for (int i = 0; i < 3; ++i) {
                        img[static_cast<std::size_t>(i)] =
                            sign * o.r[i] * e.hklfg[static_cast<std::size_t>(i)];
                        own[static_cast<std::size_t>(i)] = e.hklfg[static_cast<std::size_t>(i)];
                    }
                    // A reflection is kept only if none of its images under plus or minus each
                    // rotation is lexicographically greater than it. In P-1, (1,2,3) is kept and
                    // (-1,-2,-3) is dropped, because its image (1,2,3) is greater. Translations
                    // play no part.
                    first = first && !(img > own);
                }
            if (first) refl.push_back(e);
        }
        // F(000) first in both lists.
        auto origin_first = [](std::vector<reftyp>& v) {
            // The stable partition moves F(000) to the front and leaves the others in position
            // order.
            std::stable_partition(v.begin(), v.end(), [](const reftyp& e) {
                return e.hklfg[0] == 0 && e.hklfg[1] == 0 && e.hklfg[2] == 0;
            });
        };
        origin_first(memrefl);
        origin_first(refl);
        st.refl.allocate(1, static_cast<long>(refl.size()));
        std::copy(refl.begin(), refl.end(), st.refl.data());
        st.memrefl.allocate(1, static_cast<long>(memrefl.size()));
        std::copy(memrefl.begin(), memrefl.end(), st.memrefl.data());
        const int nf = static_cast<int>(refl.size());
        st.sec.f = {1, nf};
        // Each of these sections starts at nf + 1 and ends at nf, so all three are empty.
        st.sec.prif = st.sec.g = st.sec.extra = {nf + 1, nf};
        st.msec.f = {1, static_cast<int>(memrefl.size())};
        // The full list's amplitudes go into a cleared array, and the sparse snapshot is taken
        // from that array for restore.
        write_memrefl_sf(st, clear_sf(st), st.msec.f.start, st.msec.f.end,
                         [](const reftyp& e) { return cplx(e.amem, e.bmem); });
        sparse = st.sf.sparse();

        // The process id in the folder name keeps simultaneous runs of the program out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() / ("quilmo_originbench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        st.logfile = fixed((dir / "o.QLlog").string(), kNameLen);
        std::ofstream(dir / "o.QLlog").close();
        st.con = &quiet;
        st.searchsummary = true;
    }
    void restore() {
        st.refl.vec() = refl;
        st.memrefl.vec() = memrefl;
        st.sf.sparse() = sparse;
    }
    ~Case() {
        fftfree(st);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The key 2*nv + flag is distinct for each grid and group; for example, 64 with P2_1/c gives 129.
Case& grid(int nv, bool p21c) {
    static std::map<int, std::unique_ptr<Case>> cases;
    auto& c = cases[2 * nv + (p21c ? 1 : 0)];
    if (!c) c = std::make_unique<Case>(nv, p21c ? kP21c : kPm1);
    return *c;
}

void report(benchmark::State& state, const Case& c, int nv, double seconds) {
    state.counters["x_complex_pair"] = seconds / complex_pair_seconds(nv);
    state.counters["reflections"] = c.st.totalf();
}

// Operators are chosen once, before timing. The thread clock spans the whole loop and is divided
// by the number of iterations.
void BM_OriginMap(benchmark::State& state) {
    const int nv = static_cast<int>(state.range(0));
    Case& c = grid(nv, state.range(1) != 0);
    c.restore();
    const CooPick pick = chooseoperators(c.st);
    const double t0 = thread_seconds();
    for (auto _ : state) benchmark::DoNotOptimize(searchorigins(c.st, pick, 5));
    report(state, c, nv, (thread_seconds() - t0) / static_cast<double>(state.iterations()));
}

// The thread clock is read only around the location itself, so restore is left out of the total
// even apart from the paused timer.
void BM_Locate(benchmark::State& state) {
    const int nv = static_cast<int>(state.range(0));
    Case& c = grid(nv, state.range(1) != 0);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.restore();
        state.ResumeTiming();
        const double t0 = thread_seconds();
        locatesymmetryrs(c.st);
        total += thread_seconds() - t0;
    }
    report(state, c, nv, total / static_cast<double>(state.iterations()));
}

}  // namespace

// Second argument: 0 for P-1, 1 for P2_1/c.
BENCHMARK(BM_OriginMap)
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({128, 0})
    ->Args({128, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Locate)
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({128, 0})
    ->Args({128, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
