/*
 * Turns an imported crystal and its reflections into the contents of the keyword file.
 * symmetry_lines runs first. It writes the group's operators and its centering vectors other than
 * the identity in the program's notation, then hands them to the program's own symmetry check
 * together with a grid built from the group's grid rule. If that check fails, the import ends with
 * the program's first complaint. keyword_file_of then copies the cell, dimension, q-vectors, grid,
 * contents and run settings into a KeywordFile, takes the symmetry lines it is given, and splits
 * each written reflection's amplitude and phase into the two parts of an F line.
 */
#include "import/keyword_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "crystal/notation.h"
#include "import/elements.h"
#include "import/grid.h"
#include "import/operators.h"
#include "import/problem.h"
#include "import/program_check.h"
#include "import/reciprocal.h"

namespace quilmo {

namespace {

constexpr double kDegree = 0.017453292519943295;

// The first complaint of the program with the lines that continue it.
std::string first_complaint(const std::string& complaint) {
    // Lines are joined with single spaces after their leading blanks are stripped, and the loop
    // stops at the second line that starts with Error, so "Error: a", "  b", "Error: c" gives
    // "Error: a b"; a blank line adds only a space, since find_first_not_of returns npos and the
    // min clamps the cut to the line's length.
    std::string text;
    for (const std::string& l : split_lines(complaint)) {
        if (!text.empty() && l.rfind("Error", 0) == 0) break;
        if (!text.empty()) text += ' ';
        text += l.substr(std::min(l.size(), l.find_first_not_of(' ')));
    }
    return text;
}

}  // namespace

SymmetryLines symmetry_lines(const Crystal& c) {
    const Group& g = c.group;
    SymmetryLines s;
    for (const Operator& op : g.ops) s.operators.push_back(program_words(op));
    for (const Operator& t : g.centering)
        if (!t.is_identity()) s.centers.push_back(program_center(t));
    const GridRule rule = grid_rule(g);
    // The grid is the rule's divisors for the space axes followed by one rule.internal entry per
    // internal axis, so a superspace group gets one grid entry for each of its dimensions.
    std::vector<int> grid(rule.divisor.begin(), rule.divisor.end());
    for (int i = 3; i < g.dim(); ++i) grid.push_back(rule.internal[static_cast<std::size_t>(i - 3)]);
    const std::string complaint = program_symmetry_check(c.cell, s.operators, s.centers, grid, c.qvectors);
    if (!complaint.empty()) {
        std::string ops;
        for (const Operator& op : g.ops)
            ops.append(ops.empty() ? "" : "; ").append(g.dim() == 3 ? triplet(op, TripletStyle::cif) : program_words(op));
        for (const Operator& t : g.centering)
            if (!t.is_identity()) ops += "; centering " + program_center(t);
        bad_input(c.group_source.file, c.group_source.line,
                  "the symmetry operators do not form a group for this cell: " + first_complaint(complaint) +
                      " [operators: " + ops + "]");
    }
    return s;
}

KeywordFile keyword_file_of(const ImportOptions& o, const CrystalData& d, const SymmetryLines& lines,
                            ImportReport& rep) {
    const Crystal& c = d.crystal;
    const ReflectionSet& r = d.reflections;
    KeywordFile k;
    // The crystal's own title wins; otherwise the last path component of the title option is used,
    // so "runs/sucrose" gives the title "sucrose".
    k.title = !c.title.empty() ? c.title : std::filesystem::path(o.title).filename().string();
    k.perform = o.run == ImportRun::mem       ? "MEM"
                : o.run == ImportRun::cf      ? "CF"
                : o.run == ImportRun::fourier ? "fourier"
                                              : "CF+MEM";
    k.cell = c.cell;
    k.dimension = c.group.dim();
    k.qvectors = c.qvectors;
    k.voxel = d.grid;
    k.electrons = c.electrons;
    const Contents& stated = stated_contents(c);
    k.composition = composition_text(stated, true);
    k.z = stated.composition.z;
    // The program reads a line of 132 characters.
    if (k.composition.size() > 100) {
        rep.warnings.push_back("the cell contents hold too many elements for the composition line, which is left out");
        k.composition.clear();
    }
    k.wavelength = c.wavelength;
    // The tables hold no superspace groups: their symbol is the file's.
    const gemmi::SpaceGroup* table = k.dimension == 3 ? ReciprocalSymmetry(c.group).table() : nullptr;
    k.spacegroup = table ? table->xhm() : c.symbol;
    k.operators = lines.operators;
    k.centers = lines.centers;
    k.centro = c.group.is_centrosymmetric();
    k.outputformat = o.format;
    // The ccp4 and xplor formats hold maps of space only.
    if (k.dimension > 3 && (o.format == "ccp4" || o.format == "xplor")) {
        k.outputformat = "jana";
        rep.notes.push_back("the " + o.format + " format holds 3-D maps only: the superspace map is written as a Jana m81 file");
    }
    if (o.run != ImportRun::cf) k.algorithm = o.algorithm == "DUAL" ? "DUAL 1.0" : "S-S AUTO 1.0";
    k.flipping = o.run == ImportRun::cf || o.run == ImportRun::cfmem;
    k.absolute = r.on_absolute_scale;
    k.seed = o.seed;
    const std::vector<MergedReflection>& u = r.merged.unique;
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (!r.written[i]) continue;
        const double f = r.amplitudes[i].f * r.scale, s = r.amplitudes[i].sigma * r.scale;
        // A part that is zero but for the rounding of the phase is written
        // as zero (centrosymmetric structures have real F).
        auto part = [&](double x) { return std::fabs(x) < 1e-9 * std::max(f, 1.0) ? 0.0 : x; };
        const double phase = r.phases[i] * kDegree;
        // Amplitude and sigma have already been multiplied by the set's scale; for a phase of 180
        // degrees and f = 100, A is -100 and B is of the order of 1e-14, which is below 1e-9 *
        // 100, so B is written as 0.
        if (needs_phases(o))
            k.f.push_back({u[i].h, part(f * std::cos(phase)), part(f * std::sin(phase)), s, u[i].m});
        else
            k.f.push_back({u[i].h, f, 0, s, u[i].m});
    }
    return k;
}

}  // namespace quilmo
