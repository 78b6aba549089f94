/*
 * Reads a Rietveld refinement's CIF into a PowderPattern for one phase. read_pdcif parses the text
 * with gemmi and takes the first block with a _refln_index_h loop as the pattern block. It lists
 * the phases that block links to and picks one by the --phase word. The chosen phase block gives
 * the crystal, scattering lengths and atom counts. The pattern block gives the probe, the
 * wavelengths, the R factor and the reflection rows that belong to that phase and wavelength. Each
 * problem found goes to bad_input, which ends the import.
 */
#include "import/pdcif.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <gemmi/cif.hpp>
#include <gemmi/numb.hpp>

#include "import/cif.h"
#include "import/plausible.h"
#include "import/problem.h"
#include "import/words.h"

namespace quilmo {

namespace {

namespace cif = gemmi::cif;

std::string lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Gives the raw, possibly quoted, value of a tag written as a pair, and null when the tag is
// absent or sits in a loop; the pointer lives as long as the block.
const std::string* pair_value(const cif::Block& b, const std::string& tag) {
    const cif::Item* p = b.find_pair_item(tag);
    return p ? &p->pair[1] : nullptr;
}

// A single value of the block, or of a one-row loop.
std::string value_of(const cif::Block& b, const std::string& tag) {
    // A CIF null (? or .) comes back empty, so callers treat an unknown value like an absent one.
    if (const std::string* v = pair_value(b, tag)) return cif::is_null(*v) ? "" : cif::as_string(*v);
    // find_values is not const in gemmi; the block is only read here.
    cif::Column c = const_cast<cif::Block&>(b).find_values(tag);
    if (c.length() == 1 && !cif::is_null(c[0])) return cif::as_string(c[0]);
    return {};
}

double number_of(const std::string& raw, const std::string& file, int line, const std::string& tag) {
    // gemmi gives NaN for text that is no number, so a non-finite value means the field was
    // unreadable; callers test for null before calling.
    const double v = cif::as_number(raw);
    if (!std::isfinite(v)) bad_input(file, line, "'" + cif::as_string(raw).substr(0, 40) + "' is not a number (" + tag + ")");
    return v;
}

struct Phase {
    // Reflection rows are matched against this id; an empty id turns that filter off.
    std::string id;                      // _pd_phase_id, empty in a one-phase file
    const cif::Block* block = nullptr;
    std::string name;
};

const cif::Block* block_by_id(const cif::Document& doc, const std::string& id) {
    for (const cif::Block& b : doc.blocks)
        if (const std::string* v = pair_value(b, "_pd_block_id"))
            if (lower(cif::as_string(*v)) == lower(id)) return &b;
    return nullptr;
}

// The phases of the pattern block, in the file's order.
std::vector<Phase> phases_of(cif::Document& doc, cif::Block& pattern, const std::string& file) {
    std::vector<Phase> list;
    // Phase table rows hold the phase id and the block id; a block id no block carries ends the
    // import.
    cif::Table t = pattern.find("", {"_pd_phase_id", "_pd_phase_block_id"});
    for (std::size_t r = 0; r < t.length(); ++r) {
        const std::string id = cif::as_string(t[r][1]);
        const cif::Block* b = block_by_id(doc, id);
        if (!b) bad_input(file, "phase " + cif::as_string(t[r][0]) + " names the block '" + id + "', which the file does not hold");
        list.push_back({cif::as_string(t[r][0]), b, {}});
    }
    if (list.empty()) {
        // A one-phase file may link its phase by a lone _pd_phase_block_id pair instead of a
        // table.
        const std::string id = value_of(pattern, "_pd_phase_block_id");
        if (!id.empty()) {
            const cif::Block* b = block_by_id(doc, id);
            if (!b) bad_input(file, "the phase block '" + id + "' is not in the file");
            list.push_back({{}, b, {}});
        }
    }
    if (list.empty()) {
        // With no links at all, each block with a cell is a phase, numbered "1", "2", … in file
        // order; a single one gets an empty id, so the rows are not filtered by phase.
        for (const cif::Block& b : doc.blocks)
            if (b.find_pair_item("_cell_length_a") || b.find_loop_item("_cell_length_a"))
                list.push_back({std::to_string(list.size() + 1), &b, {}});
        if (list.size() == 1) list[0].id.clear();
    }
    // The last resort: the pattern block is its own phase.
    if (list.empty()) list.push_back({{}, &pattern, {}});
    for (Phase& p : list) {
        p.name = value_of(*p.block, "_pd_phase_name");
        if (p.name.empty()) p.name = p.block->name;
    }
    return list;
}

std::string phase_list(const std::vector<Phase>& phases) {
    std::string s;
    for (std::size_t i = 0; i < phases.size(); ++i)
        s += (i ? ", " : "") + std::to_string(i + 1) + " (" + phases[i].name + ", block " + phases[i].block->name + ")";
    return s;
}

const Phase& choose(const std::vector<Phase>& phases, const std::string& want, const std::string& file) {
    // An empty choice is allowed only when there is one phase.
    if (want.empty()) {
        if (phases.size() == 1) return phases[0];
        bad_input(file, "the file holds " + std::to_string(phases.size()) +
                            " phases: give --phase with the number or the name of one: " + phase_list(phases));
    }
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const Phase& p = phases[i];
        const std::string* id = pair_value(*p.block, "_pd_block_id");
        // The first phase in order that matches on any of number, name, block name or _pd_block_id
        // wins. All but the number ignore case. If phase 1 is named "2", the word "2" picks phase
        // 1, not phase 2.
        if (want == std::to_string(i + 1) || lower(want) == lower(p.name) || lower(want) == lower(p.block->name) ||
            (id && lower(want) == lower(cif::as_string(*id))))
            return p;
    }
    bad_input(file, "no phase '" + want + "' in the file; its phases: " + phase_list(phases));
}

// The principal wavelength (the largest weight) and its code.
void read_wavelengths(cif::Block& b, PowderPattern& p, std::string& principal, const std::string& file) {
    // The '?' marks weight and id as optional columns; the wavelength column must be there for the
    // table to have rows.
    cif::Table t = b.find("", {"_diffrn_radiation_wavelength", "?_diffrn_radiation_wavelength_wt",
                               "?_diffrn_radiation_wavelength_id"});
    if (t.length() == 0) {
        p.wavelengths = "none given (time of flight: d from the cell)";
        return;
    }
    // Starting below any weight lets the first row win even at weight 0; ties keep the earlier
    // row, and a missing or null weight counts as 1. Rows 1.5406 (wt 1) and 1.5444 (wt 0.5) give
    // 1.5406 and that row's id.
    double best = -1;
    for (std::size_t r = 0; r < t.length(); ++r) {
        const double w = t[r].has(1) && !cif::is_null(t[r][1]) ? cif::as_number(t[r][1]) : 1;
        if (w > best) {
            best = w;
            p.wavelength = cif::as_number(t[r][0]);
            // Without an id column the principal stays empty, and then rows are not filtered by
            // wavelength.
            principal = t[r].has(2) ? cif::as_string(t[r][2]) : "";
        }
    }
    // Written negated so that a NaN wavelength fails too.
    if (!(p.wavelength > 0 && p.wavelength <= kMaxWavelength))
        bad_input(file, "the wavelength " + cif::as_string(t[0][0]).substr(0, 20) + " A is no diffraction experiment's");
    p.wavelengths = (t.length() == 1 ? "one, " : std::to_string(t.length()) + ", the rows of the largest weight: ") +
                    fmt("%g", p.wavelength) + " A";
}

void read_probe(const cif::Document& doc, const cif::Block& pattern, PowderPattern& p) {
    std::string probe = lower(value_of(pattern, "_diffrn_radiation_probe"));
    std::string type = lower(value_of(pattern, "_diffrn_radiation_type"));
    // The pattern block's probe comes first, then the first other block in file order that names
    // one; _diffrn_radiation_type is read from the pattern block only.
    for (const cif::Block& b : doc.blocks) {
        if (probe.empty()) probe = lower(value_of(b, "_diffrn_radiation_probe"));
    }
    if (!probe.empty()) {
        p.neutron = probe == "neutron";
        p.probe = probe + " (_diffrn_radiation_probe)";
    } else if (!type.empty()) {
        p.neutron = type.find("neutron") != std::string::npos;
        p.probe = std::string(p.neutron ? "neutron" : "x-ray") + " (_diffrn_radiation_type)";
    } else {
        p.probe = "x-ray (assumed: the file names no probe)";
    }
}

void read_lengths(const cif::Block& phase, const cif::Block& pattern, PowderPattern& p) {
    // Scattering lengths come from the phase block, or from the pattern block only when the phase
    // block gives none. A symbol listed twice keeps its later value.
    for (const cif::Block* b : {&phase, &pattern}) {
        cif::Table t = const_cast<cif::Block*>(b)->find("", {"_atom_type_symbol", "_atom_type_scat_length_neutron"});
        for (std::size_t r = 0; r < t.length(); ++r)
            if (!cif::is_null(t[r][1])) p.lengths[cif::as_string(t[r][0])] = cif::as_number(t[r][1]);
        if (!p.lengths.empty()) break;
    }
    // Atom counts per cell come from the phase block alone.
    cif::Table n = const_cast<cif::Block&>(phase).find("", {"_atom_type_symbol", "_atom_type_number_in_cell"});
    for (std::size_t r = 0; r < n.length(); ++r)
        if (!cif::is_null(n[r][1])) p.in_cell[cif::as_string(n[r][0])] = cif::as_number(n[r][1]);
}

}  // namespace

PowderPattern read_pdcif(const std::string& text, const std::string& file, const std::string& phase) {
    cif::Document doc;
    try {
        doc = cif::read_memory(text.data(), text.size(), file.c_str());
    } catch (const std::exception& e) {
        bad_input(file, std::string("not a CIF: ") + e.what());
    }
    cif::Block* pattern = nullptr;
    for (cif::Block& b : doc.blocks)
        if (b.find_loop_item("_refln_index_h")) {
            pattern = &b;
            break;
        }
    if (!pattern) bad_input(file, "no reflection loop (_refln_index_h): not the CIF of a Rietveld refinement");
    const std::vector<Phase> phases = phases_of(doc, *pattern, file);
    const Phase& chosen = choose(phases, phase, file);

    PowderPattern p;
    p.phase_name = chosen.name;
    const cif::Block& pb = *chosen.block;
    // The cell is checked here so the message can name the phase before read_cif_crystal reads the
    // block by name.
    if (!pb.find_pair_item("_cell_length_a") && !pb.find_loop_item("_cell_length_a"))
        bad_input(file, "the block " + pb.name + " of phase " + chosen.name + " has no cell (_cell_length_a)");
    p.crystal = read_cif_crystal(text, file, pb.name);
    read_probe(doc, *pattern, p);
    read_lengths(pb, *pattern, p);
    std::string principal;
    read_wavelengths(*pattern, p, principal, file);
    // A time-of-flight file leaves the crystal's own wavelength untouched.
    if (p.wavelength > 0) p.crystal.diffrn_wavelength = p.wavelength;
    const std::string r = value_of(*pattern, "_refine_ls_R_Fsqd_factor");
    if (!r.empty()) p.r_fsqd = cif::as_number(r);

    // Columns 0–10 in this order are what the row loop indexes; the '?' ones may be absent.
    cif::Table t = pattern->find("", {"_refln_index_h", "_refln_index_k", "_refln_index_l", "?_refln_F_squared_meas",
                                      "?_refln_F_squared_sigma", "?_refln_phase_calc", "?_pd_refln_phase_id",
                                      "?_pd_refln_wavelength_id", "?_refln_wavelength_id", "?_pd_refln_peak_id",
                                      "?_refln_observed_status"});
    const int line = pattern->find_loop_item("_refln_index_h")->line_number;
    if (!t.has_column(3)) bad_input(file, line, "the reflection loop lacks _refln_F_squared_meas");
    // With several phases, rows that do not say their phase could not be told apart.
    if (phases.size() > 1 && !t.has_column(6))
        bad_input(file, line, "the file holds " + std::to_string(phases.size()) +
                                  " phases, and the reflection loop does not say whose its rows are (_pd_refln_phase_id)");
    p.phased = t.has_column(5);
    p.peaks = t.has_column(9);
    // The _pd_ wavelength id column takes precedence over _refln_wavelength_id.
    const int wcol = t.has_column(7) ? 7 : t.has_column(8) ? 8 : -1;
    for (std::size_t row = 0; row < t.length(); ++row) {
        cif::Table::Row v = t[row];
        // Every row is counted, including those skipped below.
        ++p.rows;
        // Rows of another listed phase are skipped; an id no phase carries ends the import.
        if (t.has_column(6) && !chosen.id.empty() && cif::as_string(v[6]) != chosen.id) {
            bool known = false;
            for (const Phase& ph : phases) known = known || ph.id == cif::as_string(v[6]);
            if (!known) bad_input(file, line, "reflection row " + std::to_string(row + 1) + " names the phase '" +
                                                  cif::as_string(v[6]) + "', which the phase table lacks");
            continue;
        }
        if (wcol >= 0 && !principal.empty() && cif::as_string(v[static_cast<std::size_t>(wcol)]) != principal) continue;
        // Rows beyond the limits, systematically absent or unreliable are
        // no measurement of the structure.
        if (t.has_column(10)) {
            const std::string s = cif::as_string(v[10]);
            // These status codes mark rows that were excluded or are absent by symmetry.
            if (s == "-" || s == "x" || s == "h" || s == "l") continue;
        }
        // A row without a measured F^2 is skipped silently.
        if (cif::is_null(v[3])) continue;
        PowderReflection x;
        for (std::size_t k = 0; k < 3; ++k) {
            const double h = number_of(v[k], file, line, "_refln_index_" + std::string(1, "hkl"[k]));
            // Indices must be whole numbers no larger than 999 in size before the cast to int.
            if (h != std::round(h) || std::fabs(h) > 999)
                bad_input(file, line, "reflection row " + std::to_string(row + 1) + ": an index is not a whole number");
            x.h[k] = static_cast<int>(h);
        }
        x.f2 = number_of(v[3], file, line, "_refln_F_squared_meas");
        // Sigma stays 0 when the column or the value is missing.
        if (t.has_column(4) && !cif::is_null(v[4])) x.sigma2 = number_of(v[4], file, line, "_refln_F_squared_sigma");
        // A null calculated phase is taken as 0 degrees.
        if (p.phased) x.phase = cif::is_null(v[5]) ? 0 : number_of(v[5], file, line, "_refln_phase_calc");
        if (p.peaks && !cif::is_null(v[9])) x.peak = cif::as_string(v[9]);
        p.refl.push_back(x);
    }
    if (p.refl.empty()) bad_input(file, line, "no reflection of phase " + chosen.name + " in the reflection loop");
    return p;
}

}  // namespace quilmo
