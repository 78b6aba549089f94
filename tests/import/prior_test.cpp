// The procrystal prior: the model's own Fourier synthesis, isotropic and
// anisotropic atoms alike, but for the terms beyond the grid's resolution
// (which vanish as the grid is refined); its total is the electron count
// it is scaled to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

#include "import/cif.h"
#include "import/model.h"
#include "import/prior.h"
#include "support/e2e.h"

namespace {

// The Fourier synthesis of `fc` at voxel `v`, electrons per voxel.
double synthesis(const std::vector<gemmi::Miller>& hkl, const std::vector<std::complex<double>>& fc,
                 const std::array<int, 3>& n, const std::array<int, 3>& v) {
    std::complex<double> sum = 0;
    for (std::size_t r = 0; r < hkl.size(); ++r) {
        double phase = 0;
        for (int i = 0; i < 3; ++i) phase += double(hkl[r][i]) * v[i] / n[i];
        sum += fc[r] * std::polar(1.0, -2 * M_PI * phase);
    }
    return sum.real() / (double(n[0]) * n[1] * n[2]);
}

TEST(ProcrystalPrior, IsTheFourierSynthesisOfTheModelsOwnStructureFactorsButForTheTruncation) {
    // Two atoms of sucrose (P 21), one of them made anisotropic.
    quilmo::Crystal c = quilmo::read_cif_crystal(quilmo_test::slurp(std::string(QUILMO_TEST_DATA) + "/import/sucrose.cif"),
                                                 "s.cif");
    auto& sites = c.model.sites;
    sites.erase(std::remove_if(sites.begin(), sites.end(), [](const auto& s) { return s.label != "O1" && s.label != "C1"; }),
                sites.end());
    ASSERT_EQ(sites.size(), 2u);
    sites[1].aniso = {0.030, 0.015, 0.020, 0.004, 0.005, -0.003};
    sites[1].u_iso = quilmo::u_equivalent(sites[1].aniso, c.cell);
    const double electrons = 2 * (8 + 6);
    // The importer's grid for voxels of 0.2 A, and one of half that edge:
    // the difference at the peaks, the form factors beyond the grid, falls
    // from 2.6 % to 1e-4 of the highest peak.
    const struct {
        std::array<int, 3> n;
        double within;
    } grids[] = {{{40, 48, 56}, 0.03}, {{80, 96, 112}, 3e-4}};
    for (const auto& [n, within] : grids) {
        const std::vector<double> rho = quilmo::procrystal_density(c, n, electrons);
        EXPECT_NEAR(std::accumulate(rho.begin(), rho.end(), 0.0), electrons, 1e-9);
        std::vector<gemmi::Miller> hkl;
        for (int h = -n[0] / 2 + 1; h < n[0] / 2; ++h)
            for (int k = -n[1] / 2 + 1; k < n[1] / 2; ++k)
                for (int l = -n[2] / 2 + 1; l < n[2] / 2; ++l) hkl.push_back({h, k, l});
        const auto fc = quilmo::model_structure_factors(c, hkl);
        const double peak = *std::max_element(rho.begin(), rho.end());
        auto wrap = [](int i, int m) { return ((i % m) + m) % m; };
        double worst = 0;
        // At both images of both atoms, and one and three voxels off them.
        for (const auto& s : sites)
            for (int image : {1, -1})
                for (int off : {0, 1, 3}) {
                    const std::array<int, 3> v{static_cast<int>(std::lround(image * s.fract.x * n[0])) + off,
                                               static_cast<int>(std::lround((s.fract.y + (image < 0 ? 0.5 : 0)) * n[1])),
                                               static_cast<int>(std::lround(image * s.fract.z * n[2])) - off};
                    const double prior = rho[wrap(v[0], n[0]) + n[0] * (wrap(v[1], n[1]) + n[1] * wrap(v[2], n[2]))];
                    worst = std::max(worst, std::fabs(prior - synthesis(hkl, fc, n, v)) / peak);
                }
        EXPECT_LT(worst, within) << n[0];
    }
}

}  // namespace
