// The files of the modulation analysis: the table <title>.QLmod and the
// msCIF of the modulated model.
#include <cmath>
#include <cstdio>

#include "peaks/peakfiles.h"

namespace quilmo {

namespace {

template <class... A>
std::string line(const char* fmt, A... a) {
    char buf[400];
    // Formats one printf-style line into a fixed buffer and appends the newline, so each call
    // yields exactly one text line; a caller that must continue the row, as the wave-vector loop
    // of the CIF does, pops that newline off.
    std::snprintf(buf, sizeof buf, fmt, a...);
    return std::string(buf) + "\n";
}

// Writes a harmonic's integers separated by single spaces, e.g. {1, -1} gives "1 -1". The same
// text names a term in the table and fills the q-coefficient columns of the CIF's wave-vector
// loop.
std::string harmonic_name(const std::vector<int>& n) {
    std::string s;
    for (std::size_t j = 0; j < n.size(); ++j) {
        if (j) s += ' ';
        s += std::to_string(n[j]);
    }
    return s;
}

// Applies `fmt` to each value and joins the results with no separator, so the format must carry
// its own leading space; e.g. {0.25, 0.5} with " %.4f" gives " 0.2500 0.5000".
std::string numbers(const std::vector<double>& v, const char* fmt) {
    std::string s;
    char buf[40];
    for (double x : v) {
        std::snprintf(buf, sizeof buf, fmt, x);
        s += buf;
    }
    return s;
}

const Peak& peak_of(const PeakTable& t, const AtomModulation& a) {
    // The atom's `peak` must index an existing peak of `t`, the table of the average density.
    return t.peaks[static_cast<std::size_t>(a.peak)];
}

}  // namespace

std::string modulation_table_text(const Frame& f, const PeakTable& t, const ModelInfo& m,
                                  const ModulationInfo& mod) {
    const Internal& in = mod.internal;
    // d, the number of internal directions, is taken from the size of `nvox`, so `in.q` must hold
    // at least d wave vectors.
    const std::size_t d = in.nvox.size();
    std::string out = "Modulation functions of the atoms of the density " + m.map + "\n";
    if (!m.title.empty()) out += "Title: " + m.title + "\n";
    out += line("Cell: %.4f %.4f %.4f %.3f %.3f %.3f", m.cell[0], m.cell[1], m.cell[2], m.cell[3], m.cell[4],
                m.cell[5]);
    // The superspace dimension is 3 + d: one wave vector gives dimension 4, and its axis is named
    // x4.
    out += line("Superspace: dimension %d", static_cast<int>(3 + d));
    for (std::size_t j = 0; j < d; ++j)
        out += line("  q%d = %.6f %.6f %.6f (x%d, %d sections)", static_cast<int>(j + 1), in.q[j][0],
                    in.q[j][1], in.q[j][2], static_cast<int>(4 + j), in.nvox[j]);
    out += line("Grid: %d %d %d, %ld sections of constant internal coordinate", f.nvox[0], f.nvox[1],
                f.nvox[2], in.sections());
    out += "Harmonics n (one per wave vector, up to the highest satellite order of the data):";
    // Each harmonic is listed in parentheses, e.g. " (1) (2)" for one wave vector.
    for (const auto& n : mod.harmonics) out += " (" + harmonic_name(n) + ")";
    out +=
        "\n\n"
        "The average structure is the density averaged over the internal coordinates; its peaks are the\n"
        "average positions xb.  In each section the atom's string stands at the maximum that steepest\n"
        "ascent reaches from the string's point one section before, refined as in 3-D.  The argument is\n"
        "xb4 = x4 - q.(x - xb), and\n"
        "  u(xb4) = u0 + sum_n [ cos_n cos(2 pi n.xb4) + sin_n sin(2 pi n.xb4) ]\n"
        "along a, b, c in A (fractions of the edges times the edges), fitted by least squares over the\n"
        "sections where the atom is present; the charge (electrons of its basin in the section) the same\n"
        "over all sections.  An atom on a special position of the average structure is put on it, and\n"
        "its terms obey its site symmetry in superspace: the terms the site forbids are 0.  An atom lower\n"
        "than half of its greatest height in a section is absent there: a crenel, present over `width`\n"
        "of the internal space about `centre`.\n";
    for (const AtomModulation& a : mod.atoms) {
        const Peak& p = peak_of(t, a);
        out += "\n";
        out += line(
            "atom %s %s  average %.6f %.6f %.6f  height %.3f e/A^3  charge %.3f electrons  fit rms %.4f A",
            p.label.c_str(), p.element.empty() ? "-" : p.element.c_str(), a.average[0], a.average[1],
            a.average[2], p.height, a.charge, a.rms);
        out += line("  u0 (A)        %9.5f %9.5f %9.5f", a.shift[0], a.shift[1], a.shift[2]);
        // The width is wrapped in a one-element vector so that `numbers` can format it; the centre
        // holds one fraction per internal direction.
        if (a.crenel)
            out += "  crenel: present over " + numbers({a.crenel->width}, "%.4f") +
                   " of the internal space, centre" + numbers(a.crenel->centre, " %.4f") + "\n";
        else
            out += "  crenel: none\n";
        // Pads the "n" heading by 2d - 2 spaces (none for d = 1, two for d = 2), because the
        // harmonic names grow by one integer per wave vector.
        out += "  n" + std::string(2 * d > 2 ? 2 * d - 2 : 0, ' ') +
               "       cos_a     cos_b     cos_c     sin_a     sin_b     sin_c  charge_cos  charge_sin\n";
        for (const Harmonic& h : a.terms)
            out +=
                line("  %s  %9.5f %9.5f %9.5f %9.5f %9.5f %9.5f  %10.4f  %10.4f", harmonic_name(h.n).c_str(),
                     h.cos[0], h.cos[1], h.cos[2], h.sin[0], h.sin[1], h.sin[2], h.charge_cos, h.charge_sin);
        std::string head = "  ";
        // Builds the heads x4 .. x(3+d), the section's internal coordinates, then xb4 .. xb(3+d),
        // the arguments of the functions; for d = 1 these are " x4" and "xb4".
        for (const char* name : {" x", "xb"})
            for (std::size_t j = 0; j < d; ++j) head += "      " + (name + std::to_string(4 + j));
        out += head + "       u_a       u_b       u_c    height    charge  present\n";
        for (std::size_t s = 0; s < a.points.size(); ++s) {
            const StringPoint& sp = a.points[s];
            // `du` is the point's offset from the average position, in fractions; scaling its
            // components by the square roots of f.g[0], f.g[4] and f.g[8] gives A along a, b, c,
            // the fractions of the edges times the edges that the header describes. E.g. 0.01 on
            // an edge of 10 A prints 0.1.
            const Vec3 du = wrapped(sp.x, a.average);
            std::string row = "  " + numbers(in.coordinates(static_cast<long>(s)), " %8.4f") +
                              numbers(a.arguments[s], " %8.4f");
            // A point not found only holds the expected position, so no displacement is printed
            // and the atom is reported absent from that section.
            if (sp.found)
                row += line(" %9.5f %9.5f %9.5f %9.3f %9.3f  %s", du[0] * std::sqrt(f.g[0]),
                            du[1] * std::sqrt(f.g[4]), du[2] * std::sqrt(f.g[8]), sp.height, sp.charge,
                            a.present[s] ? "yes" : "no");
            else
                row += line("         -         -         - %9.3f %9.3f  no", sp.height, sp.charge);
            out += row;
        }
    }
    return out;
}

std::string modulated_cif_text(const PeakTable& t, const ModelInfo& m, const ModulationInfo& mod) {
    const Internal& in = mod.internal;
    const std::size_t d = in.nvox.size();
    // Writes the loops in order: wave vectors, superspace operators, atom sites, Fourier wave
    // vectors, displacement terms, then crenels if any atom has one.
    std::string out = cif_header(m, "modulation functions of the atoms of");
    if (!m.spacegroup.empty()) out += cif_item("_space_group_ssg_name", m.spacegroup);
    // This item is d, the number of wave vectors, not the superspace dimension 3 + d.
    out += line("%-32s %d", "_cell_modulation_dimension", static_cast<int>(d));
    out +=
        "\nloop_\n_cell_wave_vector_seq_id\n_cell_wave_vector_x\n_cell_wave_vector_y\n_cell_wave_vector_z\n";
    for (std::size_t j = 0; j < d; ++j)
        out += line("%d %.6f %.6f %.6f", static_cast<int>(j + 1), in.q[j][0], in.q[j][1], in.q[j][2]);
    out += "\nloop_\n_space_group_symop_ssg_id\n_space_group_symop_ssg_operation_algebraic\n";
    for (std::size_t p = 0; p < mod.operators.size(); ++p)
        out += std::to_string(p + 1) + " " + mod.operators[p] + "\n";
    // The sites at the strings' means.
    std::vector<Peak> sites;
    // The sites are copies, so moving them to the strings' means, brought into the cell, leaves
    // the table `t` unchanged.
    for (const AtomModulation& a : mod.atoms) {
        sites.push_back(peak_of(t, a));
        sites.back().x = in_cell(a.average);
    }
    std::vector<const Peak*> atoms;
    // `atoms` points into `sites`, which must not grow after this, or the pointers would be left
    // dangling.
    for (const Peak& p : sites) atoms.push_back(&p);
    out += cif_atoms(atoms);

    // The wave vectors of the Fourier terms, k = sum n_i q_i.
    out +=
        "\nloop_\n_atom_site_Fourier_wave_vector_seq_id\n_atom_site_Fourier_wave_vector_x\n"
        "_atom_site_Fourier_wave_vector_y\n_atom_site_Fourier_wave_vector_z\n";
    // One q-coefficient tag per wave vector follows the four tags, so each row of this loop holds
    // 4 + d values.
    for (std::size_t j = 0; j < d; ++j)
        out += line("_atom_site_Fourier_wave_vector_q%d_coeff", static_cast<int>(j + 1));
    for (std::size_t h = 0; h < mod.harmonics.size(); ++h) {
        // Sums the wave vectors weighted by the harmonic's integers; e.g. n = (1, -1), q1 = (0.3,
        // 0, 0), q2 = (0, 0.2, 0) gives k = (0.3, -0.2, 0).
        Vec3 k{};
        for (std::size_t j = 0; j < d; ++j)
            for (std::size_t i = 0; i < 3; ++i) k[i] += mod.harmonics[h][j] * in.q[j][i];
        std::string row =
            line("%d %.6f %.6f %.6f", static_cast<int>(h + 1), k[0] + 0.0, k[1] + 0.0, k[2] + 0.0);
        // Dropping the newline lets the harmonic's integers end the same row.
        row.pop_back();
        out += row + " " + harmonic_name(mod.harmonics[h]) + "\n";
    }
    out +=
        "\nloop_\n_atom_site_displace_Fourier_id\n_atom_site_displace_Fourier_atom_site_label\n"
        "_atom_site_displace_Fourier_axis\n_atom_site_displace_Fourier_wave_vector_seq_id\n"
        "_atom_site_displace_Fourier_param_cos\n_atom_site_displace_Fourier_param_sin\n";
    const char* axes = "xyz";
    for (const AtomModulation& a : mod.atoms) {
        const std::string& label = peak_of(t, a).label;
        for (const Harmonic& h : a.terms) {
            // `seq` is the term's row in the wave-vector loop above, found by matching its
            // integers against `mod.harmonics`.
            std::size_t seq = 0;
            while (seq < mod.harmonics.size() && mod.harmonics[seq] != h.n) ++seq;
            for (std::size_t i = 0; i < 3; ++i) {
                // The table's coefficients are in A; dividing them by the cell edge gives the
                // fractions the msCIF expects, e.g. 0.05 A on a 5 A edge is 0.01.
                const double edge = m.cell[i];
                out += line("%s_%c_%d %s %c %d %.5f %.5f", label.c_str(), axes[i], static_cast<int>(seq + 1),
                            label.c_str(), axes[i], static_cast<int>(seq + 1), h.cos[i] / edge + 0.0,
                            h.sin[i] / edge + 0.0);
            }
        }
    }
    bool crenels = false;
    for (const AtomModulation& a : mod.atoms) crenels = crenels || a.crenel.has_value();
    // A crenel is written along the first internal direction, as the
    // refinement programs know it.
    if (crenels) {
        out +=
            "\nloop_\n_atom_site_occ_special_func_atom_site_label\n_atom_site_occ_special_func_crenel_c\n"
            "_atom_site_occ_special_func_crenel_w\n";
        for (const AtomModulation& a : mod.atoms)
            if (a.crenel)
                out +=
                    line("%s %.4f %.4f", peak_of(t, a).label.c_str(), a.crenel->centre[0], a.crenel->width);
    }
    return out;
}

}  // namespace quilmo
