/*
 * Derives absolute scales. wilson_scale groups the merged reflections into resolution shells. It
 * fits ln(<I>/sum f^2) against s^2 over those shells, and the intercept and slope give K and B. It
 * needs cell contents whose every element has a form factor. model_scale puts observed amplitudes
 * on the scale of calculated ones by least squares and reports R1 after that scaling.
 */
#include "import/scale.h"

#include <cmath>

#include <gemmi/it92.hpp>

#include "import/amplitudes.h"
#include "import/elements.h"
#include "import/problem.h"

namespace quilmo {

namespace {

constexpr int kWilsonPerShell = 10;
constexpr double kWilsonStol2 = 1.0 / 64;  // d = 4 A

// sum_j f_j(s)^2 over the atoms of the cell.
double sum_f2(const Composition& c, double stol2) {
    double s = 0;
    for (const Constituent& a : c.atoms) {
        // Each atom kind is weighted by its count per cell. wilson_scale has checked that every
        // element has an IT92 form factor before this is called.
        const double f = gemmi::IT92<double>::get(gemmi_element(*a.element)).calculate_sf(stol2);
        s += c.per_cell(a) * f * f;
    }
    return s;
}

}  // namespace

WilsonScale wilson_scale(const std::vector<MergedReflection>& refl, const Composition& contents, const std::string& file) {
    if (contents.atoms.empty())
        bad_input(file, "a Wilson plot needs the contents of the cell (SFAC/UNIT, a formula and Z, or atoms); "
                        "give them, or --no-wilson");
    for (const Constituent& a : contents.atoms)
        if (!gemmi::IT92<double>::has(gemmi_element(*a.element)))
            bad_input(file, "no form factor for element " + std::string(a.element->symbol));
    const std::vector<Shell> all = intensity_shells(refl, kWilsonPerShell).shells;
    std::vector<Shell> use;
    // Only shells past d = 4 A with a positive mean are preferred. When fewer than three qualify,
    // every shell with a positive mean is used instead, so data that barely reach 4 A can still be
    // fitted.
    for (const Shell& s : all)
        if (s.mean > 0 && s.x > kWilsonStol2) use.push_back(s);
    if (use.size() < 3) {
        use.clear();
        for (const Shell& s : all)
            if (s.mean > 0) use.push_back(s);
    }
    if (use.empty()) bad_input(file, "no reflections with a positive mean intensity for a Wilson plot; use --no-wilson");
    // y = ln K - 2 B x with x = s^2, least squares over the shells.
    std::vector<double> x, y;
    for (const Shell& s : use) {
        x.push_back(s.x);
        y.push_back(std::log(s.mean / sum_f2(contents, s.x)));
    }
    const Line line = fit_line(x, y);
    WilsonScale w;
    // When fit_line reports no fit, B is left at 0 and K still comes from the intercept.
    w.shells = line.fitted ? static_cast<int>(use.size()) : 1;
    w.k = std::exp(line.intercept);
    // The slope is -2B, so a slope of -6 gives B = 3.
    w.b = line.fitted ? -line.slope / 2 : 0;
    return w;
}

ModelScale model_scale(const std::vector<double>& fo, const std::vector<double>& fc) {
    double sofc = 0, sfc2 = 0;
    for (std::size_t k = 0; k < fo.size(); ++k) {
        sofc += fo[k] * fc[k];
        sfc2 += fc[k] * fc[k];
    }
    ModelScale m;
    // k = sum(fo fc)/sum(fc^2) minimises sum (fo - k fc)^2; fo = (2, 4) and fc = (1, 2) give 10/5
    // = 2. When either sum is not positive, k falls back to 1. fc is read at every index of fo, so
    // it needs at least as many entries.
    m.k = sfc2 > 0 && sofc > 0 ? sofc / sfc2 : 1;
    double num = 0, den = 0;
    for (std::size_t k = 0; k < fo.size(); ++k) {
        // R1 = sum|fo/k - fc| / sum fo/k, taken on the scale of fc; the example above gives 0.
        num += std::fabs(fo[k] / m.k - fc[k]);
        den += fo[k] / m.k;
    }
    m.r1 = den > 0 ? num / den : 0;
    return m;
}

}  // namespace quilmo
