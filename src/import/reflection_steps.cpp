// The steps of an import that concern the reflections: the resolution
// limit, the merge, the amplitudes and the grid they need.
#include <algorithm>

#include "import/amplitudes.h"
#include "import/grid.h"
#include "import/merge.h"
#include "import/pipeline.h"
#include "import/problem.h"
#include "import/resolution.h"

namespace quilmo {

namespace {

std::vector<gemmi::Miller> indices(const std::vector<MergedReflection>& u) {
    std::vector<gemmi::Miller> hkl;
    for (const MergedReflection& m : u) hkl.push_back(m.h);
    return hkl;
}

}  // namespace

void no_reflections(const ReflectionSet& r, const std::string& what) {
    bad_input(r.file, r.end_line, "no reflections" + what + "; the reading stopped at " + r.end);
}

CrystalData limit_resolution(CrystalData d, double dmin, ImportReport& rep) {
    ReflectionSet& r = d.reflections;
    const Crystal& c = d.crystal;
    r.left = apply_resolution_limit(r, gemmi::UnitCell(c.cell.six()),
                                    resolution_limit(c.measured_wavelength, c.measured_in, dmin));
    if (!r.left.warning.empty()) rep.warnings.push_back(r.left.warning);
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
        r.merged = merge(r, ReciprocalSymmetry(d.crystal.group), gemmi::UnitCell(d.crystal.cell.six()), &p);
    }
    if (r.merged.unique.empty())
        no_reflections(r, " besides systematic absences (" + std::to_string(r.merged.absences) + " left out)");
    return d;
}

CrystalData make_amplitudes(CrystalData d, ImportReport& rep, std::ostream& out) {
    ReflectionSet& r = d.reflections;
    const std::vector<MergedReflection>& u = r.merged.unique;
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
    d.grid = choose_grid(c.cell, step, sym.max_indices(indices(d.reflections.merged.unique)), grid_rule(c.group));
    return d;
}

}  // namespace quilmo
