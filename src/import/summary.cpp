/*
 * Completes the end-of-import report and builds the header of the keyword file from it.
 * complete_report takes the merged unique reflections, the group and the grid to fill d_min, mean
 * I/sigma, the strongest absences and the Laue class. It also fills the completeness for a 3-D
 * group, or unique counts per satellite order otherwise. header_of then turns the report and the
 * sources of cell and symmetry into comment lines. It also reads amplitudes, scale and phases, so
 * every step that fills them must run before it.
 */
#include "import/summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "import/reciprocal.h"
#include "import/words.h"
#include "run/progress.h"
#include "run/version.h"

namespace quilmo {

namespace {

std::string cell_text(const Cell& c) {
    // Lengths carry four decimals, angles three.
    return fmt("%.4f", c[0]) + " " + fmt("%.4f", c[1]) + " " + fmt("%.4f", c[2]) + " " + fmt("%.3f", c[3]) + " " +
           fmt("%.3f", c[4]) + " " + fmt("%.3f", c[5]);
}

// The ten strongest absences, "h k l [m...]  I/sigma = x".
std::vector<std::string> strongest(std::vector<MergedReflection> strong, bool intensities, int dim) {
    // The list is taken by value, so sorting by descending value/sigma leaves the caller's order
    // alone.
    std::sort(strong.begin(), strong.end(),
              [](const auto& a, const auto& b) { return a.value / a.sigma > b.value / b.sigma; });
    std::vector<std::string> list;
    for (std::size_t i = 0; i < strong.size() && i < 10; ++i) {
        // full_index joins h and m, and only the first `dim` entries are printed, each four wide.
        const std::array<int, kMaxDim> index = full_index(strong[i].h, strong[i].m);
        std::string line;
        char buf[80];
        for (std::size_t k = 0; k < static_cast<std::size_t>(dim); ++k) {
            std::snprintf(buf, sizeof buf, "%4d", index[k]);
            line += buf;
        }
        std::snprintf(buf, sizeof buf, "  %s/sigma = %.1f", intensities ? "I" : "F", strong[i].value / strong[i].sigma);
        list.push_back(line + buf);
    }
    return list;
}

// The fraction of the reflections possible to d_min that were measured.
void completeness(const ReciprocalSymmetry& sym, const gemmi::UnitCell& cell, std::size_t unique, ImportReport& rep,
                  std::ostream& out) {
    const double dmin = rep.dmin;
    const ReciprocalSymmetry::Possible possible = [&] {
        // The progress total is the size of the h-k range to d_min: a = 10, b = 12 and dmin = 0.8
        // give 27 x 31 = 837.
        Progress p(&out, "Counting the possible reflections",
                   static_cast<std::size_t>((2 * std::ceil(cell.a / dmin) + 1) * (2 * std::ceil(cell.b / dmin) + 1)));
        return sym.possible(cell, dmin, &p);
    }();
    // The ratio is capped at 1 and is 0 when no reflection is possible: 4500 unique of 5000
    // possible give 0.9.
    rep.completeness = possible.count > 0 ? std::min(1.0, static_cast<double>(unique) / possible.count) : 0;
    rep.completeness_estimated = possible.estimated;
}

}  // namespace

void complete_report(const ImportOptions& o, const CrystalData& d, const KeywordFile& k, ImportReport& rep,
                     std::ostream& out) {
    const Crystal& c = d.crystal;
    const ReflectionSet& r = d.reflections;
    const Group& group = c.group;
    const std::vector<MergedReflection>& u = r.merged.unique;
    const ReciprocalSymmetry sym(group);
    const gemmi::SpaceGroup* table = sym.table();
    // dmin starts high so the first reflection sets it, and d = 1/(2 sqrt(stol2)).
    double dmin = 1e9, ios = 0;
    for (const MergedReflection& m : u) {
        dmin = std::min(dmin, 1 / std::sqrt(4 * m.stol2));
        ios += m.value / m.sigma;
    }
    rep.electrons = c.electrons_from;
    rep.cell = cell_text(c.cell) + " (" + where(c.cell_source) + ")";
    const std::string gname = k.spacegroup.empty() ? "a group not in the tables" : k.spacegroup;
    const std::size_t ncen = group.centering.size();
    // For example "P 1 21 1, order 2 (2 point operators, primitive), acentric"; two lattice points
    // would replace ", primitive" with " x 2 lattice points".
    rep.group = gname + ", order " + std::to_string(group.order()) + " (" + std::to_string(group.ops.size()) +
                " point operators" +
                (ncen > 1 ? " x " + std::to_string(ncen) + " lattice points" : std::string(", primitive")) + "), " +
                (k.centro ? "centrosymmetric" : "acentric");
    rep.read = r.read;
    rep.rejected = r.rejected;
    rep.beyond = r.left.beyond;
    rep.cut = r.left.cut;
    rep.cut_d = o.dmin;
    rep.merged = static_cast<int>(r.obs.size());
    rep.unique = static_cast<int>(u.size());
    rep.absences = r.merged.absences;
    rep.strong_absences = static_cast<int>(r.merged.strong_absences.size());
    rep.strong_list = strongest(r.merged.strong_absences, r.intensities, group.dim());
    // Without a table entry, the Laue class is counted. An acentric group doubles for the
    // inversion the merge adds, so 4 operators give 8, while a centrosymmetric group already holds
    // it and 4 stay 4.
    rep.laue = table                ? table->laue_str()
               : group.dim() > 3 ? "of the superspace group (" + std::to_string(2 * group.ops.size() / (k.centro ? 2 : 1)) + " operations)"
                                 : "of " + std::to_string(2 * group.ops.size() / (k.centro ? 2 : 1)) + " operations";
    rep.anomalous_merged = !k.centro;
    rep.dmin = dmin;
    // A superspace has no finite count of possible reflections without a
    // highest satellite order of its own: the counts per order stand for
    // the completeness there.
    if (group.dim() == 3) {
        completeness(sym, gemmi::UnitCell(c.cell.six()), u.size(), rep, out);
    } else {
        // The vectors grow to the highest order met. The observed counts take only reflections
        // with value above 3 sigma.
        for (const MergedReflection& m : u) {
            const std::size_t n = static_cast<std::size_t>(satellite_order(m.m));
            if (rep.per_order.size() <= n) {
                rep.per_order.resize(n + 1, 0);
                rep.observed_per_order.resize(n + 1, 0);
            }
            ++rep.per_order[n];
            rep.observed_per_order[n] += m.value > 3 * m.sigma;
        }
    }
    rep.i_over_sigma = ios / static_cast<double>(u.size());
    rep.rint = r.merged.rint;
    rep.multiple = r.merged.multiple;
    rep.intensities = r.intensities;
    // The grid keeps one count for each of the `dimension` axes, while the voxel edges are
    // computed for the three real axes only.
    rep.grid.assign(k.voxel.begin(), k.voxel.begin() + k.dimension);
    for (std::size_t i = 0; i < 3; ++i) rep.edge[i] = c.cell[i] / k.voxel[i];
    rep.written = o.title + ".Quilmo";
}

std::vector<std::string> header_of(const ImportOptions& o, const CrystalData& d, const ImportReport& rep) {
    std::string files;
    for (const std::string& s : rep.files) files += (files.empty() ? "" : ", ") + s;
    std::vector<std::string> h;
    h.push_back("Written by quilmo-import " + std::string(version()) + ": " + o.run_word + " from " + files);
    h.push_back("cell: " + where(d.crystal.cell_source));
    h.push_back("symmetry: " + where(d.crystal.group_source) + ", " + rep.group);
    h.push_back("electrons: " + rep.electrons);
    // The clauses on reflections beyond the physical limit and beyond --dmin appear only when
    // those steps left reflections out, or when --dmin was given.
    h.push_back("reflections: " + std::to_string(rep.read) + " read, " + std::to_string(rep.rejected) +
                " rejected (sigma <= 0), " +
                (rep.beyond > 0 ? std::to_string(rep.beyond) + " beyond the physical limit left out, " : "") +
                (rep.cut_d > 0 ? std::to_string(rep.cut) + " beyond --dmin left out, " : "") +
                "merged in Laue class " + rep.laue + " to " + std::to_string(rep.unique) + " unique, " +
                std::to_string(rep.absences) + " systematic absences left out");
    // An empty per_order means a 3-D group, whose completeness was counted.
    if (rep.per_order.empty()) {
        h.push_back("resolution: d_min " + fmt("%.4f", rep.dmin) + " A, completeness " +
                    fmt("%.1f %%", 100 * rep.completeness) + (rep.completeness_estimated ? " (estimated)" : ""));
    } else {
        std::string orders;
        for (std::size_t n = 0; n < rep.per_order.size(); ++n)
            orders += (n ? ", " : "") + std::to_string(rep.per_order[n]) + " of order " + std::to_string(n);
        h.push_back("resolution: d_min " + fmt("%.4f", rep.dmin) + " A; unique reflections " + orders);
    }
    h.push_back("amplitudes: " + rep.amplitudes);
    h.push_back("scale: " + rep.scale);
    if (!rep.phases.empty()) h.push_back("phases: " + rep.phases);
    h.push_back("grid: " + grid_text(rep.grid) + " for a voxel edge of at most " + fmt("%.3g", o.step) + " A");
    if (!rep.prior.empty()) h.push_back("prior: " + rep.prior);
    for (const std::string& w : rep.warnings) h.push_back("warning: " + w);
    for (const std::string& n : rep.notes) h.push_back("note: " + n);
    return h;
}

}  // namespace quilmo
