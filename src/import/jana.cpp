#include "import/jana.h"

#include <cstdlib>
#include <sstream>

#include "crystal/latt.h"
#include "crystal/notation.h"
#include "import/elements.h"
#include "import/operators.h"
#include "import/plausible.h"
#include "import/problem.h"
#include "import/words.h"

namespace quilmo {

namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// A word is a number only when strtod consumes all of it: "1.5" passes, while "1.5x" and "" fail.
bool is_number(const std::string& w) {
    if (w.empty()) return false;
    char* end = nullptr;
    std::strtod(w.c_str(), &end);
    return end == w.c_str() + w.size();
}

// The lattice letters of the file as the SHELX lattice types of the
// centering table.
int lattice_number(char letter) {
    switch (letter) {
        case 'P': return 1;
        case 'I': return 2;
        case 'R': return 3;
        case 'F': return 4;
        case 'A': return 5;
        case 'B': return 6;
        case 'C': return 7;
        // 0 marks a letter with no table entry. read_m50 rejects such a letter except X, whose
        // vectors come from lattvec lines.
        default: return 0;
    }
}

// The centering vectors of space in the superspace: no internal component.
std::vector<Operator> centering_of(char letter, int dim) {
    std::vector<Operator> out;
    for (const Operator& c : lattice_centering(lattice_number(letter))) {
        std::array<int, kMaxDim> t{};
        for (std::size_t i = 0; i < 3; ++i) t[i] = c.tran[i];
        out.push_back(Operator::shift(dim, t));
    }
    return out;
}

// These lines are kept until the whole basic section is read, because parsing them needs ndim,
// which may appear later. Each qi and qr entry keeps its line number and its three words.
struct M50Lines {
    std::vector<std::pair<int, std::string>> symmetry, lattvec;  // line, text after the key
    std::vector<std::pair<int, std::vector<std::string>>> qi, qr;
};

}  // namespace

Crystal read_m50(const std::string& text, const std::string& file) {
    Crystal c;
    c.file = file;
    const std::vector<std::string> lines = split_lines(text);
    int dim = 0, dim_line = 0, formula_line = 0;
    char lattice = 'P';
    std::string formula;
    double z = 0;
    M50Lines m;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const std::vector<std::string> w = words_of(lines[i]);
        if (w.empty()) continue;
        if (w[0] == "end") break;
        auto rest = [&] {
            // Takes the text after the key. The first occurrence of the key in the line is the key
            // itself, since it is the line's first word.
            std::string r = lines[i].substr(lines[i].find(w[0]) + w[0].size());
            r.erase(0, r.find_first_not_of(" \t"));
            return r;
        };
        auto need = [&](std::size_t count) {
            if (w.size() < count + 1)
                bad_input(file, n, "'" + w[0] + "' needs " + std::to_string(count) + " value" + (count > 1 ? "s" : ""));
        };
        if (w[0] == "title") {
            c.title = rest();
        } else if (w[0] == "cell") {
            need(6);
            for (std::size_t k = 0; k < 6; ++k) c.cell[k] = real_number(w[k + 1], file, n, "cell");
            check_cell(c.cell, file, n);
            c.cell_source = {file, n, "cell"};
        } else if (w[0] == "ndim") {
            need(1);
            dim = whole_number(w[1], file, n, "ndim");
            dim_line = n;
            if (dim < 3 || dim > kMaxDim) bad_input(file, n, "ndim " + w[1] + ": the program takes 3 to 8 dimensions");
            // ncomp, when given as the third word right after the ndim value, must be 1.
            if (w.size() >= 4 && w[2] == "ncomp" && whole_number(w[3], file, n, "ncomp") != 1)
                bad_input(file, n, "a composite crystal (ncomp " + w[3] + ") has several cells; the import takes one");
        } else if (w[0] == "qi" || w[0] == "qr") {
            need(3);
            (w[0] == "qi" ? m.qi : m.qr).push_back({n, {w[1], w[2], w[3]}});
        } else if (w[0] == "spgroup") {
            need(1);
            c.symbol = w[1];
        } else if (w[0] == "lattice") {
            need(1);
            // A lattice word longer than one letter becomes '?', which lattice_number maps to 0,
            // so it is rejected.
            lattice = w[1].size() == 1 ? w[1][0] : '?';
            if (lattice != 'X' && lattice_number(lattice) == 0) bad_input(file, n, "unknown lattice '" + w[1] + "'");
        } else if (w[0] == "lattvec") {
            m.lattvec.push_back({n, rest()});
        } else if (w[0] == "symmetry") {
            m.symmetry.push_back({n, rest()});
        } else if (w[0] == "unitsnumb") {
            need(1);
            z = real_number(w[1], file, n, "unitsnumb");
            check_formula_units(z, file, n, "unitsnumb");
        } else if (w[0] == "chemform") {
            formula = rest();
            formula_line = n;
        }
    }
    if (!c.cell_source.given()) bad_input(file, "no cell");
    if (dim == 0) bad_input(file, "no ndim");
    // ndim 4 needs exactly one qi line and ndim 5 two. qr lines are optional but may not outnumber
    // the qi lines.
    if (static_cast<int>(m.qi.size()) != dim - 3 || m.qr.size() > m.qi.size())
        bad_input(file, dim_line, "ndim " + std::to_string(dim) + " needs " + std::to_string(dim - 3) +
                                      " q-vector" + (dim == 4 ? "" : "s") + " (qi lines); the file gives " +
                                      std::to_string(m.qi.size()));
    for (std::size_t k = 0; k < m.qi.size(); ++k) {
        std::array<double, 3> q{};
        for (std::size_t j = 0; j < 3; ++j) {
            q[j] = real_number(m.qi[k].second[j], file, m.qi[k].first, "qi");
            // The k-th qr line, when present, is added component by component to the k-th qi.
            if (k < m.qr.size()) q[j] += real_number(m.qr[k].second[j], file, m.qr[k].first, "qr");
        }
        c.qvectors.push_back(q);
    }

    if (m.symmetry.empty()) bad_input(file, "no symmetry lines");
    std::vector<Operator> ops;
    for (const auto& [n, words] : m.symmetry) {
        // The x1 ... xdim form is tried first; only a 3-dimensional file falls back to
        // parse_operator. An operator whose determinant is not ±1 stops the import, like one that
        // does not parse.
        std::optional<Operator> op = parse_program_words(words, dim);
        if (!op && dim == 3) op = parse_operator(words, file, n);
        if (!op || std::abs(op->determinant()) != 1)
            bad_input(file, n, quoted(words.substr(0, 60)) + " is no operator of " + std::to_string(dim) +
                                   " words x1 ... x" + std::to_string(dim));
        ops.push_back(*op);
    }
    // The list starts from the P centering. An X lattice appends its lattvec vectors to it, and
    // any other letter replaces it with its own table.
    std::vector<Operator> centering = centering_of('P', dim);
    if (lattice == 'X') {
        for (const auto& [n, words] : m.lattvec) {
            const std::vector<std::string> w = words_of(words);
            if (static_cast<int>(w.size()) != dim) bad_input(file, n, "a centering vector needs " + std::to_string(dim) + " numbers");
            std::array<int, kMaxDim> t{};
            for (std::size_t k = 0; k < w.size(); ++k) {
                // Each word is read as a one-dimensional operator, so "1/2" gives a translation
                // with a zero rotation coefficient.
                const std::optional<Operator> v = parse_program_words(w[k], 1);
                // A coordinate in the word ("x1+1/2") would otherwise be
                // dropped and leave the fraction alone, silently.
                if (!v || v->rot[0][0] != 0)
                    bad_input(file, n, quoted(w[k]) + " is no fraction of a centering vector");
                t[k] = v->tran[0];
            }
            centering.push_back(Operator::shift(dim, t));
        }
    } else {
        centering = centering_of(lattice, dim);
    }
    // The file lists the operators without the centering: the products are
    // the complete list, which must be a group.  No superspace group has
    // more than 48 point operators times 64 centering vectors.
    const int first = m.symmetry.front().first;
    // 48 times 64 is 4096, the bound given in the comment above.
    if (ops.size() * centering.size() > 4096)
        bad_input(file, first, std::to_string(ops.size()) + " operators times " + std::to_string(centering.size()) +
                                   " centering vectors: more symmetry operators than any superspace group has");
    std::vector<Operator> all;
    for (const Operator& t : centering)
        for (const Operator& op : ops) all.push_back(t * op);
    c.group = group_from_list(all, file, first);
    c.group_source = {file, first, "symmetry"};

    // Electrons need both a formula and a positive Z, with each constituent adding count × Z × its
    // electrons. A formula without Z gives only the composition, and Z without a formula gives
    // nothing.
    if (!formula.empty() && z > 0) {
        c.contents.composition = parse_formula(formula, file, formula_line);
        c.contents.composition.z = z;
        for (const Constituent& a : c.contents.composition.atoms) c.contents.electrons += a.count * z * a.electrons();
        c.contents.source = {file, formula_line, "chemform x unitsnumb"};
    } else if (!formula.empty()) {
        c.contents.composition = parse_formula(formula, file, formula_line);
        c.contents.source = {file, formula_line, "chemform"};
    }
    return c;
}

namespace {

// Keeps one reflection of `dim` indices, I and sigma.
void keep_reflection(ReflectionSet& r, const std::vector<std::string>& f, int dim, int n) {
    Observation o;
    o.line = n;
    for (std::size_t k = 0; k < static_cast<std::size_t>(dim); ++k) {
        // Index names are h, k and l, then m1, m2, ... for k = 3, 4, ..., from the k - 2 suffix.
        const std::string name = k < 3 ? std::string(1, "hkl"[k]) : std::string("m").append(std::to_string(k - 2));
        const int v = whole_number(f[k], r.file, n, name);
        if (std::abs(v) >= kMaxIndex) bad_input(r.file, n, quoted(f[k]) + " is not an index (" + name + ")");
        if (k < 3) o.h[k] = v;
        else o.m[k - 3] = v;
    }
    // f must hold dim + 2 words: read_m90 rebuilds short lines to exactly that, and read_hklm
    // checks it first.
    o.value = real_number(f[static_cast<std::size_t>(dim)], r.file, n, "I");
    o.sigma = real_number(f[static_cast<std::size_t>(dim) + 1], r.file, n, "sigma(I)");
    // As in the HKLF reader, only a positive sigma is checked.
    if (o.sigma > 0) check_measurement(o.value, o.sigma, true, r.file, n);
    ++r.read;
    r.keep(o);
}

bool zero_indices(const std::vector<std::string>& f, int dim) {
    for (std::size_t k = 0; k < static_cast<std::size_t>(dim); ++k)
        if (!is_integer(f[k]) || std::stoi(f[k]) != 0) return false;
    return true;
}

}  // namespace

CrystalData read_m90(const std::string& text, const std::string& file, int dim) {
    CrystalData d;
    d.crystal.file = file;
    ReflectionSet& r = d.reflections;
    r.file = file;
    r.kind = "Jana .m90, I";
    const std::vector<std::string> lines = split_lines(text);
    std::size_t i = 0;
    int nref = -1;
    // Scans header lines up to the first line starting with Data. Any word lambda or nref that is
    // followed by another word is read, wherever it stands on the line.
    for (; i < lines.size(); ++i) {
        const std::vector<std::string> w = words_of(lines[i]);
        if (!w.empty() && w[0] == "Data") break;
        for (std::size_t k = 0; k + 1 < w.size(); ++k) {
            const int n = static_cast<int>(i) + 1;
            if (w[k] == "lambda") {
                d.crystal.diffrn_wavelength = real_number(w[k + 1], file, n, "lambda");
                if (!(d.crystal.diffrn_wavelength > 0 && d.crystal.diffrn_wavelength <= kMaxWavelength))
                    bad_input(file, n, "the wavelength " + w[k + 1] + " A is no diffraction experiment's");
            } else if (w[k] == "nref") {
                nref = whole_number(w[k + 1], file, n, "nref");
            }
        }
    }
    if (i == lines.size()) bad_input(file, "no 'Data' line before the reflections");
    r.end_line = static_cast<int>(lines.size());
    r.end = "the end of the file";
    int count = 0;
    for (++i; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const std::string& l = lines[i];
        std::vector<std::string> f = words_of(l);
        if (f.empty()) continue;
        // A second Data line ends the first block, so only one block is ever read.
        if (f[0] == "Data" || f[0] == "999") {
            r.end_line = n;
            r.end = f[0] == "Data" ? "the next data block" : "the end line 999";
            break;
        }
        // count includes every non-blank line of the block, whether read by words or by columns,
        // for the nref comparison below.
        ++count;
        if (static_cast<int>(f.size()) < dim + 6) {
            // A value that fills its field leaves no blank before it: the
            // fixed columns of 4 characters an index and 9 a value.
            f.clear();
            for (int k = 0; k < dim; ++k) f.push_back(field(l, static_cast<std::size_t>(4 * k), 4));
            for (int k = 0; k < 2; ++k) f.push_back(field(l, static_cast<std::size_t>(4 * dim + 9 * k), 9));
        }
        keep_reflection(r, f, dim, n);
    }
    // A count that differs from nref only adds a warning; the reflections read are kept.
    if (nref >= 0 && nref != count)
        r.warnings.push_back(file + ": the header gives nref " + std::to_string(nref) + ", the block holds " +
                             std::to_string(count) + " reflection lines");
    return d;
}

ReflectionSet read_hklm(const std::string& text, const std::string& file, int dim) {
    ReflectionSet r;
    r.file = file;
    r.kind = "h k l m I sigma";
    const std::vector<std::string> lines = split_lines(text);
    r.end_line = static_cast<int>(lines.size());
    r.end = "the end of the file";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const std::vector<std::string> f = words_of(lines[i]);
        if (f.empty()) continue;
        // A reflection line has dim integer words followed by two numbers. With dim 4, "1 0 2 -1
        // 35.2 1.1" qualifies, and the first line that does not ends the list without an error.
        bool reflection = static_cast<int>(f.size()) >= dim + 2;
        for (std::size_t k = 0; reflection && k < static_cast<std::size_t>(dim) + 2; ++k)
            reflection = k < static_cast<std::size_t>(dim) ? is_integer(f[k]) : is_number(f[k]);
        if (!reflection) {
            r.end_line = n;
            r.end = "the first line that is no reflection of " + std::to_string(dim) + " indices";
            break;
        }
        if (zero_indices(f, dim)) {
            r.end_line = n;
            r.end = "the end line of zero indices";
            break;
        }
        keep_reflection(r, f, dim, n);
    }
    return r;
}

}  // namespace quilmo
