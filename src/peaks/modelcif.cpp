// The model of the peaks as a CIF: cell, operators and the _atom_site loop.
#include <cstdio>

#include "crystal/notation.h"
#include "peaks/peakfiles.h"
#include "run/version.h"
#include "textio/cif_text.h"

namespace quilmo {

namespace {

std::string formula(const ModelInfo& m) { return formula_text(m.composition); }

}  // namespace

std::string cif_header(const ModelInfo& m, const std::string& what) {
    std::string out;
    char buf[200];
    if (!m.title.empty()) out += "# " + m.title + "\n";
    out += "data_" + cif_block_name(m.name, "model") + "\n\n";
    out += "_audit_creation_method " + cif_quoted(std::string("Quilmo ") + version() + ", " + what + " " + m.map) + "\n";
    const char* names[] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                           "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    for (int i = 0; i < 6; ++i) {
        // The names array and m.cell share one order, a, b, c, alpha, beta, gamma, each value
        // padded to 32 columns with four decimals.
        std::snprintf(buf, sizeof buf, "%-32s %.4f\n", names[i], m.cell[static_cast<std::size_t>(i)]);
        out += buf;
    }
    std::snprintf(buf, sizeof buf, "%-32s %.3f\n", "_cell_volume", m.volume);
    out += buf;
    std::snprintf(buf, sizeof buf, "%-32s %.5f\n", "_diffrn_radiation_wavelength", m.wavelength);
    out += buf;
    if (!m.composition.atoms.empty()) {
        out += cif_item("_chemical_formula_sum", formula(m));
        // %g drops trailing zeros, so Z of 4 prints as "4" and of 0.5 as "0.5".
        std::snprintf(buf, sizeof buf, "%-32s %g\n", "_cell_formula_units_Z", m.units);
        out += buf;
    }
    return out;
}

std::string cif_item(const std::string& name, const std::string& value) {
    char buf[300];
    // The value always goes through cif_quoted, so the caller passes it bare.
    std::snprintf(buf, sizeof buf, "%-32s %s\n", name.c_str(), cif_quoted(value).c_str());
    return buf;
}

std::string cif_atoms(const std::vector<const Peak*>& peaks) {
    // Q-peaks are sites of no known element ('?'), kept so that a viewer
    // shows the whole solution.
    std::string out =
        "\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_adp_type\n_atom_site_occupancy\n"
        "_atom_site_site_symmetry_multiplicity\n_atom_site_site_symmetry_order\n";
    char buf[200];
    for (const Peak* p : peaks) {
        // Every row gives the same Uiso of 0.05 and occupancy of 1; the multiplicity comes from
        // copies and the site symmetry order from site.
        std::snprintf(buf, sizeof buf, "%-5s %-2s %10.6f %10.6f %10.6f 0.05 Uiso 1 %d %d\n", p->label.c_str(),
                      p->element.empty() ? "?" : p->element.c_str(), p->x[0], p->x[1], p->x[2], p->copies,
                      p->site);
        out += buf;
    }
    return out;
}

// Writes the header, the space group name if there is one, the operator loop and then every peak
// of the table in its order.
std::string model_cif_text(const Frame& f, const PeakTable& t, const ModelInfo& m) {
    std::string out = cif_header(m, "peaks of");
    if (!m.spacegroup.empty()) out += cif_item("_space_group_name_H-M_alt", m.spacegroup);
    out += "\nloop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n";
    // Operator ids count from 1 in the order of f.ops, the same numbering findcontacts gives
    // Contact::op as index plus one.
    for (std::size_t p = 0; p < f.ops.size(); ++p)
        out += std::to_string(p + 1) + " '" + triplet(f.ops[p], TripletStyle::cif) + "'\n";
    std::vector<const Peak*> peaks;
    for (const Peak& p : t.peaks) peaks.push_back(&p);
    return out + cif_atoms(peaks);
}

}  // namespace quilmo
