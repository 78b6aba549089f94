// Fourier series of the displacement and the charge of an atom's string,
// fitted by least squares to the points found in the sections.
#include <algorithm>
#include <cmath>
#include <set>

#include "peaks/modulation.h"
#include "peaks/table.h"

namespace quilmo {

namespace {

// A column whose part independent of the columns before it holds less than
// this share of its square sum adds no function the samples can tell from
// theirs.
constexpr double kIndependent = 5e-2;

// Least squares by Gram-Schmidt on the columns in order; a column the
// samples cannot tell from the ones before it gets the coefficient 0 and
// is reported as dropped.  `columns[c][k]` is column c at sample k,
// `values[r][k]` the right-hand sides.  Returns the coefficients per
// right-hand side.
struct LeastSquares {
    std::vector<std::vector<double>> coeff;  // [rhs][column]
    std::vector<char> kept;                  // per column
};

LeastSquares solve(const std::vector<std::vector<double>>& columns,
                   const std::vector<std::vector<double>>& values) {
    const std::size_t nc = columns.size(), nk = columns.empty() ? 0 : columns[0].size();
    std::vector<std::vector<double>> q;  // orthonormal columns kept
    std::vector<std::vector<double>> r;  // r[j][c]: column c on q_j
    std::vector<std::size_t> kept_col;
    LeastSquares ls;
    ls.kept.assign(nc, 0);
    for (std::size_t c = 0; c < nc; ++c) {
        std::vector<double> v = columns[c];
        double norm0 = 0;
        for (double x : v) norm0 += x * x;
        std::vector<double> proj(q.size());
        for (std::size_t j = 0; j < q.size(); ++j) {
            double d = 0;
            for (std::size_t k = 0; k < nk; ++k) d += q[j][k] * v[k];
            for (std::size_t k = 0; k < nk; ++k) v[k] -= d * q[j][k];
            proj[j] = d;
        }
        double norm = 0;
        for (double x : v) norm += x * x;
        if (norm0 <= 0 || norm < kIndependent * norm0) continue;
        norm = std::sqrt(norm);
        for (double& x : v) x /= norm;
        for (std::size_t j = 0; j < q.size(); ++j) r[j].push_back(proj[j]);
        r.push_back(std::vector<double>(q.size(), 0.0));
        r.back().push_back(norm);
        q.push_back(std::move(v));
        kept_col.push_back(c);
        ls.kept[c] = 1;
    }
    for (const std::vector<double>& y : values) {
        std::vector<double> b(q.size());
        for (std::size_t j = 0; j < q.size(); ++j)
            for (std::size_t k = 0; k < nk; ++k) b[j] += q[j][k] * y[k];
        // Back substitution in the triangle r (row j, kept column index i).
        std::vector<double> x(q.size());
        for (std::size_t j = q.size(); j-- > 0;) {
            double s = b[j];
            for (std::size_t i = j + 1; i < q.size(); ++i) s -= r[j][i] * x[i];
            x[j] = s / r[j][j];
        }
        std::vector<double> full(nc, 0.0);
        for (std::size_t j = 0; j < q.size(); ++j) full[kept_col[j]] = x[j];
        ls.coeff.push_back(std::move(full));
    }
    return ls;
}

// The columns 1, cos 2 pi n.x, sin 2 pi n.x of every harmonic at the
// arguments `args`.
std::vector<std::vector<double>> design(const std::vector<std::vector<int>>& harmonics,
                                        const std::vector<std::vector<double>>& args) {
    std::vector<std::vector<double>> cols(1 + 2 * harmonics.size(), std::vector<double>(args.size()));
    for (std::size_t k = 0; k < args.size(); ++k) {
        cols[0][k] = 1;
        for (std::size_t h = 0; h < harmonics.size(); ++h) {
            double phase = 0;
            for (std::size_t j = 0; j < args[k].size(); ++j) phase += harmonics[h][j] * args[k][j];
            cols[1 + 2 * h][k] = std::cos(2 * M_PI * phase);
            cols[2 + 2 * h][k] = std::sin(2 * M_PI * phase);
        }
    }
    return cols;
}

}  // namespace

std::vector<std::vector<int>> harmonics_of(const std::vector<std::vector<int>>& satellites) {
    std::set<std::vector<int>> unique;
    for (std::vector<int> m : satellites) {
        const auto first = std::find_if(m.begin(), m.end(), [](int v) { return v != 0; });
        if (first == m.end()) continue;
        if (*first < 0)
            for (int& v : m) v = -v;
        unique.insert(m);
    }
    std::vector<std::vector<int>> out(unique.rbegin(), unique.rend());
    auto order = [](const std::vector<int>& m) {
        int s = 0;
        for (int v : m) s += std::abs(v);
        return s;
    };
    std::stable_sort(out.begin(), out.end(), [&](const std::vector<int>& a, const std::vector<int>& b) {
        return order(a) < order(b);
    });
    return out;
}

namespace {

AtomModulation fit_about(const Frame& f, const Internal& in, const std::vector<std::vector<int>>& harmonics,
                         const Vec3& average, const std::vector<StringPoint>& points) {
    AtomModulation a;
    a.average = average;
    const std::size_t ns = points.size(), d = in.nvox.size();
    double most = 0;
    for (const StringPoint& p : points)
        if (p.found) most = std::max(most, p.height);
    a.present.resize(ns);
    Vec3 edge;
    for (std::size_t i = 0; i < 3; ++i) edge[i] = std::sqrt(f.g[4 * i]);

    // The argument of each section: its internal coordinates less q.u where
    // the atom was found; the displacement in A along the axes.
    std::vector<std::vector<double>> args(ns), present_args;
    std::vector<std::vector<double>> u(3);
    std::vector<double> charge(ns);
    for (std::size_t s = 0; s < ns; ++s) {
        const StringPoint& p = points[s];
        args[s] = in.coordinates(static_cast<long>(s));
        charge[s] = p.charge;
        if (!p.found) continue;
        const Vec3 du = wrapped(p.x, average);
        for (std::size_t j = 0; j < d; ++j)
            for (std::size_t i = 0; i < 3; ++i) args[s][j] -= in.q[j][i] * du[i];
        a.present[s] = most > 0 && p.height >= kPresentFraction * most;
        if (!a.present[s]) continue;
        present_args.push_back(args[s]);
        for (std::size_t i = 0; i < 3; ++i) u[i].push_back(du[i] * edge[i]);
    }

    const LeastSquares q = solve(design(harmonics, args), {charge});
    a.charge = q.coeff[0][0];
    const auto cols = design(harmonics, present_args);
    const LeastSquares du = solve(cols, u);
    if (!present_args.empty())
        for (std::size_t i = 0; i < 3; ++i) a.shift[i] = du.coeff[i][0];
    for (std::size_t h = 0; h < harmonics.size(); ++h) {
        const std::size_t c = 1 + 2 * h, s = 2 + 2 * h;
        if (present_args.empty() || !du.kept[c] || !du.kept[s]) continue;
        Harmonic t;
        t.n = harmonics[h];
        for (std::size_t i = 0; i < 3; ++i) t.cos[i] = du.coeff[i][c], t.sin[i] = du.coeff[i][s];
        t.charge_cos = q.coeff[0][c];
        t.charge_sin = q.coeff[0][s];
        a.terms.push_back(t);
    }

    // The residual of the displacement fit.
    double sum = 0;
    for (std::size_t k = 0; k < present_args.size(); ++k)
        for (std::size_t i = 0; i < 3; ++i) {
            double fit = 0;
            for (std::size_t c = 0; c < cols.size(); ++c) fit += du.coeff[i][c] * cols[c][k];
            sum += (u[i][k] - fit) * (u[i][k] - fit);
        }
    a.rms = present_args.empty() ? 0 : std::sqrt(sum / static_cast<double>(present_args.size()));

    const long count = std::count(a.present.begin(), a.present.end(), 1);
    if (count < static_cast<long>(ns)) {
        // The centre of the present part along each internal direction: the
        // circular mean of its arguments.
        Crenel c;
        c.width = static_cast<double>(count) / static_cast<double>(ns);
        for (std::size_t j = 0; j < d; ++j) {
            double sx = 0, cx = 0;
            for (std::size_t s = 0; s < ns; ++s)
                if (a.present[s])
                    sx += std::sin(2 * M_PI * args[s][j]), cx += std::cos(2 * M_PI * args[s][j]);
            double centre = count > 0 ? std::atan2(sx, cx) / (2 * M_PI) : 0;
            centre -= std::floor(centre);
            c.centre.push_back(centre);
        }
        a.crenel = c;
    }
    a.arguments = std::move(args);
    return a;
}

}  // namespace

AtomModulation fit_string(const Frame& f, const Internal& in, const std::vector<std::vector<int>>& harmonics,
                          const Vec3& average, std::vector<StringPoint> points) {
    // The peak of the average density stands off the string's mean where
    // the string is not symmetric about it (a second harmonic): the string
    // is fitted again about its mean, which is then the average position.
    AtomModulation a = fit_about(f, in, harmonics, average, points);
    Vec3 mean = average;
    for (std::size_t i = 0; i < 3; ++i) mean[i] += a.shift[i] / std::sqrt(f.g[4 * i]);
    // A mean near a special position of the average structure is put on it,
    // as the peaks of the average density are: the string of a map sampled
    // off the site comes out a few thousandths of an A beside it.
    sitesymmetry(f, mean);
    // A coordinate a rounding below 1 is written as 0, not as 1.000000.
    for (double& c : mean)
        if (c > 1 - 1e-7) c = 0;
    a = fit_about(f, in, harmonics, mean, points);
    a.points = std::move(points);
    return a;
}

}  // namespace quilmo
