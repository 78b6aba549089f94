/*
 * Prints an import's report as aligned name-value lines: warnings and notes first, then files,
 * cell, group, the counts through reading, cutting and merging, absences, resolution, amplitudes,
 * scale, electrons, grid and what was written. Some lines appear only when their value is set. The
 * resolution cut needs cut_d > 0, and satellite orders need a non-empty per_order. Completeness is
 * printed only when per_order is empty, and phases and prior only when given.
 */
#include "import/report.h"

#include <cstdio>

#include "import/words.h"

namespace quilmo {

namespace {

void report_item(std::ostream& out, const char* name, const std::string& value) {
    char buf[32];
    // Names are left-justified in 24 columns so values line up. A longer name is kept up to the 31
    // characters the buffer holds and pushes its value right.
    std::snprintf(buf, sizeof buf, "%-24s", name);
    out << buf << value << '\n';
}

}  // namespace

std::string grid_text(const std::vector<int>& grid) {
    std::string t;
    // Axis counts are joined by single spaces: {64, 64, 96} gives "64 64 96".
    for (int n : grid) t.append(t.empty() ? "" : " ").append(std::to_string(n));
    return t;
}

void print_report(std::ostream& out, const ImportReport& r) {
    for (const std::string& w : r.warnings) out << "Warning: " << w << '\n';
    for (const std::string& n : r.notes) out << "Note: " << n << '\n';
    std::string files;
    for (const std::string& f : r.files) files += (files.empty() ? "" : ", ") + f;
    report_item(out, "Files read", files);
    report_item(out, "Cell", r.cell);
    report_item(out, "Group", r.group);
    report_item(out, "Reflections read", std::to_string(r.read));
    report_item(out, "Rejected (sigma <= 0)", std::to_string(r.rejected));
    if (r.cut_d > 0)
        report_item(out, "Resolution cut", std::to_string(r.cut) + fmt(" with d < %.4f A left out (--dmin)", r.cut_d));
    report_item(out, "Merged", std::to_string(r.merged) + " in Laue class " + r.laue +
                            (r.anomalous_merged ? " (Friedel mates merged: the anomalous signal is not used)" : ""));
    report_item(out, "Unique", std::to_string(r.unique));
    if (!r.per_order.empty()) {
        std::string orders;
        // Entry 0 counts main reflections and entry n the satellites of order n: {100, 40, 8}
        // gives "100 main, 40 of order 1, 8 of order 2".
        for (std::size_t n = 0; n < r.per_order.size(); ++n)
            orders.append(n ? ", " : "").append(std::to_string(r.per_order[n])).append(n == 0 ? " main" : " of order ").append(n == 0 ? "" : std::to_string(n));
        report_item(out, "Satellite orders", orders);
        std::string observed;
        for (int n : r.observed_per_order) observed.append(observed.empty() ? "" : ", ").append(std::to_string(n));
        report_item(out, r.intensities ? "  with I > 3 sigma(I)" : "  with F > 3 sigma(F)", observed);
    }
    report_item(out, "Absences left out", std::to_string(r.absences) + " (" +
                                       (r.strong_absences == 0 ? std::string("none")
                                                               : std::to_string(r.strong_absences)) +
                                       " with " + (r.intensities ? "I > 3 sigma(I)" : "F > 3 sigma(F)") + ")");
    for (const std::string& s : r.strong_list) report_item(out, "", s);
    report_item(out, "d_min", fmt("%.4f A", r.dmin));
    if (r.per_order.empty())
        report_item(out, "Completeness to d_min", fmt("%.1f %%", 100 * r.completeness) + (r.completeness_estimated ? " (estimated)" : ""));
    report_item(out, r.intensities ? "<I/sigma(I)>" : "<F/sigma(F)>", fmt("%.2f", r.i_over_sigma));
    // With no reflection measured twice, R_int has no meaning and a dash is printed.
    report_item(out, "R_int", r.multiple > 0 ? fmt("%.4f", r.rint) + " (" + std::to_string(r.multiple) +
                                              " reflections measured more than once)"
                                      : std::string("- (no reflection measured twice)"));
    report_item(out, "Amplitudes", r.amplitudes);
    report_item(out, "Scale", r.scale);
    if (!r.phases.empty()) report_item(out, "Phases", r.phases);
    report_item(out, "Electrons", r.electrons);
    report_item(out, "Grid", grid_text(r.grid) + ", voxel edge " + fmt("%.3f", r.edge[0]) + " " + fmt("%.3f", r.edge[1]) + " " +
                          fmt("%.3f A", r.edge[2]));
    if (!r.prior.empty()) report_item(out, "Prior", r.prior);
    report_item(out, "Written", r.written);
}

}  // namespace quilmo
