// The steps of an import that concern the reflections: the resolution
// limit, the merge, the amplitudes and the grid they need.
#include <algorithm>
#include <numeric>

#include "import/amplitudes.h"
#include "import/grid.h"
#include "import/merge.h"
#include "import/pipeline.h"
#include "import/problem.h"
#include "import/resolution.h"

namespace quilmo {

namespace {

// The full superspace index of each merged reflection, in the same order, as max_indices takes
// them.
std::vector<std::array<int, kMaxDim>> indices(const std::vector<MergedReflection>& u) {
    std::vector<std::array<int, kMaxDim>> index;
    for (const MergedReflection& m : u) index.push_back(full_index(m.h, m.m));
    return index;
}

}  // namespace

// Passes the reflection file and the line where reading ended to bad_input, with the cause
// appended.
void no_reflections(const ReflectionSet& r, const std::string& what) {
    bad_input(r.file, r.end_line, "no reflections" + what + "; the reading stopped at " + r.end);
}

CrystalData limit_resolution(CrystalData d, double dmin, ImportReport& rep) {
    ReflectionSet& r = d.reflections;
    const Crystal& c = d.crystal;
    // The limit combines the measured wavelength and its file with the user's dmin. What lies
    // beyond it is counted in r.left.
    r.left = apply_resolution_limit(r, gemmi::UnitCell(c.cell.six()),
                                    resolution_limit(c.measured_wavelength, c.measured_in, dmin), c.qvectors);
    if (!r.left.warning.empty()) rep.warnings.push_back(r.left.warning);
    // When reflections were read but none is left, the message splits them by cause, e.g. "120
    // read: 3 with sigma <= 0, 117 beyond --dmin". With nothing read at all, the plain message
    // below follows.
    if (r.obs.empty() && r.read > 0) {
        std::string why = std::to_string(r.rejected) + " with sigma <= 0";
        if (r.left.beyond > 0) why += ", " + std::to_string(r.left.beyond) + " beyond the physical limit";
        if (r.left.cut > 0) why += ", " + std::to_string(r.left.cut) + " beyond --dmin";
        no_reflections(r, " to use (" + std::to_string(r.read) + " read: " + why + ")");
    }
    if (r.obs.empty()) no_reflections(r, "");
    return d;
}

CrystalData merge_reflections(CrystalData d, std::ostream& out) {
    ReflectionSet& r = d.reflections;
    {
        Progress p(&out, "Merging the reflections", r.obs.size());
        r.merged = merge(r, ReciprocalSymmetry(d.crystal.group), gemmi::UnitCell(d.crystal.cell.six()), &p,
                         d.crystal.qvectors);
    }
    if (r.merged.unique.empty())
        no_reflections(r, " besides systematic absences (" + std::to_string(r.merged.absences) + " left out)");
    return d;
}

CrystalData make_amplitudes(CrystalData d, ImportReport& rep, std::ostream& out) {
    ReflectionSet& r = d.reflections;
    const std::vector<MergedReflection>& u = r.merged.unique;
    // Merged intensities get French-Wilson estimates. Given amplitudes are kept with their sigma,
    // and negative ones are clipped to 0.
    if (r.intensities) {
        Progress p(&out, "Amplitudes from the intensities", u.size());
        r.amplitudes = amplitudes_from_intensities(u, &p);
        rep.amplitudes = "French-Wilson posterior estimates from the merged intensities";
    } else {
        r.amplitudes.clear();
        for (const MergedReflection& m : u) r.amplitudes.push_back({std::max(m.value, 0.0), m.sigma});
        rep.amplitudes = "as measured (" + r.kind + ")";
    }
    return d;
}

CrystalData choose_voxels(CrystalData d, double step) {
    const Crystal& c = d.crystal;
    const ReciprocalSymmetry sym(c.group);
    // The largest index along each axis over the full orbits of the merged reflections sets how
    // fine the grid must be.
    const std::array<int, kMaxDim> hmax = sym.max_indices(indices(d.reflections.merged.unique));
    const GridRule rule = grid_rule(c.group);
    const std::array<int, 3> space = choose_grid(c.cell, step, {hmax[0], hmax[1], hmax[2]}, rule);
    d.grid = {};
    std::copy(space.begin(), space.end(), d.grid.begin());
    // Internal axes that a rotation relates get the same points: the
    // highest order and the divisor of either.
    const std::size_t dim = static_cast<std::size_t>(c.group.dim());
    // Each internal axis starts from its own largest index and divisor. An operator coupling it to
    // another internal axis raises the order to the larger of the two and the divisor to their
    // lcm; divisors 2 and 3, for example, give 6. Related axes thus get equal point counts.
    for (std::size_t i = 3; i < dim; ++i) {
        int order = hmax[i], divisor = rule.internal[i - 3];
        for (std::size_t j = 3; j < dim; ++j)
            for (const Operator& op : c.group.ops)
                if (j != i && op.rot[i][j] != 0) {
                    order = std::max(order, hmax[j]);
                    divisor = std::lcm(divisor, rule.internal[j - 3]);
                }
        d.grid[i] = internal_points(order, divisor);
    }
    return d;
}

}  // namespace quilmo
