#include "import/prior.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

#include <gemmi/math.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include "import/model.h"
#include "import/operators.h"
#include "import/problem.h"
#include "import/words.h"
#include "textio/format.h"

namespace quilmo {

namespace {

constexpr double kPi = 3.141592653589793;
// A Gaussian is summed out to where it falls below e^-30 of its peak.
constexpr double kReach = 30;
// The floor of every voxel, as a share of the mean: maximum entropy takes
// the logarithm of the prior, and a voxel far from every atom must still
// be able to take density.
constexpr double kFloor = 1e-6;

// One Gaussian of one atom image in fractional coordinates: the peak in
// electrons per voxel and the inverse of its covariance.
struct Blob {
    gemmi::Vec3 at;
    gemmi::Mat33 inverse;
    double peak = 0;
    std::array<int, 3> half{};  // voxels out to kReach along each axis
};

gemmi::Mat33 times(const gemmi::Mat33& m, double f) {
    return gemmi::Mat33(f * m[0][0], f * m[0][1], f * m[0][2], f * m[1][0], f * m[1][1], f * m[1][2], f * m[2][0],
                        f * m[2][1], f * m[2][2]);
}

bool positive_definite(const gemmi::Mat33& w) {
    return w[0][0] > 0 && w[0][0] * w[1][1] - w[0][1] * w[1][0] > 0 && w.determinant() > 0;
}

void add(const Blob& b, const std::array<int, 3>& n, std::vector<double>& rho) {
    const int centre[3] = {static_cast<int>(std::lround(b.at.x * n[0])), static_cast<int>(std::lround(b.at.y * n[1])),
                           static_cast<int>(std::lround(b.at.z * n[2]))};
    auto wrap = [](int i, int m) { return ((i % m) + m) % m; };
    for (int k = centre[2] - b.half[2]; k <= centre[2] + b.half[2]; ++k)
        for (int j = centre[1] - b.half[1]; j <= centre[1] + b.half[1]; ++j) {
            const std::size_t row = static_cast<std::size_t>(n[0]) * (wrap(j, n[1]) + static_cast<std::size_t>(n[1]) * wrap(k, n[2]));
            for (int i = centre[0] - b.half[0]; i <= centre[0] + b.half[0]; ++i) {
                const gemmi::Vec3 d(double(i) / n[0] - b.at.x, double(j) / n[1] - b.at.y, double(k) / n[2] - b.at.z);
                const double q = d.dot(b.inverse.multiply(d));
                if (q < 2 * kReach) rho[row + static_cast<std::size_t>(wrap(i, n[0]))] += b.peak * std::exp(-q / 2);
            }
        }
}

}  // namespace

std::vector<double> procrystal_density(const Crystal& c, const std::array<int, 3>& grid, double electrons,
                                       Progress* progress, const std::vector<double>& lengths) {
    const gemmi::UnitCell cell(c.cell.six());
    // Reciprocal metric: |d*|^2 = h.G*.h; the displacements of a CIF are
    // given on the reciprocal axes scaled to unit length.
    const gemmi::Mat33 gstar = cell.frac.mat.multiply(cell.frac.mat.transpose());
    const gemmi::Mat33 scale(cell.ar, 0, 0, 0, cell.br, 0, 0, 0, cell.cr);
    const double voxels = double(grid[0]) * grid[1] * grid[2];
    std::vector<double> rho(static_cast<std::size_t>(voxels), 0.0);
    const std::vector<Operator> ops = c.group.all();
    for (const auto& site : c.model.sites) {
        // The Gaussians (weight, b) of the atom: those of its form factor,
        // the constant c among them as one of b = 0, or its scattering length.
        std::vector<std::array<double, 2>> terms;
        if (lengths.empty()) {
            const auto& ff = form_factor(c, site);
            for (int g = 0; g <= 4; ++g) terms.push_back({g < 4 ? ff.a(g) : ff.c(), g < 4 ? ff.b(g) : 0});
        } else {
            terms.push_back({lengths[static_cast<std::size_t>(&site - c.model.sites.data())], 0});
        }
        // exp(-2 pi^2 h.W.h) in fractional terms, W = D U D (D the
        // reciprocal lengths), or Uiso G* for an isotropic atom.
        const gemmi::Mat33 u = site.aniso.nonzero() ? scale.multiply(site.aniso.as_mat33()).multiply(scale)
                                                    : times(gstar, site.u_iso);
        for (std::size_t n = 0; n < ops.size(); ++n) {
            if (progress) progress->at(double(&site - c.model.sites.data()) + double(n) / double(ops.size()));
            const gemmi::Op op = gemmi_op(ops[n]);
            const gemmi::Mat33 r = gemmi::rot_as_mat33(op);
            const gemmi::Vec3 t = gemmi::tran_as_vec3(op);
            gemmi::Vec3 at = r.multiply(gemmi::Vec3(site.fract.x, site.fract.y, site.fract.z)) + t;
            at = gemmi::Vec3(at.x - std::floor(at.x), at.y - std::floor(at.y), at.z - std::floor(at.z));
            const gemmi::Mat33 image = r.multiply(u).multiply(r.transpose());
            for (const auto& [a, bg] : terms) {
                if (a == 0) continue;
                const gemmi::Mat33 w = image + times(gstar, bg / (8 * kPi * kPi));
                if (!positive_definite(w))
                    bad_input(c.file, c.atoms_line,
                              "atom " + site.label + ": its displacements are not positive definite, so it has no "
                              "density for the prior");
                Blob b;
                b.at = at;
                b.inverse = w.inverse();
                b.peak = site.occ * a / (std::pow(2 * kPi, 1.5) * std::sqrt(w.determinant()) * voxels);
                // A Gaussian wider than the cell is all but flat in it: a cell
                // on either side bounds the time an absurd U can take.
                for (std::size_t i = 0; i < 3; ++i)
                    b.half[i] = static_cast<int>(std::min(std::ceil(std::sqrt(2 * kReach * w[i][i]) * grid[i]), double(grid[i])));
                add(b, grid, rho);
            }
        }
    }
    const double floor = kFloor * electrons / voxels;
    for (double& v : rho) v = std::max(v, floor);
    const double factor = electrons / std::accumulate(rho.begin(), rho.end(), 0.0);
    for (double& v : rho) v *= factor;
    return rho;
}

std::string qlascii_text(const std::vector<double>& rho, const std::array<int, 3>& grid, const Cell& cell) {
    // The cell as the keyword file writes it, which the program compares.
    std::array<double, 6> p{};
    for (std::size_t i = 0; i < 6; ++i) p[i] = std::stod(fmt(i < 3 ? "%.4f" : "%.3f", cell[i]));
    const double volume = gemmi::UnitCell(p[0], p[1], p[2], p[3], p[4], p[5]).volume;
    std::string t = fformat("(2I4)", {3, 3}) + fformat("(3I9)", {grid[0], grid[1], grid[2]}) +
                    fformat("(6(1X,F10.5),1X,F10.2)", {p[0], p[1], p[2], p[3], p[4], p[5], volume});
    // The maximum starts at zero, as the program's own writer has it.
    double lo = rho.empty() ? 0 : rho[0], hi = 0;
    for (double v : rho) lo = std::min(lo, v), hi = std::max(hi, v);
    t += fformat("(1X,ES13.6,1X,ES13.6)", {lo, hi});
    t.reserve(t.size() + rho.size() * 23);
    for (std::size_t v = 0; v < rho.size(); v += 6) {
        FmtItems line;
        for (std::size_t k = v; k < std::min(v + 6, rho.size()); ++k) line.emplace_back(rho[k]);
        t += fformat("(6(ES22.15))", line);
    }
    return t;
}

std::string prior_file(const ImportOptions& o, const CrystalData& d, KeywordFile& k, ImportReport& rep,
                       std::ostream& out, const std::vector<double>& lengths) {
    const Crystal& c = d.crystal;
    if (c.model.sites.empty()) bad_input(lacking(d), "--prior model needs the atoms of a model, and there are none");
    // The program counts the electrons as the keyword file writes them.
    const double electrons = std::stod(fmt("%.2f", k.electrons));
    Progress p(&out, "Procrystal prior", double(c.model.sites.size()), "atoms");
    // A procrystal of the atoms is a density of space.
    if (c.group.dim() > 3) bad_input(lacking(d), "--prior model makes a density of space, not of a superspace");
    const std::array<int, 3> grid{d.grid[0], d.grid[1], d.grid[2]};
    const std::vector<double> rho = procrystal_density(c, grid, electrons, &p, lengths);
    k.prior = std::filesystem::path(o.title).filename().string() + "_prior.asc";
    const std::string what = lengths.empty() ? fmt("%.2f", c.atoms.electrons) + " electrons" : "scattering lengths";
    rep.prior = k.prior + ", the independent atoms of " + c.file + " (" + std::to_string(c.model.sites.size()) +
                (c.model.sites.size() == 1 ? " site, " : " sites, ") + what + ") scaled to " + fmt("%.2f", electrons);
    return qlascii_text(rho, grid, c.cell);
}

}  // namespace quilmo
