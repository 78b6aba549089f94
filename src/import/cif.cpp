/*
 * Reads crystal descriptions, reflection loops and embedded SHELX files from CIF text through
 * gemmi, reporting bad input through bad_input with the file and, where known, the line. The
 * parsed document is kept alongside the raw lines because gemmi records only the line where a loop
 * starts; walk_loop_values re-scans the raw lines to place any single value. Column wraps one
 * tag's values, either a pair or a loop column, and converts them with checks into indices,
 * elements and numbers. read_head reads the cell, modulation, symmetry, contents and wavelength in
 * that order, since the symmetry needs the wave vectors and the cell angles.
 */
#include "import/cif.h"

#include <cmath>
#include <map>

#include <gemmi/cif.hpp>
#include <gemmi/numb.hpp>

#include "crystal/notation.h"
#include "import/elements.h"
#include "import/model.h"
#include "import/operators.h"
#include "import/plausible.h"
#include "import/problem.h"

namespace quilmo {

namespace {

namespace cif = gemmi::cif;

// Used to convert B to U and phases from radians to degrees.
constexpr double kPi = 3.141592653589793;

struct CifText {
    std::string file;
    std::vector<std::string> lines;
    cif::Document doc;
};

CifText parse(const std::string& text, const std::string& file) {
    CifText c{file, split_lines(text), {}};
    try {
        c.doc = cif::read_memory(text.data(), text.size(), file.c_str());
    } catch (const tao::pegtl::parse_error& e) {
        const int line = e.positions().empty() ? 0 : static_cast<int>(e.positions().front().line);
        bad_input(file, line, "not a CIF: " + std::string(e.message()));
    } catch (const std::exception& e) {
        bad_input(file, std::string("not a CIF: ") + e.what());
    }
    return c;
}

// Walks the values of the loop that starts at line `start` with CIF's rules
// for words, quotes, text fields and comments (gemmi keeps the line of the
// loop only): `each(line)` sees the line of every value in turn and returns
// false to stop.
template <class F>
void walk_loop_values(const std::vector<std::string>& lines, int start, F each) {
    // Tags and loop_ are skipped only until the first value, so any later word starting with '_'
    // counts as a value.
    bool head = true;  // before the first value: "loop_" and the tags
    for (std::size_t n = static_cast<std::size_t>(std::max(start, 1)) - 1; n < lines.size(); ++n) {
        const std::string& l = lines[n];
        // A text field counts as one value, reported at its opening line; the inner loop stops on
        // the closing ';' line, and the for loop's increment then skips it.
        if (!l.empty() && l[0] == ';') {
            // A text field: one value up to the line that starts with ';'.
            if (!each(static_cast<int>(n) + 1)) return;
            head = false;
            while (++n < lines.size() && (lines[n].empty() || lines[n][0] != ';')) {
            }
            continue;
        }
        std::size_t i = 0;
        while (i < l.size()) {
            if (l[i] == ' ' || l[i] == '\t') {
                ++i;
                continue;
            }
            if (l[i] == '#') break;
            const std::size_t s = i;
            // A quote closes only when it is followed by a blank or the line end, so 'it's' stays
            // one value; the ++i afterwards steps past the closing quote.
            if (l[i] == '\'' || l[i] == '"') {
                const char q = l[i++];
                while (i < l.size() && !(l[i] == q && (i + 1 == l.size() || l[i + 1] == ' ' || l[i + 1] == '\t'))) ++i;
                ++i;
            } else {
                while (i < l.size() && l[i] != ' ' && l[i] != '\t') ++i;
            }
            if (head && (l[s] == '_' || l.compare(s, 5, "loop_") == 0 || l.compare(s, 5, "LOOP_") == 0)) continue;
            head = false;
            if (!each(static_cast<int>(n) + 1)) return;
        }
    }
}

// The line on which value `index` of the loop stands.
int loop_value_line(const std::vector<std::string>& lines, int start, std::size_t index) {
    // Stays at the loop's own line when fewer than index + 1 values are found.
    int found = start;
    std::size_t count = 0;
    walk_loop_values(lines, start, [&](int line) {
        // Lets values 0 .. index-1 pass, then records the next line and stops. The cost grows with
        // index, which is why Column computes lines only for messages.
        if (count++ < index) return true;
        found = line;
        return false;
    });
    return found;
}

// The line of the first value of each row, all in one walk.
std::vector<int> loop_row_lines(const std::vector<std::string>& lines, const cif::Item& loop) {
    // Values run row by row, so every value whose count is a multiple of width starts a row: with
    // width 5, values 0, 5 and 10 begin rows 1, 2 and 3.
    const std::size_t width = loop.loop.width(), rows = loop.loop.length();
    std::vector<int> out;
    if (rows == 0 || width == 0) return out;
    out.reserve(rows);
    std::size_t count = 0;
    walk_loop_values(lines, loop.line_number, [&](int line) {
        if (count++ % width == 0) out.push_back(line);
        return out.size() < rows;
    });
    // Rows the raw scan did not reach get the loop's line, so there is one entry per row gemmi
    // counts.
    out.resize(rows, loop.line_number);
    return out;
}

// A tag's values: the column of a loop, or a single pair.
struct Column {
    const CifText* text = nullptr;
    const cif::Item* item = nullptr;
    // -1 when the tag is a single pair; otherwise its column in the loop.
    int col = -1;
    std::string tag;
    bool found() const { return item != nullptr; }
    // 0 when the tag is absent, 1 for a pair, otherwise the loop's row count.
    std::size_t length() const { return !item ? 0 : col < 0 ? 1 : item->loop.length(); }
    const std::string& raw(std::size_t row) const {
        // For a pair the row is ignored; the tag must be found.
        return col < 0 ? item->pair[1] : item->loop.val(row, static_cast<std::size_t>(col));
    }
    int line(std::size_t row) const {
        if (col < 0) return item->line_number;
        // The value's place in row-major order, row * width + col.
        return loop_value_line(text->lines, item->line_number, row * item->loop.width() + static_cast<std::size_t>(col));
    }
    bool null(std::size_t row) const { return cif::is_null(raw(row)); }
    std::string str(std::size_t row) const { return cif::as_string(raw(row)); }
    // The line is found only for a message: counting the values of a long
    // loop again for every row would take a time quadratic in its length.
    int integer(std::size_t row) const {
        const std::string s = str(row);
        // Rejects non-integers and magnitudes of kMaxIndex or more; the line is looked up only on
        // this failing branch.
        if (!is_integer(s) || std::abs(whole_number(s, text->file, 0, tag)) >= kMaxIndex)
            bad_input(text->file, line(row), "'" + s.substr(0, 40) + "' is not an index (" + tag + ")");
        return whole_number(s, text->file, 0, tag);
    }
    std::string element(std::size_t row) const {
        const std::string s = str(row);
        // element_named gets the value's real line only when element_of_label rejects the text;
        // the second call passes 0, so the loop is not walked for rows that read.
        if (!element_of_label(s)) element_named(s, text->file, line(row));
        return element_named(s, text->file, 0).symbol;
    }
    double number(std::size_t row) const {
        // A null value ('?' or '.') is an error here; callers that accept a missing value test
        // null() first.
        if (null(row)) bad_input(text->file, line(row), "no value given for " + tag);
        const std::string s = str(row);
        const double v = cif::as_number(s);
        // Anything as_number cannot read as a finite number is rejected.
        if (!std::isfinite(v))
            bad_input(text->file, line(row), "'" + s.substr(0, 40) + "' is not a number (" + tag + ")");
        return v;
    }
};

Column column(const CifText& t, const cif::Block& b, const std::string& tag) {
    Column c{&t, nullptr, -1, tag};
    // A pair takes precedence over a loop column of the same tag.
    if (const cif::Item* p = b.find_pair_item(tag)) {
        c.item = p;
    } else if (const cif::Item* l = b.find_loop_item(tag)) {
        c.item = l;
        c.col = l->loop.find_tag(tag);
    }
    return c;
}

// The first of the tags the block gives.
Column column(const CifText& t, const cif::Block& b, std::initializer_list<const char*> tags) {
    for (const char* tag : tags) {
        Column c = column(t, b, tag);
        if (c.found()) return c;
    }
    // With none found, the tag is the first name given, so messages name the preferred spelling.
    return {&t, nullptr, -1, *tags.begin()};
}

// A column of the same loop as `key`, or nothing.
Column sibling(const Column& key, const std::string& tag) {
    Column c{key.text, nullptr, -1, tag};
    // A pair has no loop, so none of its siblings is found.
    if (key.col < 0) return c;
    const int col = key.item->loop.find_tag(tag);
    if (col >= 0) {
        c.item = key.item;
        c.col = col;
    }
    return c;
}

bool read_cell(const CifText& t, const cif::Block& b, Crystal& c) {
    static const char* tags[6] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                  "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    const Column a = column(t, b, tags[0]);
    if (!a.found()) return false;
    for (int k = 0; k < 6; ++k) {
        const Column v = column(t, b, tags[k]);
        // Any missing parameter is reported at the line of _cell_length_a.
        if (!v.found()) bad_input(t.file, a.line(0), std::string("the cell lacks ") + tags[k]);
        c.cell[static_cast<std::size_t>(k)] = v.number(0);
    }
    check_cell(c.cell, t.file, a.line(0));
    c.cell_source = {t.file, a.line(0), "_cell_length_a"};
    return true;
}

// The wave vectors of a modulated crystal: _cell_modulation_dimension of
// them, in the order of their seq_id (which orders the satellite indices).
void read_modulation(const CifText& t, const cif::Block& b, Crystal& c) {
    const Column dim = column(t, b, {"_cell_modulation_dimension", "_cell.modulation_dimension"});
    if (!dim.found() || dim.null(0)) return;
    const int d = dim.integer(0);
    // A dimension of 0 means no modulation and leaves qvectors empty.
    if (d == 0) return;
    // Accepted dimensions run from 1 to kMaxDim - 3, since three dimensions are spatial.
    if (d < 0 || d > kMaxDim - 3)
        bad_input(t.file, dim.line(0), "a modulation dimension of " + dim.str(0) + ": the program takes 1 to 5");
    const Column id = column(t, b, {"_cell_wave_vector_seq_id", "_cell_wave_vector.seq_id"});
    // The x, y and z tags follow the spelling of the seq_id tag, where a dot marks the DDLm names;
    // an absent seq_id falls back to the first name, which has no dot.
    const bool ddlm = id.tag.find('.') != std::string::npos;
    const Column x[3] = {sibling(id, ddlm ? "_cell_wave_vector.x" : "_cell_wave_vector_x"),
                         sibling(id, ddlm ? "_cell_wave_vector.y" : "_cell_wave_vector_y"),
                         sibling(id, ddlm ? "_cell_wave_vector.z" : "_cell_wave_vector_z")};
    // A missing seq_id gives unfound siblings, so all four absences are caught here.
    if (!id.found() || !x[0].found() || !x[1].found() || !x[2].found())
        bad_input(t.file, dim.line(0), "no wave vectors (a loop of _cell_wave_vector_seq_id, _x, _y, _z)");
    if (static_cast<int>(id.length()) != d)
        bad_input(t.file, id.line(0), "the modulation dimension is " + dim.str(0) + ", the file gives " +
                                          std::to_string(id.length()) + " wave vectors");
    // Vectors are stored by seq_id, not by row: rows with seq_id 2 then 1 fill entry 1 before
    // entry 0. seen rejects repeated ids, and the count check above means every id from 1 to d is
    // then used once.
    c.qvectors.assign(static_cast<std::size_t>(d), {});
    std::vector<bool> seen(static_cast<std::size_t>(d), false);
    for (std::size_t r = 0; r < id.length(); ++r) {
        const int k = id.integer(r);
        if (k < 1 || k > d || seen[static_cast<std::size_t>(k - 1)])
            bad_input(t.file, id.line(r), "wave vector " + id.str(r) + ": the seq_id must run from 1 to " + dim.str(0));
        seen[static_cast<std::size_t>(k - 1)] = true;
        for (std::size_t j = 0; j < 3; ++j) c.qvectors[static_cast<std::size_t>(k - 1)][j] = x[j].number(r);
    }
}

// The operators of a superspace group, x1 ... x(3+d) words separated by
// commas, the centering combinations included.
bool read_superspace_symmetry(const CifText& t, const cif::Block& b, Crystal& c) {
    const Column ops = column(t, b, {"_space_group_symop_ssg_operation_algebraic", "_superspace_group_symop.operation_algebraic"});
    // Counts the wave vectors, so read_modulation must have run before this.
    const int dim = 3 + static_cast<int>(c.qvectors.size());
    if (!ops.found()) {
        if (dim > 3) bad_input(t.file, "a modulated structure without its superspace operators (_space_group_symop_ssg_operation_algebraic)");
        return false;
    }
    // Superspace operators are rejected when no wave vectors were read.
    if (dim == 3) bad_input(t.file, ops.line(0), "superspace operators without wave vectors (_cell_modulation_dimension)");
    if (ops.length() > 4096) bad_input(t.file, ops.item->line_number, "more than 4096 superspace operators");
    std::vector<Operator> list;
    for (std::size_t r = 0; r < ops.length(); ++r) {
        const std::string text = ops.str(r);
        // Each operator must parse in dim coordinates and have determinant +1 or -1.
        const std::optional<Operator> op = parse_program_words(text, dim);
        if (!op || std::abs(op->determinant()) != 1)
            bad_input(t.file, ops.line(r), "'" + text.substr(0, 60) + "' is no superspace operator of " +
                                               std::to_string(dim) + " coordinates x1 ... x" + std::to_string(dim));
        list.push_back(*op);
    }
    c.group = group_from_list(list, t.file, ops.line(0));
    c.group_source = {t.file, ops.line(0), ops.tag};
    const Column name = column(t, b, {"_space_group_ssg_name", "_superspace_group.name"});
    // The group name is optional and only sets the symbol.
    if (name.found() && !name.null(0)) c.symbol = name.str(0);
    return true;
}

void read_symmetry(const CifText& t, const cif::Block& b, Crystal& c) {
    // Order of preference: superspace operators, the xyz operator list, a Hall symbol, an H-M
    // name, then an IT number.
    if (read_superspace_symmetry(t, b, c)) return;
    const Column ops = column(t, b, {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"});
    const Column hm = column(t, b, {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M"});
    // The H-M symbol is kept even when the group comes from the operator list.
    if (hm.found() && !hm.null(0)) c.symbol = hm.str(0);
    if (ops.found()) {
        // No space group has more than 192 operators.
        if (ops.length() > 192) bad_input(t.file, ops.item->line_number, "more than 192 symmetry operators");
        std::vector<Operator> list;
        for (std::size_t r = 0; r < ops.length(); ++r) list.push_back(parse_operator(ops.str(r), t.file, ops.line(r)));
        c.group = group_from_list(list, t.file, ops.line(0));
        c.group_source = {t.file, ops.line(0), ops.tag};
        return;
    }
    const Column hall = column(t, b, {"_space_group_name_Hall", "_symmetry_space_group_name_Hall"});
    if (hall.found() && !hall.null(0)) {
        c.group = group_from_hall(hall.str(0), t.file, hall.line(0));
        c.group_source = {t.file, hall.line(0), hall.tag};
        return;
    }
    if (hm.found() && !hm.null(0)) {
        // Passes cell[3] and cell[5], the alpha and gamma angles as stored by read_cell.
        c.group = group_from_name(hm.str(0), c.cell[3], c.cell[5], t.file, hm.line(0));
        c.group_source = {t.file, hm.line(0), hm.tag};
        return;
    }
    const Column number = column(t, b, {"_space_group_IT_number", "_symmetry_Int_Tables_number"});
    if (number.found() && !number.null(0)) {
        c.group = group_from_name(number.str(0), c.cell[3], c.cell[5], t.file, number.line(0));
        c.group_source = {t.file, number.line(0), number.tag};
    }
}

void read_contents(const CifText& t, const cif::Block& b, Crystal& c) {
    Contents& contents = c.contents;
    Composition& comp = contents.composition;
    const Column z = column(t, b, "_cell_formula_units_Z");
    if (z.found() && !z.null(0)) {
        comp.z = z.number(0);
        check_formula_units(comp.z, t.file, z.line(0), z.tag);
    }
    const Column formula = column(t, b, "_chemical_formula_sum");
    // The formula is used only when a positive Z was read; otherwise F000 is the fallback.
    if (formula.found() && !formula.null(0) && comp.z > 0) {
        comp.atoms = parse_formula(formula.str(0), t.file, formula.line(0)).atoms;
        // Adds count × Z × a.electrons() per constituent onto contents.electrons.
        for (const Constituent& a : comp.atoms) contents.electrons += a.count * comp.z * a.electrons();
        contents.source = {t.file, formula.line(0), formula.tag + " x _cell_formula_units_Z"};
        return;
    }
    const Column f000 = column(t, b, "_exptl_crystal_F_000");
    if (f000.found() && !f000.null(0)) {
        contents.electrons = f000.number(0);
        contents.source = {t.file, f000.line(0), f000.tag};
    }
}

void read_wavelength(const CifText& t, const cif::Block& b, Crystal& c) {
    const Column w = column(t, b, "_diffrn_radiation_wavelength");
    if (!w.found() || w.null(0)) return;
    c.diffrn_wavelength = w.number(0);
    // Accepts 0 through kMaxWavelength inclusive.
    if (!(c.diffrn_wavelength >= 0 && c.diffrn_wavelength <= kMaxWavelength))
        bad_input(t.file, w.line(0), "the wavelength " + w.str(0).substr(0, 20) + " A is no diffraction experiment's");
}

void read_atoms(const CifText& t, const cif::Block& b, Crystal& c) {
    const Column label = column(t, b, "_atom_site_label");
    // Without a label column no atoms are read; a label given as a pair has no sibling coordinates
    // and fails the check below.
    if (!label.found()) return;
    const Column type = sibling(label, "_atom_site_type_symbol");
    const Column xyz[3] = {sibling(label, "_atom_site_fract_x"), sibling(label, "_atom_site_fract_y"),
                           sibling(label, "_atom_site_fract_z")};
    const Column uiso = sibling(label, "_atom_site_U_iso_or_equiv");
    const Column biso = sibling(label, "_atom_site_B_iso_or_equiv");
    const Column occ = sibling(label, "_atom_site_occupancy");
    for (const Column& x : xyz)
        if (!x.found()) bad_input(t.file, label.line(0), "the atom list lacks " + x.tag);
    std::map<std::string, std::size_t> index;
    c.atoms_line = label.line(0);
    for (std::size_t r = 0; r < label.length(); ++r) {
        gemmi::SmallStructure::Site s;
        s.label = label.str(r);
        // Without a type symbol the label stands in for it, and the element is read from the
        // label.
        s.type_symbol = type.found() && !type.null(r) ? type.str(r) : s.label;
        s.element = gemmi::Element(type.found() && !type.null(r) ? type.element(r) : label.element(r));
        s.fract = {xyz[0].number(r), xyz[1].number(r), xyz[2].number(r)};
        s.occ = occ.found() && !occ.null(r) ? occ.number(r) : 1.0;
        if (uiso.found() && !uiso.null(r))
            s.u_iso = uiso.number(r);
        else if (biso.found() && !biso.null(r))
            s.u_iso = biso.number(r) / (8 * kPi * kPi);
        else
            s.u_iso = -1;  // anisotropic, or an error found below
        // A repeated label maps to its last site, so anisotropic values go to that one.
        index[s.label] = c.model.sites.size();
        c.model.sites.push_back(s);
    }
    const Column alabel = column(t, b, "_atom_site_aniso_label");
    if (alabel.found()) {
        // The B set is used only when U_11 is absent, and then all six must come from it.
        const bool b_given = !sibling(alabel, "_atom_site_aniso_U_11").found();
        const char* names[6] = {"11", "22", "33", "12", "13", "23"};
        Column u[6];
        for (int k = 0; k < 6; ++k) {
            u[k] = sibling(alabel, std::string(b_given ? "_atom_site_aniso_B_" : "_atom_site_aniso_U_") + names[k]);
            if (!u[k].found()) bad_input(t.file, alabel.line(0), "the anisotropic list lacks " + u[k].tag);
        }
        const double f = b_given ? 1 / (8 * kPi * kPi) : 1;
        // Rows of atoms the site list does not hold (disorder partners taken
        // out of it, say) are passed over, and named in one warning.
        std::string unknown;
        int unknown_rows = 0, first_unknown = 0;
        for (std::size_t r = 0; r < alabel.length(); ++r) {
            const auto it = index.find(alabel.str(r));
            if (it == index.end()) {
                if (++unknown_rows == 1) first_unknown = alabel.line(r);
                // Up to 30 labels are named, each cut to 20 characters; the rest are only counted.
                if (unknown_rows <= 30) unknown += (unknown.empty() ? "" : ", ") + alabel.str(r).substr(0, 20);
                continue;
            }
            gemmi::SmallStructure::Site& s = c.model.sites[it->second];
            s.aniso = {f * u[0].number(r), f * u[1].number(r), f * u[2].number(r),
                       f * u[3].number(r), f * u[4].number(r), f * u[5].number(r)};
            // Only sites without an isotropic value get one, the equivalent of their anisotropic
            // tensor in this cell.
            if (s.u_iso < 0) s.u_iso = u_equivalent(s.aniso, c.cell);
        }
        if (unknown_rows > 0)
            c.model_warnings.push_back(
                place(t.file, first_unknown) + ": the anisotropic displacements of " + std::to_string(unknown_rows) +
                " atom" + (unknown_rows > 1 ? "s" : "") + " that the site list (_atom_site_label) does not hold are "
                "passed over: " + unknown +
                (unknown_rows > 30 ? " and " + std::to_string(unknown_rows - 30) + " more" : ""));
    }
    // Site r came from row r of the label loop, so label.line(r) is its line.
    for (std::size_t r = 0; r < c.model.sites.size(); ++r)
        if (c.model.sites[r].u_iso < 0)
            bad_input(t.file, label.line(r), "atom " + c.model.sites[r].label + " has no (or a negative) displacement parameter");
    c.chemical_occupancies = true;
}

// The first block in document order that holds the tag.
const cif::Block* block_with(const CifText& t, const std::string& tag) {
    for (const cif::Block& b : t.doc.blocks)
        if (b.find_pair_item(tag) || b.find_loop_item(tag)) return &b;
    return nullptr;
}

void read_head(const CifText& t, const cif::Block& b, Crystal& c) {
    c.file = t.file;
    // The block's name serves as the title.
    c.title = b.name;
    // The model's cell is set only when a cell was read.
    if (read_cell(t, b, c)) c.model.cell.set(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
    read_modulation(t, b, c);
    read_symmetry(t, b, c);
    read_contents(t, b, c);
    read_wavelength(t, b, c);
}

}  // namespace

Crystal read_cif_crystal(const std::string& text, const std::string& file) {
    const CifText t = parse(text, file);
    const cif::Block* b = block_with(t, "_cell_length_a");
    if (!b) bad_input(file, "no data block with a cell (_cell_length_a)");
    Crystal c;
    read_head(t, *b, c);
    read_atoms(t, *b, c);
    return c;
}

Crystal read_cif_crystal(const std::string& text, const std::string& file, const std::string& block) {
    const CifText t = parse(text, file);
    const cif::Block* b = t.doc.find_block(block);
    if (!b) bad_input(file, "no data block " + block);
    Crystal c;
    read_head(t, *b, c);
    read_atoms(t, *b, c);
    return c;
}

CrystalData read_cif_reflections(const std::string& text, const std::string& file) {
    const CifText t = parse(text, file);
    const cif::Block* b = block_with(t, "_refln_index_h");
    if (!b) bad_input(file, "no data block with a reflection loop (_refln_index_h)");
    CrystalData d;
    read_head(t, *b, d.crystal);

    const Column h = column(t, *b, "_refln_index_h");
    // The reflection indices must form a loop; a single pair is rejected.
    if (h.col < 0) bad_input(file, h.line(0), "_refln_index_h is not in a loop");
    const Column idx[3] = {h, sibling(h, "_refln_index_k"), sibling(h, "_refln_index_l")};
    if (!idx[1].found() || !idx[2].found()) bad_input(file, h.line(0), "the reflection loop lacks _refln_index_k or _l");
    std::vector<Column> sat;
    // One satellite index column m_1 .. m_d is required per wave vector.
    for (std::size_t k = 1; k <= d.crystal.qvectors.size(); ++k) {
        sat.push_back(sibling(h, "_refln_index_m_" + std::to_string(k)));
        if (!sat.back().found()) bad_input(file, h.line(0), "the reflection loop lacks " + sat.back().tag);
    }
    ReflectionSet& r = d.reflections;
    r.file = file;
    // Intensities are preferred; without them amplitudes are read and intensities is cleared.
    Column value = sibling(h, "_refln_F_squared_meas"), sigma = sibling(h, "_refln_F_squared_sigma");
    if (!value.found()) {
        value = sibling(h, "_refln_F_meas");
        sigma = sibling(h, "_refln_F_sigma");
        r.intensities = false;
    }
    if (!value.found()) bad_input(file, h.line(0), "the reflection loop has neither _refln_F_squared_meas nor _refln_F_meas");
    if (!sigma.found()) bad_input(file, h.line(0), "the reflection loop lacks the sigma of " + value.tag);
    r.kind = value.tag;
    const Column phase = sibling(h, "_refln_phase_calc");
    const Column a = sibling(h, "_refln_A_calc"), bcalc = sibling(h, "_refln_B_calc");
    // Phased when a phase column is given, or both A and B.
    r.phased = phase.found() || (a.found() && bcalc.found());
    // Any calculated column, phase or magnitude, marks the data as absolute.
    r.absolute = r.phased || sibling(h, "_refln_F_calc").found() || sibling(h, "_refln_F_squared_calc").found();

    // The lines of all rows are found in one walk, not one walk per row.
    const std::vector<int> lines = loop_row_lines(t.lines, *h.item);
    r.end_line = lines.empty() ? h.item->line_number : lines.back();
    r.end = "the end of the reflection loop";
    for (std::size_t row = 0; row < h.length(); ++row) {
        Observation o;
        o.line = lines[row];
        for (int k = 0; k < 3; ++k) o.h[static_cast<std::size_t>(k)] = idx[k].integer(row);
        for (std::size_t k = 0; k < sat.size(); ++k) o.m[k] = sat[k].integer(row);
        // The 000 reflection is skipped before it is counted as read.
        if (o.h == gemmi::Miller{0, 0, 0} && o.m == Satellites{}) continue;
        ++r.read;
        // A row with a null measurement, sigma or phase data counts as read and rejected, and is
        // not kept.
        if (value.null(row) || sigma.null(row) || (phase.found() && phase.null(row)) ||
            (!phase.found() && r.phased && (a.null(row) || bcalc.null(row)))) {
            ++r.rejected;
            continue;
        }
        o.value = value.number(row);
        o.sigma = sigma.number(row);
        // Measurements are checked only when sigma is positive.
        if (o.sigma > 0) check_measurement(o.value, o.sigma, r.intensities, file, o.line);
        if (phase.found())
            o.phase = phase.number(row);
        else if (r.phased)
            o.phase = std::atan2(bcalc.number(row), a.number(row)) * 180 / kPi;
        r.keep(o);
    }
    return d;
}

DepositParts read_deposit_parts(const std::string& text, const std::string& file) {
    const CifText t = parse(text, file);
    const cif::Block* home = block_with(t, "_cell_length_a");
    auto embedded = [&](const char* tag) {
        EmbeddedText e;
        // The block holding the cell is searched first, then the first block that holds the tag.
        const cif::Block* b = home && (home->find_pair_item(tag) || home->find_loop_item(tag)) ? home : block_with(t, tag);
        if (!b) return e;
        const cif::Item* item = b->find_pair_item(tag);
        // The tag given as a loop is rejected, since one embedded file is expected.
        if (!item) bad_input(file, b->find_loop_item(tag)->line_number, std::string(tag) + " is a loop, not one file");
        // A text field's value starts on the line of its opening semicolon.
        std::size_t first = static_cast<std::size_t>(std::max(item->line_number, 1));
        // For a text field, the scan moves from the tag's line to the line of the opening ';'.
        if (!item->pair[1].empty() && item->pair[1][0] == ';')
            while (first <= t.lines.size() && (t.lines[first - 1].empty() || t.lines[first - 1][0] != ';')) ++first;
        e.found = true;
        e.line = item->line_number;
        e.text = std::string(first - 1, '\n') + cif::as_string(item->pair[1]);
        return e;
    };
    DepositParts d;
    // Records only whether blocks with a cell and with a reflection loop exist.
    d.cell = home != nullptr;
    d.reflection_loop = block_with(t, "_refln_index_h") != nullptr;
    d.hkl = embedded("_shelx_hkl_file");
    d.res = embedded("_shelx_res_file");
    d.fab = embedded("_shelx_fab_file");
    return d;
}

}  // namespace quilmo
