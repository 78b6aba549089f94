#include "grid/voxels.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "grid/orbitlist.h"
#include "run/parallel.h"
#include "run/simd.h"
#include "textio/stop.h"

namespace quilmo {

int arraylocation(const GridPart& st, const Coord8& idhkl, int idelta) {
    int loc = 0;
    for (int i = 1; i <= st.sdim; ++i) {
        int nv = st.nvox(i);
        int k = idhkl[static_cast<std::size_t>(i - 1)] % nv;
        if (k < 0) k += nv;
        loc += k * st.n(i - 1);
    }
    return idelta * loc;
}

int arraylocation(const GridPart& st, const std::array<int, 9>& hklfg, int idelta) {
    Coord8 c{};
    for (int i = 0; i < st.sdim; ++i) c[static_cast<std::size_t>(i)] = hklfg[static_cast<std::size_t>(i)];
    return arraylocation(st, c, idelta);
}

Coord8 coordinates(const GridPart& st, int iarrloc, int idelta) {
    Coord8 o{};
    int r = iarrloc / idelta;
    for (int i = st.sdim; i >= 1; --i) {
        o[static_cast<std::size_t>(i - 1)] = r / st.n(i - 1);
        r -= o[static_cast<std::size_t>(i - 1)] * st.n(i - 1);
    }
    return o;
}

Coord8 symop(const GridPart& grid, const SymmetryPart& sym, int isymn, const Coord8& ixyz) {
    Coord8 o{};
    for (int i = 1; i <= grid.sdim; ++i) {
        int s = sym.tveci(i, isymn);
        for (int j = 1; j <= grid.sdim; ++j) s += sym.rmati(i, j, isymn) * ixyz[static_cast<std::size_t>(j - 1)];
        o[static_cast<std::size_t>(i - 1)] = s;
    }
    return o;
}

void remap(const GridPart& st, Coord8& xyz) {
    for (int i = 1; i <= st.sdim; ++i) {
        int& x = xyz[static_cast<std::size_t>(i - 1)];
        int nv = st.nvox(i);
        if (x >= 0)
            x %= nv;
        else
            x += nv * (x / nv + 1);
    }
}

namespace {
// Where each of `parts` equal runs of orbits starts: its first orbit
// (0-based) and that orbit's place in rhotab.  Remembered for the table it
// was found for, because finding it takes a walk through the whole table.
const std::vector<std::pair<int, long>>& orbit_part_starts(const FArray<int>& rhotab, int norb, int parts) {
    struct Known {
        const int* tab = nullptr;
        long size = 0;
        int norb = 0, parts = 0;
        std::vector<std::pair<int, long>> start;
    };
    static Known known;
    if (known.tab == rhotab.data() && known.size == rhotab.size() && known.norb == norb && known.parts == parts)
        return known.start;
    known = Known{rhotab.data(), rhotab.size(), norb, parts, {}};
    int next = 0;
    for_each_orbit(rhotab, norb, [&](int i, Orbit orbit) {
        const long first = static_cast<long>(norb) * next / parts;
        if (next < parts && i - 1 == first) {
            known.start.emplace_back(i - 1, orbit.voxel - 1 - rhotab.data());
            ++next;
        }
    });
    return known.start;
}
}  // namespace

void expand_orbits(const FArray<int>& rhotab, int norb, const double* au, bool two, double* rho, long nvoxtot,
                   int nthreads) {
    // A table whose orbits hold nvoxtot voxels in all covers the grid (a
    // stored table is checked to be a partition when it is read), so every
    // voxel is overwritten and clearing first would be wasted.
    if (rhotab.size() != norb + nvoxtot) std::fill(rho, rho + nvoxtot, 0.0);
    const int parts = part_count(nthreads, norb);
    static const std::vector<std::pair<int, long>> kWhole = {{0, 0}};
    const std::vector<std::pair<int, long>>& start = parts == 1 ? kWhole : orbit_part_starts(rhotab, norb, parts);
    const int* tab = rhotab.data();
    for_parts(parts, norb, [&](int k, long begin, long end) {
        long t = start[static_cast<std::size_t>(k)].second;
        for (long i = begin; i < end; ++i) {
            const int m = tab[t];
            const double v = two ? au[i] - au[i + norb] : au[i];
            for (int j = 1; j <= m; ++j) rho[tab[t + j]] = v;
            t += m + 1;
        }
    });
}

void expandrho(RunState& st) {
    // The iterations hand the full-grid density back while they run (see
    // release_rho); it comes back here, when a map is wanted.
    if (st.rho.size() != st.nvoxtot)
        allocate_or_stop("Error allocating electron density!!", [&] { st.rho.allocate(0, st.lstrhoel); });
    expand_orbits(st.rhotab, st.norb, st.au.data(), st.nchan == 2, st.rho.data(), st.nvoxtot, st.nthreads);
}

void expandsf(RunState& st) {
    expand_orbits(st.rhotab, st.norb, st.au.data(), st.nchan == 2, st.sf.density(), st.sf.nvoxtot(), st.nthreads);
}

void expandsf(DensityPart& d, const double* au, int nthreads) {
    expand_orbits(d.rhotab, d.norb, au, false, d.sf.density(), d.sf.nvoxtot(), nthreads);
}

namespace {
QUILMO_CLONES
void spread_voxels(double* rho, const int* of, const double* au, long begin, long end) {
    QUILMO_SIMD()
    for (long v = begin; v < end; ++v) rho[v] = au[of[v]];
}
}  // namespace

void expandsf(DensityPart& d, const double* au, const std::vector<int>& of, int nthreads) {
    double* rho = d.sf.density();
    const long n = static_cast<long>(of.size());
    for_parts(part_count(nthreads, n), n,
              [&](int, long begin, long end) { spread_voxels(rho, of.data(), au, begin, end); });
}

}  // namespace quilmo
