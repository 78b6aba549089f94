/*
 * Converts symmetry as refinement files write it into the crystal model's Group and Operator
 * types, and back into gemmi's. with_fractions first rewrites a triplet so that every number is an
 * integer or a fraction of 24. gemmi then parses it, the result is checked for whole rotation
 * entries and a determinant of +1 or -1, and from_gemmi carries it from gemmi's 24ths into the
 * model's units; gemmi_op does the reverse. Groups come from SHELX LATT and SYMM, from a full
 * operator list, or from gemmi's tables by Hall symbol or name. Every failed check ends the import
 * through bad_input, naming the file and line.
 */
#include "import/operators.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>

#include "crystal/latt.h"
#include "crystal/notation.h"
#include "import/problem.h"

namespace quilmo {

namespace {

constexpr int kGemmiDen = gemmi::Op::DEN;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The triplet with every decimal number written as a fraction of 24, so
// that gemmi's parser, which takes fractions only, reads it.  Long digit
// runs are refused before they could overflow the parser's integers.
std::string with_fractions(std::string_view text, const std::string& file, int line) {
    // The message shows at most the first 60 characters of the operator.
    const std::string shown = quoted(text.substr(0, 60));
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (is_digit(c) || c == '.') {
            std::size_t j = i;
            while (j < text.size() && (is_digit(text[j]) || text[j] == '.')) ++j;
            const std::string_view num = text.substr(i, j - i);
            const std::size_t dots = static_cast<std::size_t>(std::count(num.begin(), num.end(), '.'));
            if (dots > 1 || num == "." || num.size() > 12)
                bad_input(file, line, shown + " is not a symmetry operator (number '" + std::string(num) + "')");
            if (dots == 1) {
                const double v = real_number(num, file, line, "translation of a symmetry operator");
                // Decimals are rounded to 24ths, with a tolerance of 0.025 in 24ths: 0.3333 gives
                // 7.9992, rounds to 8 and becomes 8/24, while 0.3 gives 7.2, which is 0.2 away
                // from any 24th, and is refused.
                const double k = std::round(v * kGemmiDen);
                if (std::fabs(v * kGemmiDen - k) > 0.025)
                    bad_input(file, line, shown + ": the translation " + std::string(num) +
                                              " is no multiple of 1/24");
                out += std::to_string(static_cast<long>(k)) + "/24";
            } else {
                // Integers longer than three digits are refused, which keeps them within the range
                // of gemmi's integer parsing.
                if (num.size() > 3)
                    bad_input(file, line, shown + " is not a symmetry operator (number '" + std::string(num) + "')");
                out += num;
            }
            i = j;
            continue;
        }
        // OR with 0x20 lowers ASCII capitals, so X, Y and Z pass just as x, y and z do.
        const char l = static_cast<char>(c | 0x20);
        if (!(l == 'x' || l == 'y' || l == 'z' || c == '+' || c == '-' || c == '/' || c == '*' || c == ',' ||
              c == ' ' || c == '\t'))
            bad_input(file, line, shown + " is not a symmetry operator (character '" + std::string(1, c) + "')");
        out += c;
        ++i;
    }
    return out;
}

// gemmi's operators in 24ths as operators of the crystal model, and back.
Operator from_gemmi(const gemmi::Op& op) {
    Operator o;
    for (std::size_t i = 0; i < 3; ++i) {
        // gemmi stores rotations multiplied by 24 and translations in 24ths; the model stores
        // whole rotation entries and translations in units of kDen.
        o.tran[i] = op.tran[i] * (kDen / kGemmiDen);
        for (std::size_t j = 0; j < 3; ++j) o.rot[i][j] = op.rot[i][j] / kGemmiDen;
    }
    return o;
}

// An operator in a message: as a CIF triplet in space, in words x1 x2 ...
// in superspace.
std::string operator_text(const Operator& op) {
    return op.dim == 3 ? triplet(op, TripletStyle::cif) : program_words(op);
}

}  // namespace

gemmi::Op gemmi_op(const Operator& op) {
    gemmi::Op g;
    for (std::size_t i = 0; i < 3; ++i) {
        g.tran[i] = op.tran[i] / (kDen / kGemmiDen);
        for (std::size_t j = 0; j < 3; ++j) g.rot[i][j] = op.rot[i][j] * kGemmiDen;
    }
    return g;
}

Group group_of(const gemmi::GroupOps& g) {
    Group out;
    for (const gemmi::Op& op : g.sym_ops) out.ops.push_back(from_gemmi(op));
    // Each centering vector becomes an operator with the identity rotation.
    for (const gemmi::Op::Tran& t : g.cen_ops) out.centering.push_back(from_gemmi(gemmi::Op{gemmi::Op::identity().rot, t}));
    return out;
}

Operator parse_operator(std::string_view text, const std::string& file, int line) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    const std::string shown = quoted(text.substr(0, 60));
    // Since gemmi takes fractions only, "0.5-x, y, z" reaches it as "12/24-x, y, z".
    const std::string fractions = with_fractions(text, file, line);
    gemmi::Op op;
    try {
        op = gemmi::parse_triplet(fractions);
    } catch (const std::exception& e) {
        bad_input(file, line, shown + " is not a symmetry operator (" + e.what() + ")");
    }
    // A rotation entry not divisible by 24 comes from a fractional coefficient such as x/2.
    for (const auto& row : op.rot)
        for (int v : row)
            if (v % kGemmiDen != 0) bad_input(file, line, shown + " is not a symmetry operator (fractional rotation)");
    // wrap brings the translations into [0, 1) before the determinant test.
    const Operator o = from_gemmi(op.wrap());
    if (std::abs(o.determinant()) != 1)
        bad_input(file, line, shown + " is not a symmetry operator (its determinant is not +1 or -1)");
    return o;
}

Group shelx_group(int latt, const std::vector<Operator>& symm, const std::string& file, int line) {
    const std::optional<Group> g = quilmo::shelx_group(latt, symm);
    if (!g) bad_input(file, line, "LATT " + std::to_string(latt) + " is no lattice type (1 to 7, negative without inversion)");
    // The limits are the largest counts any space group has: 48 point operators and 4 centering
    // translations.
    if (g->ops.size() > 48 || g->centering.size() > 4)
        bad_input(file, line, "more symmetry operators than any space group has");
    return *g;
}

Group group_from_list(const std::vector<Operator>& ops, const std::string& file, int line) {
    std::set<Operator> given;
    // The set holds each operator once after wrapping, so x,y,z and x+1,y,z count as one; an empty
    // list falls back to dimension 3 and then fails the identity test.
    for (const Operator& op : ops) given.insert(op.wrapped());
    const int dim = ops.empty() ? 3 : ops.front().dim;
    for (const Operator& op : given)
        if (op.dim != dim) bad_input(file, line, "the symmetry operators differ in their dimension");
    if (given.count(Operator::identity(dim)) == 0)
        bad_input(file, line, dim == 3 ? "the symmetry operators lack the identity x,y,z"
                                       : "the symmetry operators lack the identity " + program_words(Operator::identity(dim)));
    // Crystallographic translations are whole 24ths, along the internal
    // axes of a superspace group too.
    for (const Operator& op : given)
        for (int i = 0; i < dim; ++i)
            if (op.tran[static_cast<std::size_t>(i)] % (kDen / 24) != 0)
                bad_input(file, line, "the operator '" + operator_text(op) + "' has a translation that is no multiple of 1/24");
    const Group g = split_centering(std::vector<Operator>(given.begin(), given.end()));
    // A superspace group may add centering along the internal axes.
    if (g.ops.size() > 48 || g.centering.size() > (dim == 3 ? 4u : 64u))
        bad_input(file, line, "more symmetry operators than any space group has");
    // The split keeps one operator per rotation: the list is a group only
    // if the split gives it back whole.
    std::set<Operator> made;
    // Both directions are checked: an operator in the list but missing from the rebuilt group
    // means the split lost it, and an operator in the rebuilt group but missing from the list
    // means the list is not closed.
    for (const Operator& op : g.all()) made.insert(op);
    for (const Operator& op : given)
        if (made.count(op) == 0)
            bad_input(file, line, "the symmetry operators do not form a group: '" + operator_text(op) +
                                      "' repeats a rotation with a translation that is no centering vector");
    for (const Operator& op : made)
        if (given.count(op) == 0)
            bad_input(file, line, "the symmetry operators do not close into a group: '" + operator_text(op) +
                                      "' is missing");
    return g;
}

Group group_from_hall(const std::string& hall, const std::string& file, int line) {
    // Only the settings of the table: gemmi's parser of Hall symbols takes
    // malformed symbols into undefined behaviour, and a setting outside the
    // table comes with its operators in any CIF worth reading.
    auto normal = [](const std::string& h) {
        // Letters are lowered, each run of whitespace becomes one space, and the ends are trimmed,
        // so "  P 2YB " and "p 2yb" match.
        std::string out;
        for (char c : h)
            if (c != ' ' && c != '\t') {
                out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    };
    const std::string want = normal(hall);
    // Only gemmi's main table is searched, in table order; the first entry whose normalized Hall
    // symbol matches is used.
    for (const gemmi::SpaceGroup& sg : gemmi::spacegroup_tables::main)
        if (normal(sg.hall) == want) return group_of(sg.operations());
    bad_input(file, line, quoted(hall.substr(0, 40)) + " is no Hall symbol of the tables; give the operators");
}

Group group_from_name(const std::string& name, double alpha, double gamma, const std::string& file, int line) {
    const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_name(name, alpha, gamma);
    // A null result ends the import before the pointer is dereferenced.
    if (!sg) bad_input(file, line, "unknown space-group symbol '" + name.substr(0, 40) + "'");
    return group_of(sg->operations());
}

gemmi::GroupOps gemmi_group(const Group& g) {
    gemmi::GroupOps out;
    for (const Operator& op : g.ops) out.sym_ops.push_back(gemmi_op(op));
    for (const Operator& c : g.centering) out.cen_ops.push_back(gemmi_op(c).tran);
    return out;
}

// Returns null when gemmi's tables hold no group with exactly these operators.
const gemmi::SpaceGroup* table_entry(const Group& group) { return gemmi::find_spacegroup_by_ops(gemmi_group(group)); }

}  // namespace quilmo
