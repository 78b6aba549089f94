// The strings of the atoms followed through the sections of a superspace
// map: in each section of constant internal coordinate the maximum that
// steepest ascent reaches from where the string stood one step before.
#include <algorithm>
#include <cmath>

#include "peaks/basins.h"
#include "peaks/modulation.h"
#include "peaks/table.h"

namespace quilmo {

long Internal::sections() const {
    long n = 1;
    for (int v : nvox) n *= v;
    return n;
}

std::vector<double> Internal::coordinates(long s) const {
    std::vector<double> x(nvox.size());
    for (std::size_t j = 0; j < nvox.size(); ++j) {
        x[j] = static_cast<double>(s % nvox[j]) / nvox[j];
        s /= nvox[j];
    }
    return x;
}

namespace {

// The basins of one section: for every maximum the electrons of its own
// basin and of the basin it heads once the weak ones have joined.
struct SectionBasins {
    Basins b;
    std::vector<char> strong;
    std::vector<double> own, joined;
};

SectionBasins section_basins(const Frame& f, const double* sec, long n3) {
    SectionBasins s;
    s.b = gridbasins(sec, f.nvox, f.g);
    const std::size_t nmax = s.b.maxima.size();
    double highest = -HUGE_VAL;
    for (int v : s.b.maxima) highest = std::max(highest, sec[v]);
    s.strong.resize(nmax);
    for (std::size_t m = 0; m < nmax; ++m)
        s.strong[m] = highest > 0 && sec[s.b.maxima[m]] >= kCutFraction * highest;
    s.own.assign(nmax, 0.0);
    for (long v = 0; v < n3; ++v)
        s.own[static_cast<std::size_t>(s.b.of[static_cast<std::size_t>(v)])] += sec[v];
    const std::vector<int> to = joinweak(sec, f.nvox, s.b, s.strong);
    s.joined.assign(nmax, 0.0);
    for (std::size_t m = 0; m < nmax; ++m)
        if (to[m] >= 0) s.joined[static_cast<std::size_t>(to[m])] += s.own[m];
    return s;
}

// The section one step back along the first internal axis on which s is
// not at 0: the one the string is followed from.
long predecessor(const Internal& in, long s) {
    long stride = 1;
    for (int n : in.nvox) {
        if ((s / stride) % n != 0) return s - stride;
        stride *= n;
    }
    return -1;
}

int nearest_voxel(const Frame& f, const Vec3& x) {
    int v = 0;
    for (int i = 2; i >= 0; --i) {
        const int n = f.nvox[static_cast<std::size_t>(i)];
        int k = static_cast<int>(std::lround(x[static_cast<std::size_t>(i)] * n)) % n;
        if (k < 0) k += n;
        v = v * n + k;
    }
    return v;
}

}  // namespace

std::vector<std::vector<StringPoint>> follow_strings(const Frame& f, const Internal& in, const double* rho,
                                                     const std::vector<Vec3>& starts) {
    const long n3 = static_cast<long>(f.nvox[0]) * f.nvox[1] * f.nvox[2];
    const long ns = in.sections();
    // A section holds the atoms of one cell: its values, electrons per
    // superspace voxel, times the sections are electrons per 3-D voxel.
    const double per_voxel = static_cast<double>(ns);
    std::vector<std::vector<StringPoint>> strings(starts.size(),
                                                  std::vector<StringPoint>(static_cast<std::size_t>(ns)));
    for (long s = 0; s < ns; ++s) {
        const double* sec = rho + s * n3;
        const SectionBasins sb = section_basins(f, sec, n3);
        const long back = predecessor(in, s);
        for (std::size_t a = 0; a < starts.size(); ++a) {
            const Vec3 from = back < 0 ? starts[a] : strings[a][static_cast<std::size_t>(back)].x;
            StringPoint& p = strings[a][static_cast<std::size_t>(s)];
            const int voxel = nearest_voxel(f, from);
            const auto m = static_cast<std::size_t>(sb.b.of[static_cast<std::size_t>(voxel)]);
            const int top = sb.b.maxima[m];
            const MaxFit fit = fitmax(sec, f.nvox, top);
            const int ijk[3] = {top % f.nvox[0], top / f.nvox[0] % f.nvox[1], top / f.nvox[0] / f.nvox[1]};
            Vec3 y;
            for (std::size_t i = 0; i < 3; ++i) y[i] = (ijk[i] + fit.shift[i]) / f.nvox[i];
            const Vec3 d = wrapped(y, from);
            if (length(f, d) <= kFollowDistance) {
                // The point is kept next to the one before, so that a string
                // crossing a cell face stays one curve.
                for (std::size_t i = 0; i < 3; ++i) p.x[i] = from[i] + d[i];
                p.height = fit.value * per_voxel / f.capvx;
                p.charge = (sb.strong[m] ? sb.joined[m] : sb.own[m]) * per_voxel;
                p.found = true;
            } else {
                p.x = from;
                p.height = sec[voxel] * per_voxel / f.capvx;
            }
        }
    }
    return strings;
}

}  // namespace quilmo
