/*
 * Reads the text of a SHELX instruction file into a Crystal. instructions() splits the text into
 * lines, cuts "!" comments and joins "=" continuations, giving each instruction its words and
 * first line. read_shelx dispatches each instruction on its first four letters, upper-cased, and
 * the Reader gathers the cell, LATT/SYMM, SFAC, UNIT, FVAR and atoms. Reading stops at HKLF or
 * END. Afterwards the group is built from LATT and SYMM, and UNIT counts become the composition.
 * CELL must precede atoms, and SFAC and FVAR must precede the atoms that refer to them.
 */
#include "import/shelx.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "import/elements.h"
#include "import/model.h"
#include "import/operators.h"
#include "import/plausible.h"
#include "import/problem.h"

namespace quilmo {

namespace {

// Instructions of SHELXL and SHELXS that are not atoms; those the importer
// needs are handled, the others read past.
const std::set<std::string> kInstructions = {
    "ABIN", "ACTA", "AFIX", "ANIS", "ANSC", "ANSR", "BASF", "BEDE", "BIND", "BLOC", "BOND", "BUMP", "CELL", "CGLS",
    "CHIV", "CONF", "CONN", "DAMP", "DANG", "DEFS", "DELU", "DFIX", "DISP", "EADP", "EGEN", "END",  "EQIV", "ESEL",
    "EXTI", "EXYZ", "FEND", "FLAT", "FMAP", "FRAG", "FREE", "FVAR", "GRID", "HFIX", "HKLF", "HOPE", "HTAB", "ISOR",
    "LATT", "LAUE", "LIST", "L.S.", "LONE", "MERG", "MORE", "MOVE", "MPLA", "NCSY", "NEUT", "OMIT", "PART", "PATT",
    "PHAN", "PLAN", "PRIG", "REM",  "RESI", "RIGU", "RTAB", "SADI", "SAME", "SFAC", "SHEL", "SIMU", "SIZE", "SPEC",
    "STIR", "SUMP", "SWAT", "SYMM", "TEMP", "TIME", "TITL", "TREF", "TWIN", "TWST", "UNIT", "WGHT", "WIGL", "WPDB",
    "XNPD", "ZERR", "BEST", "INIT", "NEXT", "FMOL", "SPIN", "MOLE", "DELS", "ABSC", "SWFC"};

// One instruction with its continuation lines joined.
struct Instruction {
    int line = 0;                    // first line
    std::vector<std::string> words;  // blank-separated words, comments cut
    // Keeps the spacing after the first word; SYMM parses it and TITL stores it as the title.
    std::string rest;                // text after the first word
};

// Splits on any whitespace and yields no empty words: "  A\tB " gives {"A", "B"}.
std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        std::size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        if (j > i) w.push_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

std::string upper(std::string s) {
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Instructions of the file in order; a line that ends in " =" goes on in the
// next line; "!" starts a comment (not in TITL and REM, which keep their text).
std::vector<Instruction> instructions(const std::string& text) {
    std::vector<Instruction> out;
    const std::vector<std::string> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Instruction ins;
        ins.line = static_cast<int>(i) + 1;
        std::string joined = lines[i];
        const std::string head = upper(joined.substr(0, 4));
        // REM is matched on three letters, so any word starting with REM is text. Text lines keep
        // their "!" and are never continued.
        const bool text_line = head == "TITL" || head.substr(0, 3) == "REM";
        auto cut = [&](std::string s) {
            // find returns npos when there is no "!", and substr(0, npos) keeps the whole line.
            if (!text_line) s = s.substr(0, s.find('!'));
            return s;
        };
        joined = cut(joined);
        // Each pass strips trailing blanks, drops a final "=" and appends the next line after a
        // space, so "FVAR 1.0 =" followed by "0.5" becomes "FVAR 1.0 0.5". Advancing i keeps
        // joined lines from being read again, and ins.line keeps the first line. A "=" on the last
        // line is simply left in place.
        while (!text_line) {
            std::string t = joined;
            while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
            if (t.empty() || t.back() != '=' || i + 1 >= lines.size()) break;
            t.pop_back();
            joined = t + " " + cut(lines[++i]);
        }
        // words_of already splits at tabs; replacing them keeps tabs out of `rest`.
        for (char& c : joined)
            if (c == '\t') c = ' ';
        ins.words = words_of(joined);
        // Blank and comment-only lines yield no instruction.
        if (ins.words.empty()) continue;
        // The first word is the first non-blank run, so find lands on it and `rest` starts right
        // after it, with its leading blank.
        const std::size_t p = joined.find(ins.words[0]) + ins.words[0].size();
        ins.rest = joined.substr(p);
        out.push_back(std::move(ins));
    }
    return out;
}

// A number of a SHELX parameter in the free-variable convention: 10m + p
// with |p| < 5 fixes p for m = +-1, stands for p*fv(m) for m > 1 and for
// p*(fv(-m) - 1) for m < -1.
double shelx_value(double v, const std::vector<double>& fvar, const std::string& file, int line) {
    // Numbers up to 5 in size are plain values.
    if (std::fabs(v) <= 5) return v;
    const double m = std::round(v / 10);
    const double p = v - 10 * m;
    // 11.0 gives m = 1 and p = 1, a fixed 1.0; 10.5 fixes 0.5.
    if (std::fabs(m) == 1) return p;
    // fv(m) is fvar[m - 1], so m may not exceed the count of FVAR numbers. The min keeps a huge m
    // from overflowing the conversion for the message.
    if (std::fabs(m) > static_cast<double>(fvar.size()))
        bad_input(file, line, "free variable " + std::to_string(static_cast<long long>(std::min(std::fabs(m), 1e15))) +
                                  " is not given in FVAR");
    const std::size_t k = static_cast<std::size_t>(std::fabs(m));
    const double fv = fvar[k - 1];
    // With FVAR 1.0 0.8, 21.0 gives 1 x 0.8 = 0.8 and -21.0 gives -1 x (0.8 - 1) = 0.2.
    return m > 0 ? p * fv : p * (fv - 1);
}

// State gathered over the instructions in file order. `file` refers to the caller's string, which
// must outlive the Reader.
struct Reader {
    explicit Reader(const std::string& f) : file(f) {}
    const std::string& file;
    Crystal c;
    // LATT 1 holds when no LATT is given. latt_line is where the symmetry was first given, for
    // messages and the group's source.
    int latt = 1, latt_line = 0;
    std::vector<Operator> symm;
    // In file order; an atom's SFAC number is a 1-based index into this list. count stays 0 until
    // UNIT fills it.
    std::vector<Constituent> sfac;  // f0 of a long-form entry
    std::vector<double> unit;
    int unit_line = 0;
    std::vector<double> fvar;
    double last_ueq = 0;  // of the last atom that is no hydrogen, for riding hydrogens

    double number(const std::string& w, int line, const std::string& what) {
        return real_number(w, file, line, what);
    }

    void cell(const Instruction& ins) {
        // CELL lambda a b c alpha beta gamma: eight words with the instruction itself.
        if (ins.words.size() < 8) bad_input(file, ins.line, "CELL needs the wavelength and six cell parameters");
        c.wavelength = number(ins.words[1], ins.line, "wavelength");
        // 0 stands for a wavelength not known.
        if (!(c.wavelength >= 0 && c.wavelength <= kMaxWavelength))
            bad_input(file, ins.line, "the wavelength " + ins.words[1] + " A is no diffraction experiment's (0 to " +
                                          std::to_string(static_cast<int>(kMaxWavelength)) + " A)");
        for (int k = 0; k < 6; ++k)
            c.cell[static_cast<std::size_t>(k)] = number(ins.words[static_cast<std::size_t>(k) + 2], ins.line, "cell");
        check_cell(c.cell, file, ins.line);
        c.cell_source = {file, ins.line, "CELL"};
    }

    void sfac_line(const Instruction& ins) {
        // Long form: a label followed by the coefficients a1 b1 .. a4 b4 c.
        if (ins.words.size() >= 3 && !is_integer(ins.words[2]) &&
            std::isdigit(static_cast<unsigned char>(ins.words[2].back()))) {
            if (ins.words.size() < 11) bad_input(file, ins.line, "SFAC in long form needs a1 b1 a2 b2 a3 b3 a4 b4 c");
            double f0 = 0;
            // Words 2, 4, 6, 8 and 10 are a1, a2, a3, a4 and c, and their sum is the form factor
            // at sin(theta)/lambda = 0.
            for (std::size_t k : {2, 4, 6, 8, 10}) f0 += number(ins.words[k], ins.line, "SFAC coefficient");
            sfac.push_back({&element_named(ins.words[1], file, ins.line), 0, f0});
            return;
        }
        for (std::size_t k = 1; k < ins.words.size(); ++k)
            sfac.push_back({&element_named(ins.words[k], file, ins.line), 0});
    }

    void atom(const Instruction& ins) {
        const auto& w = ins.words;
        // Q-peaks of a .res file are no atoms.
        if (std::toupper(static_cast<unsigned char>(w[0][0])) == 'Q' && w[0].size() > 1 &&
            std::all_of(w[0].begin() + 1, w[0].end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }))
            return;
        const int s = whole_number(w[1], file, ins.line, "SFAC number of atom " + w[0]);
        if (s < 1 || s > static_cast<int>(sfac.size()))
            bad_input(file, ins.line, "atom " + w[0] + " names SFAC " + std::to_string(s) + ", but SFAC lists " +
                                          std::to_string(sfac.size()) + " elements");
        gemmi::SmallStructure::Site site;
        site.label = w[0];
        // The element comes from the SFAC entry, not from the atom's label.
        site.type_symbol = sfac[static_cast<std::size_t>(s - 1)].element->symbol;
        site.element = gemmi::Element(site.type_symbol);
        auto value = [&](std::size_t k, const char* what) {
            return shelx_value(number(w[k], ins.line, std::string(what) + " of atom " + w[0]), fvar, file, ins.line);
        };
        site.fract = {value(2, "x"), value(3, "y"), value(4, "z")};
        // Without an occupancy the atom is taken as fully occupied.
        site.occ = w.size() > 5 ? value(5, "occupancy") : 1.0;
        // Twelve words are label, SFAC number, x y z, occupancy and six U. The file order U11 U22
        // U33 U23 U13 U12 is stored as U11 U22 U33 U12 U13 U23.
        if (w.size() >= 12) {
            // U11 U22 U33 U23 U13 U12
            site.aniso = {value(6, "U11"), value(7, "U22"), value(8, "U33"), value(11, "U12"), value(10, "U13"),
                          value(9, "U23")};
            site.u_iso = u_equivalent(site.aniso, c.cell);
        } else if (w.size() > 6) {
            const double u = number(w[6], ins.line, "U of atom " + w[0]);
            // A U from -5 to -0.5 rides on the last non-hydrogen atom before it: -1.2 with Ueq
            // 0.04 gives 0.048. This raw U bypasses the free-variable decoding that every other U
            // gets.
            if (u < -0.5 && u >= -5) {
                // A riding atom: |U| times Ueq of the atom it rides on.
                if (last_ueq <= 0) bad_input(file, ins.line, "atom " + w[0] + " rides on no atom before it (U < 0)");
                site.u_iso = -u * last_ueq;
            } else {
                site.u_iso = shelx_value(u, fvar, file, ins.line);
            }
        } else {
            // An atom line without U gets 0.05.
            site.u_iso = 0.05;
        }
        // The negated test also rejects NaN.
        if (!(site.u_iso >= 0)) bad_input(file, ins.line, "atom " + w[0] + " has a negative U");
        // Hydrogens never become the atom others ride on; every other atom, riding or not, does.
        if (!site.element.is_hydrogen()) last_ueq = site.u_iso;
        if (c.model.sites.empty()) c.atoms_line = ins.line;
        c.model.sites.push_back(site);
    }

    void hklf(const Instruction& ins) {
        c.hklf = whole_number(ins.words.size() > 1 ? ins.words[1] : "", file, ins.line, "HKLF code");
        if (c.hklf != 3 && c.hklf != 4)
            bad_input(file, ins.line,
                      "HKLF " + std::to_string(c.hklf) + " is not read: only HKLF 4 (I) and HKLF 3 (F) data");
        if (ins.words.size() > 2) c.hklf_scale = number(ins.words[2], ins.line, "HKLF scale");
        if (!(c.hklf_scale > 0)) bad_input(file, ins.line, "the HKLF scale must be positive");
        // The nine matrix elements follow the code and scale, in words 3 to 11. The determinant is
        // expanded along the first row of the row-major matrix. A size of at most 1e-6, or NaN, is
        // rejected.
        if (ins.words.size() > 11) {
            auto& m = c.hklf_matrix;
            for (std::size_t k = 0; k < 9; ++k) m[k] = number(ins.words[k + 3], ins.line, "HKLF matrix");
            // A singular matrix would make different reflections one.
            const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                               m[2] * (m[3] * m[7] - m[4] * m[6]);
            if (!(std::fabs(det) > 1e-6))
                bad_input(file, ins.line, "the HKLF matrix is singular: it would make different reflections one");
        }
    }
};

}  // namespace

Crystal read_shelx(const std::string& text, const std::string& file) {
    Reader r(file);
    r.c.file = file;
    for (const Instruction& ins : instructions(text)) {
        // Only the first four letters count, in any case, so "cell" and "CELL" are one
        // instruction. atom() still uses the whole label.
        const std::string cmd = upper(ins.words[0].substr(0, 4));
        const int line = ins.line;
        if (cmd == "TITL") {
            r.c.title = ins.rest;
        } else if (cmd == "CELL") {
            r.cell(ins);
        } else if (cmd == "ZERR") {
            if (ins.words.size() > 1) {
                r.c.contents.composition.z = r.number(ins.words[1], line, "Z");
                check_formula_units(r.c.contents.composition.z, file, line, "ZERR");
            }
        } else if (cmd == "LATT") {
            r.latt = whole_number(ins.words.size() > 1 ? ins.words[1] : "", file, line, "LATT");
            r.latt_line = line;
        } else if (cmd == "SYMM") {
            r.symm.push_back(parse_operator(ins.rest, file, line));
            // A SYMM without an earlier LATT still gives a line for messages.
            if (r.latt_line == 0) r.latt_line = line;
        } else if (cmd == "SFAC") {
            r.sfac_line(ins);
        } else if (cmd == "UNIT") {
            r.unit_line = line;
            for (std::size_t k = 1; k < ins.words.size(); ++k) r.unit.push_back(r.number(ins.words[k], line, "UNIT"));
        } else if (cmd == "FVAR") {
            for (std::size_t k = 1; k < ins.words.size(); ++k) r.fvar.push_back(r.number(ins.words[k], line, "FVAR"));
        } else if (cmd == "HKLF") {
            r.hklf(ins);
            // HKLF and END end the reading, and every line after them is ignored.
            break;
        } else if (cmd == "END") {
            break;
        } else if (kInstructions.count(cmd) == 0 && cmd.substr(0, 3) != "REM" && ins.words.size() >= 5 &&
                   is_integer(ins.words[1])) {
            // Atoms need the cell first, since Ueq of an anisotropic atom is computed from it.
            if (!r.c.cell_source.given()) bad_input(file, line, "no CELL instruction before atom " + ins.words[0]);
            r.atom(ins);
        }
    }
    Crystal& c = r.c;
    if (!c.cell_source.given()) bad_input(file, "no CELL instruction");
    // The group is built only after every line is read, so LATT and SYMM may come in either order.
    c.group = shelx_group(r.latt, r.symm, file, r.latt_line);
    c.group_source = {file, r.latt_line, "LATT/SYMM"};
    if (!r.unit.empty()) {
        if (r.unit.size() != r.sfac.size())
            bad_input(file, r.unit_line, "UNIT gives " + std::to_string(r.unit.size()) + " numbers for " +
                                             std::to_string(r.sfac.size()) + " SFAC elements");
        Contents& contents = c.contents;
        const double z = contents.composition.z;
        for (std::size_t k = 0; k < r.sfac.size(); ++k) {
            Constituent a = r.sfac[k];
            // UNIT gives counts per cell. With Z from ZERR, the composition holds counts per
            // formula unit: UNIT 48 with Z = 2 gives 24. The electrons keep the cell total, 48 x 6
            // = 288 for carbon.
            a.count = z > 0 ? r.unit[k] / z : r.unit[k];
            add_atoms(contents.composition, a);
            contents.electrons += r.unit[k] * a.electrons();
        }
        contents.source = {file, r.unit_line, "SFAC/UNIT"};
    }
    // The model's cell is set at the end from the CELL parameters.
    c.model.cell.set(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
    return c;
}

}  // namespace quilmo
