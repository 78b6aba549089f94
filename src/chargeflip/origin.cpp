// The agreement of the phases with the whole group at every trial origin,
// from one backward transform, and the best origins it holds.
#include "chargeflip/origin.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chargeflip/coincidence.h"
#include "fourier/fft.h"
#include "grid/voxels.h"
#include "reflections/orbits.h"

namespace quilmo {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Agreements this close are equal but for rounding: the map of a set of
// equivalent origins is one value summed in different orders.
constexpr double kSameAgreement = 1e-9;

// The trial origins that are looked at as maxima: those that stand
// kStandsOut standard deviations above the mean agreement, or a quarter of
// the way from the mean to the best.  On the test structures and the
// measured data the best origins stand 4 to 8 deviations above the mean.
constexpr double kStandsOut = 3;
constexpr double kStandsOutShare = 0.25;

// The grid points the search moves through: the searched coordinates run
// over the grid, the others stay 0.
struct SearchBox {
    std::vector<int> axes;  // searched coordinates, 1..sdim
    // Calls visit(k) for every point of the searched grid, k its voxel
    // index, in voxel order.
    template <class Visit>
    void walk(const RunState& st, Visit visit) const {
        if (static_cast<int>(axes.size()) == st.sdim) {
            for (long k = 0; k < st.nvoxtot; ++k) visit(k);
            return;
        }
        std::array<int, 9> c{};
        int off = 0;  // coordinates away from 0 that the search does not move
        std::array<bool, 9> searched{};
        for (int a : axes) searched[static_cast<std::size_t>(a)] = true;
        for (long k = 0; k < st.nvoxtot; ++k) {
            if (off == 0) visit(k);
            for (int a = 1; a <= st.sdim; ++a) {
                const std::size_t i = static_cast<std::size_t>(a);
                const bool was = c[i] != 0;
                if (++c[i] == st.nvox(a)) c[i] = 0;
                if (!searched[i]) off += (c[i] != 0) - was;
                if (c[i] != 0) break;
            }
        }
    }
    long index(const RunState& st, const std::array<int, 9>& s) const {
        long k = 0;
        for (int a : axes) k += static_cast<long>(s[a]) * st.n(a - 1);
        return k;
    }
};

// The key that orders equivalent origins as the operator-by-operator search
// meets them: per operator, its coordinates last first.
std::vector<int> tiekey(const std::vector<OperatorSearch>& order, const std::array<int, 9>& s) {
    std::vector<int> key;
    for (const OperatorSearch& o : order)
        for (auto c = o.srchcoo.rbegin(); c != o.srchcoo.rend(); ++c) key.push_back(s[*c]);
    return key;
}

// The steps to the neighbours of a grid point that a maximum must not lie
// below: every step of -1, 0, 1 along each searched coordinate in up to
// three dimensions, else the steps along one coordinate.
std::vector<std::array<int, 9>> neighbours(const std::vector<int>& axes) {
    std::vector<std::array<int, 9>> steps;
    if (axes.size() > 3) {
        for (int a : axes)
            for (int d : {-1, 1}) {
                std::array<int, 9> t{};
                t[static_cast<std::size_t>(a)] = d;
                steps.push_back(t);
            }
        return steps;
    }
    std::array<int, 9> t{};
    for (int a : axes) t[static_cast<std::size_t>(a)] = -1;
    for (;;) {
        if (std::any_of(t.begin(), t.end(), [](int v) { return v != 0; })) steps.push_back(t);
        std::size_t k = 0;
        for (; k < axes.size(); ++k) {
            int& v = t[static_cast<std::size_t>(axes[k])];
            if (++v <= 1) break;
            v = -1;
        }
        if (k == axes.size()) return steps;
    }
}

// Adds X(g) = v to the Hermitian part held in `half`, as TransformArray::add.
void addhermitian(cplx* half, const HalfPos& p, cplx v) {
    if (p.direct >= 0) half[p.direct] += 0.5 * v;
    if (p.mirror >= 0) half[p.mirror] += 0.5 * std::conj(v);
}

}  // namespace

std::vector<OperatorSearch> searchorder(const RunState& st, const CooPick& pick) {
    std::vector<OperatorSearch> order;
    std::array<bool, 9> fixed{};
    for (int c = 1; c <= st.sdim; ++c) {
        if (fixed[c] || pick[c].symnr == -1) continue;
        OperatorSearch o;
        o.coordinate = c;
        o.op = pick[c].symnr;
        for (int k = 1; k <= st.sdim; ++k)
            if (!pick[c].invarc[k] && !fixed[k]) o.srchcoo.push_back(k);
        for (int k = 1; k <= st.sdim; ++k)
            if (!pick[c].invarc[k]) fixed[k] = true;
        order.push_back(o);
    }
    return order;
}

OriginSearch searchorigins(const RunState& st, const CooPick& pick, int count) {
    SearchBox box;
    for (int c = 1; c <= st.sdim; ++c)
        if (pick[c].symnr != -1) box.axes.push_back(c);

    // The Fourier coefficients: each pair of h and operator j adds
    // F(h) conj F(h') e^{-2 pi i h.t_j} at the frequency h - h', stored at
    // h' - h because the backward transform takes e^{-2 pi i g.x}.
    FftwBuffer<cplx> half;
    FftwBuffer<double> map;
    half.allocate(st.sf.nhalf());
    map.allocate(st.nvoxtot);
    // F at a position of sf: the sparse values through a table of the grid,
    // which costs less than a search per look-up.
    const TransformArray::Sparse& sparse = st.sf.sparse();
    std::vector<int> slot;
    if (sparse.active) {
        slot.assign(static_cast<std::size_t>(st.nvoxtot), -1);
        for (std::size_t k = 0; k < sparse.loc.size(); ++k)
            slot[static_cast<std::size_t>(sparse.loc[k] / 2)] = static_cast<int>(k);
    }
    auto at = [&](int loc) {
        if (!sparse.active) return st.sf.read(st.sf.position(loc));
        const int k = slot[static_cast<std::size_t>(loc / 2)];
        return k < 0 ? cplx() : sparse.value[static_cast<std::size_t>(k)];
    };
    // e^{-2 pi i h.t} from a table where t is in 24ths, as every
    // crystallographic translation is.
    std::vector<cplx> turn(24);
    for (int k = 0; k < 24; ++k) turn[static_cast<std::size_t>(k)] = std::polar(1.0, -kTwoPi * k / 24);
    double weight = 0;
    // An operator without rotation (the identity, a centering) adds the
    // same at every shift: its sum goes in once, at frequency 0.
    cplx constant = 0;
    std::array<int, 9> zero{};
    for (int j = 1; j <= st.nsym; ++j) {
        bool rotates = false;
        for (int a = 1; a <= st.sdim; ++a)
            for (int b = 1; b <= st.sdim; ++b) rotates = rotates || st.rmat(a, b, j) != (a == b ? 1 : 0);
        std::array<int, 8> t24{};
        bool tabled = true;
        for (int k = 0; k < st.sdim; ++k) {
            const double t = st.tvec(k + 1, j) * 24;
            t24[static_cast<std::size_t>(k)] = static_cast<int>(std::lround(t));
            tabled = tabled && std::fabs(t - std::round(t)) < 1e-9;
        }
        for (int i = st.sec.f.start + 1; i <= st.sec.f.end; ++i) {
            const reftyp& e = st.refl(i);
            const cplx f(e.amem, e.bmem);
            const std::array<int, 9> hp = hklimage(st, e.hklfg, j);
            const cplx fp = at(arraylocation(st, hp, 2));
            double ht = 0;
            long h24 = 0;
            std::array<int, 9> g{};
            for (int k = 0; k < st.sdim; ++k) {
                const int h = e.hklfg[static_cast<std::size_t>(k)];
                ht += h * st.tvec(k + 1, j);
                h24 += static_cast<long>(h) * t24[static_cast<std::size_t>(k)];
                g[static_cast<std::size_t>(k)] = hp[static_cast<std::size_t>(k)] - h;
            }
            const cplx phase = tabled ? turn[static_cast<std::size_t>(((h24 % 24) + 24) % 24)]
                                      : std::polar(1.0, -kTwoPi * ht);
            weight += std::sqrt(std::norm(f) * std::norm(fp));
            if (rotates)
                addhermitian(half.data(), st.sf.position(arraylocation(st, g, 2)), f * std::conj(fp) * phase);
            else
                constant += f * std::conj(fp) * phase;
        }
    }
    addhermitian(half.data(), st.sf.position(arraylocation(st, zero, 2)), constant);
    fft_backward_unscaled(st, half.data(), map.data());
    const double scale = weight > 0 ? 1.0 / weight : 0.0;

    // The statistics over the searched grid, then its local maxima among
    // the trial origins that stand out (the best ones are all that count).
    OriginSearch found;
    double sum = 0, sum2 = 0, top = -1e300;
    box.walk(st, [&](long k) {
        const double v = map[k] * scale;
        sum += v;
        sum2 += v * v;
        top = std::max(top, v);
        ++found.trials;
    });
    found.mean = sum / found.trials;
    found.sigma = std::sqrt(std::max(0.0, sum2 / found.trials - found.mean * found.mean));
    const double high =
        std::min(found.mean + kStandsOut * found.sigma, found.mean + kStandsOutShare * (top - found.mean));
    // The trial origins that stand out, highest first (in voxel order where
    // equal); of them the local maxima, looked for only down to the last of
    // the `count` best sets of equal agreement, as few of them count.
    std::vector<std::pair<double, long>> high_points;
    box.walk(st, [&](long k) {
        const double v = map[k] * scale;
        if (v >= high - kSameAgreement) high_points.emplace_back(v, k);
    });
    std::stable_sort(high_points.begin(), high_points.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<OriginCandidate> maxima;
    const std::vector<std::array<int, 9>> around = neighbours(box.axes);
    int sets = 0;
    double set_top = 0;
    for (const auto& point : high_points) {
        // Named copies: the lambda below may not capture a structured binding
        // in every compiler the sanitizer pass uses.
        const double v = point.first;
        const auto k = point.second;
        std::array<int, 9> s{};
        for (int a : box.axes)
            s[static_cast<std::size_t>(a)] = static_cast<int>(k / st.n(a - 1) % st.nvox(a));
        const bool maximum = std::none_of(around.begin(), around.end(), [&](const std::array<int, 9>& d) {
            std::array<int, 9> t = s;
            for (int a : box.axes) t[a] = (s[a] + d[a] + st.nvox(a)) % st.nvox(a);
            return map[box.index(st, t)] * scale > v + kSameAgreement;
        });
        if (!maximum) continue;
        if (sets == 0 || set_top - v > kSameAgreement) {
            if (sets == count) break;
            ++sets;
            set_top = v;
        }
        maxima.push_back({s, v, {}});
    }

    // One origin per set of equal agreement, the first the operator-by-
    // operator search would meet.
    const std::vector<OperatorSearch> order = searchorder(st, pick);
    for (std::size_t k = 0; k < maxima.size() && static_cast<int>(found.best.size()) < count;) {
        std::size_t end = k + 1;
        std::size_t first = k;
        while (end < maxima.size() && maxima[k].agreement - maxima[end].agreement <= kSameAgreement) {
            if (tiekey(order, maxima[end].shift) < tiekey(order, maxima[first].shift)) first = end;
            ++end;
        }
        OriginCandidate c = maxima[first];
        for (std::size_t m = k; m < end; ++m) c.members.push_back(maxima[m].shift);
        found.best.push_back(c);
        k = end;
    }
    if (found.best.empty()) found.best.push_back({{}, 0, {{}}});  // a map without a number in it
    return found;
}

double operatoragreement(const RunState& st, int j, const double* s) {
    double sum = 0, weight = 0;
    for (int i = st.sec.f.start + 1; i <= st.sec.f.end; ++i) {
        const reftyp& e = st.refl(i);
        const std::array<int, 9> hp = hklimage(st, e.hklfg, j);
        const cplx fp = st.sf.at(arraylocation(st, hp, 2));
        double p = 0;
        for (int k = 0; k < st.sdim; ++k) {
            const double h = e.hklfg[static_cast<std::size_t>(k)];
            p += (h - hp[static_cast<std::size_t>(k)]) * s[k] - h * st.tvec(k + 1, j);
        }
        const double w = std::hypot(e.amem, e.bmem) * std::abs(fp);
        sum += w * std::cos(kTwoPi * p + phase(e.amem, e.bmem) - phase(fp.real(), fp.imag()));
        weight += w;
    }
    return weight > 0 ? sum / weight : 0.0;
}

}  // namespace quilmo
