/*
 * Builds the reflection CIF of the final map as one string and writes it under a free name.
 * sf_cif_text appends the cell, F(000), the symmetry operators and then the reflection loop, whose
 * rows put_rows draws from the F, G and extra sections of the run's reflection list. sfwrite only
 * writes maps of three real dimensions; a name that is taken moves it to the numbered spare names,
 * and any other write failure stops the run.
 */
#include "density/sfcif.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "crystal/notation.h"
#include "density/reports.h"
#include "geometry/symmetry.h"
#include "run/console.h"
#include "run/version.h"
#include "textio/cif_text.h"
#include "textio/format.h"
#include "textio/stop.h"
#include "textio/whole_file.h"

namespace quilmo {

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

template <class... A>
void put(std::string& out, const char* fmt, A... a) {
    char buf[200];
    // A line longer than the buffer is cut at 199 characters, as snprintf truncates.
    std::snprintf(buf, sizeof buf, fmt, a...);
    out += buf;
}

void put_cell(std::string& out, const RunState& st) {
    const char* names[] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                           "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    for (int i = 0; i < 6; ++i) put(out, "%-32s %.5f\n", names[i], st.cell(i + 1));
    // The volume sits at index cellcon, after the lattice parameters.
    put(out, "%-32s %.4f\n", "_cell_volume", st.cell(st.cellcon));
    // F(000) is the density's total, not a row of the reflection list.
    put(out, "%-32s %.4f\n", "_exptl_crystal_F_000", st.charge);
    const bool super = st.ddim > 0;
    if (!same_text(st.spacegrp, "not given"))
        put(out, "%-32s %s\n", super ? "_space_group_ssg_name" : "_space_group_name_H-M_alt",
            cif_quoted(trim(st.spacegrp)).c_str());
    // Modulated (superspace) cells also list one wave vector per extra dimension, numbered from 1.
    if (super) {
        put(out, "%-32s %d\n", "_cell_modulation_dimension", st.ddim);
        out += "\nloop_\n_cell_wave_vector_seq_id\n_cell_wave_vector_x\n_cell_wave_vector_y\n"
               "_cell_wave_vector_z\n";
        for (int j = 1; j <= st.ddim; ++j)
            put(out, "%d %.7f %.7f %.7f\n", j, st.qvec(1, j), st.qvec(2, j), st.qvec(3, j));
    }
}

// The complete operator list: xyz triplets in space, x1..xn words
// (comma-separated) in superspace.
void put_operators(std::string& out, const RunState& st) {
    const bool super = st.ddim > 0;
    out += super ? "\nloop_\n_space_group_symop_ssg_id\n_space_group_symop_ssg_operation_algebraic\n"
                 : "\nloop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n";
    int id = 0;
    for (const Operator& op : operators_of(st, st.sdim)) {
        std::string text = super ? program_words(op) : triplet(op, TripletStyle::cif);
        // The program's words are separated by blanks, which become commas in the CIF text.
        if (super)
            for (char& c : text)
                if (c == ' ') c = ',';
        out += std::to_string(++id) + " '" + text + "'\n";
    }
}

void put_rows(std::string& out, const RunState& st, const Section& s, bool groups) {
    // A section with no start (0 or less) writes no rows at all.
    for (int i = s.start; s.start > 0 && i <= s.end; ++i) {
        const reftyp& e = st.refl(i);
        bool zero = true;
        // Rows whose indices are all zero (F(000)) are skipped; F(000) already sits in the header.
        for (int k = 0; k < st.sdim; ++k) zero = zero && e.hklfg[static_cast<std::size_t>(k)] == 0;
        if (zero) continue;
        for (int k = 0; k < st.sdim; ++k) put(out, "%4d", e.hklfg[static_cast<std::size_t>(k)]);
        if (groups) {
            // A group number of 0 or less marks a reflection outside every group.
            if (e.hklfg[8] > 0)
                put(out, " %5d", e.hklfg[8]);
            else
                out += "     .";
        }
        // Adding 0 turns a negative zero into a zero, as the listing
        // writes it; the phase is rounded to its digits first, so that it
        // reads in (-180, 180] and never as -0.000.
        const double a = e.amem + 0.0, b = e.bmem + 0.0;
        const double f = std::hypot(a, b);
        double phase = std::round(std::atan2(b, a) * kDegrees * 1000.0) / 1000.0 + 0.0;
        // Example: a = -1, b = -1e-9 gives -179.99999994, which rounds to -180.000 and is written
        // as 180.000.
        if (phase == -180.0) phase = 180.0;
        put(out, " %15.7f %9.3f %15.7f %15.7f\n", f, phase, a, b);
    }
}

}  // namespace

std::string sf_cif_text(const RunState& st, const std::string& block, const std::string& map) {
    std::string out;
    if (!blank(st.title)) out += "# " + trim(st.title) + "\n";
    out += "data_" + cif_block_name(block, "sf") + "\n\n";
    out += "_audit_creation_method " +
           cif_quoted(std::string("Quilmo ") + version() + ", structure factors of " + map) + "\n";
    put_cell(out, st);
    put_operators(out, st);

    const bool groups = st.ggroups > 0;
    out += "\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n";
    // One extra index column per modulation dimension, so the loop header matches the row widths
    // put_rows writes.
    for (int k = 1; k <= st.ddim; ++k) out += "_refln_index_m_" + std::to_string(k) + "\n";
    // The overlap group in the powder dictionary's own terms: the
    // reflections of one peak.
    if (groups) out += "_pd_refln_peak_id\n";
    out += "_refln_F_calc\n_refln_phase_calc\n_refln_A_calc\n_refln_B_calc\n";
    put_rows(out, st, st.sec.f, groups);
    put_rows(out, st, st.sec.g, groups);
    put_rows(out, st, st.sec.extra, groups);
    return out;
}

void sfwrite(RunState& st) {
    if (st.rdim != 3) {
        log_lines(st, {"Structure factors: no CIF for a map of other than three real dimensions."});
        return;
    }
    // The map named is the last density file recorded, else the requested output name.
    const std::string map = st.summary.density_files.empty() ? trim(st.outrhofile)
                                                              : st.summary.density_files.back();
    std::string name = trim(with_extension(st.filetitle, st.filebase, kSfExtension));
    for (int next = 0;; ++next) {
        const std::string stem = std::filesystem::path(name).filename().string();
        // The block is the file name less "_sf.cif": "title_sf.cif" gives "title",
        // "qlmap07_sf.cif" gives "qlmap07".
        const std::string block = stem.substr(0, stem.size() - std::string(kSfExtension).size());
        const std::string reason = create_whole_file(name, sf_cif_text(st, block, map));
        // An empty reason means the file was written.
        if (reason.empty()) break;
        if (last_io_error() != EEXIST)
            throw RunStop("Error! Cannot write the structure-factor file " + name + ": " + reason);
        // Taken: the next spare name that no file holds.
        for (; next <= 98; ++next) {
            name = kSfSpare;
            name.replace(5, 2, fformat("(i2.2)", {next}, false));
            if (!file_exists(name)) break;
        }
        // The inner loop leaves `next` at 99 when qlmap00 to qlmap98 all exist.
        if (next > 98)
            throw RunStop(
                "Error! No free name for the structure-factor file (qlmap00_sf.cif to qlmap98_sf.cif are "
                "taken).");
    }
    st.summary.sf_files.push_back(name);
    log_lines(st, {"Structure factors written to file " + name});
}

}  // namespace quilmo
