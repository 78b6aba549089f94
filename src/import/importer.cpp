#include "import/importer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>

#include "crystal/notation.h"
#include "import/amplitudes.h"
#include "import/cif.h"
#include "import/elements.h"
#include "import/grid.h"
#include "import/hkl.h"
#include "import/keyword_file.h"
#include "import/merge.h"
#include "import/model.h"
#include "import/operators.h"
#include "import/plausible.h"
#include "import/problem.h"
#include "run/progress.h"
#include "import/program_check.h"
#include "import/report.h"
#include "import/resolution.h"
#include "import/scale.h"
#include "import/shelx.h"
#include "run/version.h"

namespace quilmo {

namespace {

constexpr double kDegree = 0.017453292519943295;

std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

std::string where(const Source& s) {
    return place(s.file, s.line) + (s.item.empty() ? "" : ": " + s.item);
}

bool shelx_file(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ins" || ext == ".res";
}

// Cells of two files that differ by more than 0.1 % in a length or an angle.
std::string cell_difference(const Crystal& a, const Crystal& b) {
    for (std::size_t i = 0; i < 6; ++i)
        if (std::fabs(a.cell[i] - b.cell[i]) > 1e-3 * std::fabs(a.cell[i]))
            return "the cells of " + a.file + " and " + b.file + " differ by more than 0.1 % (" +
                   fmt("%.4f", a.cell[i]) + " and " + fmt("%.4f", b.cell[i]) + "); the cell of " + a.file +
                   " is used";
    return {};
}

std::string cell_text(const Cell& c) {
    return fmt("%.4f", c[0]) + " " + fmt("%.4f", c[1]) + " " + fmt("%.4f", c[2]) + " " + fmt("%.3f", c[3]) + " " +
           fmt("%.3f", c[4]) + " " + fmt("%.3f", c[5]);
}

// Everything the reflection file and the structure file say, put together.
struct Inputs {
    Crystal structure;     // from --model or --cell-from (file empty when not given)
    Crystal head;          // what a reflection CIF says of the crystal
    ReflectionFile refl;
    Contents atoms;                  // what the atoms of the structure file hold
    const Crystal* cell = nullptr;   // the crystal whose cell is used
    const Crystal* group = nullptr;  // the crystal whose symmetry is used
};

Inputs read_inputs(const ImportOptions& o, ImportReport& rep) {
    Inputs in;
    if (!o.structure.empty()) {
        const std::string text = read_text(o.structure);
        in.structure = shelx_file(o.structure) ? read_shelx(text, o.structure) : read_cif_crystal(text, o.structure);
    }
    if (!o.hkl.empty()) {
        const bool shelx = in.structure.hklf != 0;
        const int hklf = o.hklf != 0 ? o.hklf : shelx ? in.structure.hklf : 4;
        in.refl = read_hkl(read_text(o.hkl), o.hkl, hklf, shelx ? in.structure.hklf_scale : 1,
                           in.structure.hklf_matrix);
    } else {
        in.refl = read_cif_reflections(read_text(o.fcf), o.fcf, in.head);
    }
    rep.files.push_back(in.refl.file + " (" + in.refl.kind + ")");
    if (!in.structure.file.empty()) rep.files.push_back(in.structure.file + (o.use_atoms ? " (model)" : " (cell)"));

    const bool scell = in.structure.cell_source.given(), hcell = in.head.cell_source.given();
    if (!scell && !hcell) bad_input(in.refl.file, "no cell: give --model or --cell-from");
    in.cell = scell ? &in.structure : &in.head;
    if (scell && hcell) {
        const std::string d = cell_difference(in.structure, in.head);
        if (!d.empty()) rep.warnings.push_back(d);
    }
    const bool sgroup = in.structure.group_source.given(), hgroup = in.head.group_source.given();
    if (!sgroup && !hgroup) bad_input(in.cell->file, "no symmetry: neither operators nor a space-group symbol");
    in.group = sgroup ? &in.structure : &in.head;
    if (sgroup && hgroup && !in.structure.group.same_as(in.head.group))
        rep.warnings.push_back("the symmetry of " + in.head.file + " differs from that of " + in.structure.file +
                               "; that of " + in.structure.file + " is used");
    if (o.use_atoms)
        for (const std::string& w : in.structure.model_warnings) rep.warnings.push_back(w);
    return in;
}

// The symmetry lines of the keyword file, checked by the program's own
// reader and group check on a grid that the operators allow.
struct SymmetryLines {
    std::vector<std::string> operators, centers;
};

SymmetryLines symmetry_lines(const Crystal& c, const Group& g, const Cell& cell) {
    SymmetryLines s;
    for (const Operator& op : g.ops) s.operators.push_back(program_words(op));
    for (const Operator& t : g.centering)
        if (!t.is_identity()) s.centers.push_back(program_center(t));
    const std::string complaint = program_symmetry_check(cell, s.operators, s.centers, grid_rule(g).divisor);
    if (!complaint.empty()) {
        std::string ops;
        for (const Operator& op : g.ops) ops += (ops.empty() ? "" : "; ") + triplet(op, TripletStyle::cif);
        for (const Operator& t : g.centering)
            if (!t.is_identity()) ops += "; centering " + program_center(t);
        // The first complaint with the lines that continue it.
        std::string text;
        for (const std::string& l : split_lines(complaint)) {
            if (!text.empty() && l.rfind("Error", 0) == 0) break;
            if (!text.empty()) text += ' ';
            text += l.substr(std::min(l.size(), l.find_first_not_of(' ')));
        }
        bad_input(c.group_source.file, c.group_source.line,
                  "the symmetry operators do not form a group for this cell: " + text + " [operators: " + ops + "]");
    }
    return s;
}

// The cell contents: those a structure file or a reflection CIF states,
// else those of the atoms.
const Contents& contents(const Inputs& in) {
    for (const Crystal* c : {&in.structure, &in.head})
        if (!c->contents.composition.atoms.empty()) return c->contents;
    return in.atoms;
}

// Electrons per cell, and where the number came from.
double electrons(const ImportOptions& o, const Inputs& in, std::string& text) {
    if (o.electrons > 0) {
        text = fmt("%.6g", o.electrons) + " per cell (--electrons)";
        return o.electrons;
    }
    for (const Contents* comp : {&in.structure.contents, &in.head.contents, &in.atoms}) {
        if (comp->electrons > 0) {
            const std::string formula = composition_text(*comp, false);
            text = fmt("%.6g", comp->electrons) + " per cell (" + (formula.empty() ? "" : formula + ", ") + "from " +
                   (comp == &in.atoms ? "the atoms of " + in.structure.file : where(comp->source)) + ")";
            return comp->electrons;
        }
    }
    text = "not known";
    return 0;
}

// The file that should have said what is missing: the structure file when
// one is given, else the reflection file.
const std::string& lacking(const Inputs& in) {
    return in.structure.file.empty() ? in.refl.file : in.structure.file;
}

// The message for no reflections, with the place where the reading stopped.
[[noreturn]] void no_reflections(const ReflectionFile& r, const std::string& what) {
    bad_input(r.file, r.end_line, "no reflections" + what + "; the reading stopped at " + r.end);
}

// Leaves out the reflections beyond the resolution a measurement reaches
// (with the wavelength of either file) and beyond --dmin; none left ends the
// import.
LeftOut limit_resolution(const ImportOptions& o, Inputs& in, const gemmi::UnitCell& cell, ImportReport& rep) {
    const Crystal* measured = nullptr;
    for (const Crystal* c : {&in.structure, &in.head})
        if (!measured && (c->wavelength > 0 || c->diffrn_wavelength > 0)) measured = c;
    const double wavelength = measured ? std::max(measured->wavelength, measured->diffrn_wavelength) : 0;
    const LeftOut left =
        apply_resolution_limit(in.refl, cell, resolution_limit(wavelength, measured ? measured->file : "", o.dmin));
    if (!left.warning.empty()) rep.warnings.push_back(left.warning);
    if (in.refl.obs.empty() && in.refl.read > 0) {
        std::string why = std::to_string(in.refl.rejected) + " with sigma <= 0";
        if (left.beyond > 0) why += ", " + std::to_string(left.beyond) + " beyond the physical limit";
        if (left.cut > 0) why += ", " + std::to_string(left.cut) + " beyond --dmin";
        no_reflections(in.refl, " to use (" + std::to_string(in.refl.read) + " read: " + why + ")");
    }
    if (in.refl.obs.empty()) no_reflections(in.refl, "");
    return left;
}

// The steps of an import.  Each takes what the readers gave (the inputs:
// a crystal and a reflection set) or what an earlier step made, and adds
// its part of the report.

bool needs_phases(const ImportOptions& o) { return o.run == ImportRun::mem || o.run == ImportRun::fourier; }

// A MEM or Fourier run needs phases: from the reflection file, else from a
// model with atoms.
bool model_phases(const ImportOptions& o, const Inputs& in) {
    const bool model = needs_phases(o) && !in.refl.phased;
    if (model && (!o.use_atoms || in.structure.model.sites.empty()))
        bad_input(in.refl.file, std::string("a ") + (o.run == ImportRun::mem ? "MEM" : "Fourier") +
                                    " run needs phases: the file has none, and no model with atoms (--model) is given");
    return model;
}

// The model's symmetry (that of the reflections when its file gives none),
// its occupancies and what its atoms hold; contents and electrons that no
// cell of this volume holds end the import before they reach the keyword
// file.
void complete_contents(const ImportOptions& o, Inputs& in, double volume) {
    if (!in.structure.group_source.given()) in.structure.group = in.group->group;
    make_occupancies_crystallographic(in.structure);
    in.atoms = atom_contents(in.structure);
    for (const Contents* c : {&in.structure.contents, &in.head.contents, &in.atoms})
        if (c->source.given()) check_contents(*c, volume);
    if (o.electrons > 0) check_electrons(o.electrons, volume, {"command line", 0, "--electrons"});
}

MergeResult merge_step(const Inputs& in, const ReciprocalSymmetry& sym, const gemmi::UnitCell& cell,
                       std::ostream& out) {
    const MergeResult merged = [&] {
        Progress p(&out, "Merging the reflections", in.refl.obs.size());
        return merge(in.refl, sym, cell, &p);
    }();
    if (merged.unique.empty())
        no_reflections(in.refl, " besides systematic absences (" + std::to_string(merged.absences) + " left out)");
    return merged;
}

// Electrons per cell, which a run with maximum entropy cannot do without.
double electrons_step(const ImportOptions& o, const Inputs& in, std::string& text) {
    const double nel = electrons(o, in, text);
    if (o.run != ImportRun::cf && !(nel > 0))
        bad_input(lacking(in), "the electrons per cell are not known: give a structure file with SFAC/UNIT, a "
                               "formula and Z, atoms, or --electrons");
    return nel;
}

// Amplitudes on the measured scale.
std::vector<Amplitude> amplitude_step(const Inputs& in, const std::vector<MergedReflection>& u, ImportReport& rep,
                                      std::ostream& out) {
    std::vector<Amplitude> amp;
    if (in.refl.intensities) {
        Progress p(&out, "Amplitudes from the intensities", u.size());
        amp = amplitudes_from_intensities(u, &p);
        rep.amplitudes = "French-Wilson posterior estimates from the merged intensities";
    } else {
        for (const MergedReflection& m : u) amp.push_back({std::max(m.value, 0.0), m.sigma});
        rep.amplitudes = "as measured (" + in.refl.kind + ")";
    }
    return amp;
}

// Phases and the absolute scale.  A centric reflection takes the nearer
// of its two allowed phases: the one calculated or read may be off by
// rounding, and the program checks the F-constraints against the group.
struct Phasing {
    std::vector<double> phase;  // degrees, one per unique reflection
    std::vector<bool> written;  // false: left out, the model gives it no phase
    double scale = 1;           // the factor that puts the amplitudes on the absolute scale
    bool absolute = true;
};

void model_phasing(const Inputs& in, const ReciprocalSymmetry& sym, const std::vector<MergedReflection>& u,
                   const std::vector<Amplitude>& amp, Phasing& ph, ImportReport& rep, std::ostream& out) {
    std::vector<gemmi::Miller> hkl;
    for (const MergedReflection& m : u) hkl.push_back(m.h);
    std::vector<std::complex<double>> fc;
    std::vector<bool> zero;
    {
        Progress p(&out, "Structure factors of the model", hkl.size());
        fc = model_structure_factors(in.structure, hkl, &p);
    }
    {
        Progress p(&out, "Structure factors that vanish by symmetry", hkl.size());
        zero = vanishing(in.structure, hkl, fc, &p);
    }
    std::vector<double> fo, fcabs;
    int vanished = 0;
    for (std::size_t k = 0; k < u.size(); ++k) {
        if (zero[k]) {
            ph.written[k] = false;
            ++vanished;
            continue;
        }
        ph.phase[k] = sym.allowed_phase(u[k].h, std::arg(fc[k]) / kDegree);
        fo.push_back(amp[k].f);
        fcabs.push_back(std::abs(fc[k]));
    }
    if (fo.empty()) no_reflections(in.refl, " whose phase the model gives (its |Fc| vanishes at every one)");
    if (vanished > 0)
        rep.notes.push_back(std::to_string(vanished) + " reflection" + (vanished > 1 ? "s" : "") +
                            " left out: the model's |Fc| vanishes there by symmetry, so it gives no phase");
    const ModelScale ms = model_scale(fo, fcabs);
    ph.scale = 1 / ms.k;
    rep.scale = "fitted to the model's |Fc|: Fo = " + fmt("%.5g", ms.k) + " |Fc|, R1 = " + fmt("%.4f", ms.r1);
    rep.phases = "calculated from the atoms of " + in.structure.file + " (IT92 form factors)";
}

// The Wilson scale from the cell contents, the factor that divides F.
double wilson_step(const ImportOptions& o, const Inputs& in, const std::vector<MergedReflection>& u,
                   ImportReport& rep) {
    std::vector<MergedReflection> inten = u;
    if (!in.refl.intensities)
        for (MergedReflection& m : inten) m.value = m.value * std::fabs(m.value);
    Contents comp = contents(in);
    // Electrons given on the command line are those of the whole cell:
    // the contents stand for them in proportion.
    std::string scaled;
    if (o.electrons > 0 && comp.electrons > 0 && std::fabs(o.electrons / comp.electrons - 1) > 1e-9) {
        for (Constituent& a : comp.composition.atoms) a.count *= o.electrons / comp.electrons;
        scaled = " scaled to " + fmt("%.6g", o.electrons) + " electrons";
    }
    const WilsonScale w =
        wilson_scale(inten, comp.composition, comp.source.given() ? comp.source.file : lacking(in));
    const double scale = 1 / std::sqrt(w.k);
    rep.scale = "Wilson plot from " + composition_text(contents(in), false) + scaled + ": K = " +
                fmt("%.5g", w.k) + (w.shells > 1 ? ", B = " + fmt("%.2f", w.b) + " A^2" : ", B not fitted") +
                " (" + std::to_string(w.shells) + " shells); F divided by sqrt(K)";
    return scale;
}

Phasing phase_and_scale(const ImportOptions& o, const Inputs& in, bool from_model, const ReciprocalSymmetry& sym,
                        const std::vector<MergedReflection>& u, const std::vector<Amplitude>& amp, ImportReport& rep,
                        std::ostream& out) {
    Phasing ph;
    ph.phase.assign(u.size(), 0.0);
    ph.written.assign(u.size(), true);
    if (from_model) {
        model_phasing(in, sym, u, amp, ph, rep, out);
    } else if (needs_phases(o)) {
        for (std::size_t k = 0; k < u.size(); ++k) ph.phase[k] = sym.allowed_phase(u[k].h, u[k].phase);
        rep.scale = "absolute scale of " + in.refl.file;
        rep.phases = "from " + in.refl.file;
    } else if (in.refl.absolute) {
        rep.scale = "absolute scale of " + in.refl.file;
    } else if (o.wilson) {
        ph.scale = wilson_step(o, in, u, rep);
    } else {
        rep.scale = "measured scale kept (--no-wilson)";
        ph.absolute = false;
    }
    if (!(ph.scale > 0 && std::isfinite(ph.scale)))
        bad_input(in.refl.file, "the amplitudes cannot be put on a scale (" + rep.scale + ")");
    return ph;
}

std::array<int, 3> grid_step(const ImportOptions& o, const Inputs& in, const ReciprocalSymmetry& sym,
                             const std::vector<MergedReflection>& u) {
    std::vector<gemmi::Miller> hkl;
    for (const MergedReflection& m : u) hkl.push_back(m.h);
    return choose_grid(in.cell->cell, o.step, sym.max_indices(hkl), grid_rule(in.group->group));
}

KeywordFile keyword_file_of(const ImportOptions& o, const Inputs& in, const ReciprocalSymmetry& sym,
                            const SymmetryLines& lines, const std::vector<MergedReflection>& u,
                            const std::vector<Amplitude>& amp, const Phasing& ph, const std::array<int, 3>& grid,
                            double nel, ImportReport& rep) {
    const Crystal& base = *in.cell;
    const Group& group = in.group->group;
    KeywordFile k;
    k.title = !base.title.empty() ? base.title : std::filesystem::path(o.title).filename().string();
    k.perform = o.run == ImportRun::mem ? "MEM" : o.run == ImportRun::cf ? "CF" : o.run == ImportRun::fourier ? "fourier" : "CF+MEM";
    k.cell = base.cell;
    k.voxel = grid;
    k.electrons = nel;
    k.composition = composition_text(contents(in), true);
    k.z = contents(in).composition.z;
    // The program reads a line of 132 characters.
    if (k.composition.size() > 100) {
        rep.warnings.push_back("the cell contents hold too many elements for the composition line, which is left out");
        k.composition.clear();
    }
    k.wavelength = base.wavelength;
    const gemmi::SpaceGroup* table = sym.table();
    k.spacegroup = table ? table->xhm() : in.group->symbol;
    k.operators = lines.operators;
    k.centers = lines.centers;
    k.centro = group.is_centrosymmetric();
    k.outputformat = o.format;
    if (o.run != ImportRun::cf) k.algorithm = o.algorithm == "DUAL" ? "DUAL 1.0" : "S-S AUTO 1.0";
    k.flipping = o.run == ImportRun::cf || o.run == ImportRun::cfmem;
    k.absolute = ph.absolute;
    k.seed = o.seed;
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (!ph.written[i]) continue;
        const double f = amp[i].f * ph.scale, s = amp[i].sigma * ph.scale;
        // A part that is zero but for the rounding of the phase is written
        // as zero (centrosymmetric structures have real F).
        auto part = [&](double x) { return std::fabs(x) < 1e-9 * std::max(f, 1.0) ? 0.0 : x; };
        if (needs_phases(o))
            k.f.push_back({u[i].h, part(f * std::cos(ph.phase[i] * kDegree)), part(f * std::sin(ph.phase[i] * kDegree)), s});
        else
            k.f.push_back({u[i].h, f, 0, s});
    }

    return k;
}

// The report's figures of the merge, the resolution and the grid.
void report_step(const ImportOptions& o, const Inputs& in, const KeywordFile& k, const MergeResult& merged,
                 const LeftOut& left, const ReciprocalSymmetry& sym, const gemmi::UnitCell& cell, ImportReport& rep,
                 std::ostream& out) {
    const Crystal& base = *in.cell;
    const Group& group = in.group->group;
    const std::vector<MergedReflection>& u = merged.unique;
    const gemmi::SpaceGroup* table = sym.table();
    const std::array<int, 3>& grid = k.voxel;
    double dmin = 1e9, ios = 0;
    for (const MergedReflection& m : u) {
        dmin = std::min(dmin, 1 / std::sqrt(4 * m.stol2));
        ios += m.value / m.sigma;
    }
    rep.cell = cell_text(base.cell) + " (" + where(base.cell_source) + ")";
    const std::string gname = k.spacegroup.empty() ? "a group not in the tables" : k.spacegroup;
    const std::size_t ncen = group.centering.size();
    rep.group = gname + ", order " + std::to_string(group.order()) + " (" + std::to_string(group.ops.size()) +
                " point operators" +
                (ncen > 1 ? " x " + std::to_string(ncen) + " lattice points" : std::string(", primitive")) + "), " +
                (k.centro ? "centrosymmetric" : "acentric");
    rep.read = in.refl.read;
    rep.rejected = in.refl.rejected;
    rep.beyond = left.beyond;
    rep.cut = left.cut;
    rep.cut_d = o.dmin;
    rep.merged = static_cast<int>(in.refl.obs.size());
    rep.unique = static_cast<int>(u.size());
    rep.absences = merged.absences;
    rep.strong_absences = static_cast<int>(merged.strong_absences.size());
    std::vector<MergedReflection> strong = merged.strong_absences;
    std::sort(strong.begin(), strong.end(),
              [](const auto& a, const auto& b) { return a.value / a.sigma > b.value / b.sigma; });
    for (std::size_t i = 0; i < strong.size() && i < 10; ++i) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "%4d%4d%4d  %s/sigma = %.1f", strong[i].h[0], strong[i].h[1], strong[i].h[2],
                      in.refl.intensities ? "I" : "F", strong[i].value / strong[i].sigma);
        rep.strong_list.push_back(buf);
    }
    rep.laue = table ? table->laue_str() : "of " + std::to_string(2 * group.ops.size() / (k.centro ? 2 : 1)) + " operations";
    rep.anomalous_merged = !k.centro;
    rep.dmin = dmin;
    const ReciprocalSymmetry::Possible possible = [&] {
        Progress p(&out, "Counting the possible reflections", static_cast<std::size_t>(
            (2 * std::ceil(cell.a / dmin) + 1) * (2 * std::ceil(cell.b / dmin) + 1)));
        return sym.possible(cell, dmin, &p);
    }();
    rep.completeness = possible.count > 0 ? std::min(1.0, static_cast<double>(u.size()) / possible.count) : 0;
    rep.completeness_estimated = possible.estimated;
    rep.i_over_sigma = ios / static_cast<double>(u.size());
    rep.rint = merged.rint;
    rep.multiple = merged.multiple;
    rep.intensities = in.refl.intensities;
    rep.grid = grid;
    for (std::size_t i = 0; i < 3; ++i) rep.edge[i] = base.cell[i] / grid[i];
    rep.written = o.title + ".Quilmo";

}

// The header of the keyword file: where each item came from.
std::vector<std::string> header_of(const ImportOptions& o, const Inputs& in, const ImportReport& rep) {
    std::vector<std::string> h;
    h.push_back("Written by quilmo-import " + std::string(version()) + ": " + o.run_word + " from " +
                       [&] {
                           std::string f;
                           for (const std::string& s : rep.files) f += (f.empty() ? "" : ", ") + s;
                           return f;
                       }());
    h.push_back("cell: " + where(in.cell->cell_source));
    h.push_back("symmetry: " + where(in.group->group_source) + ", " + rep.group);
    h.push_back("electrons: " + rep.electrons);
    h.push_back("reflections: " + std::to_string(rep.read) + " read, " + std::to_string(rep.rejected) +
                       " rejected (sigma <= 0), " +
                       (rep.beyond > 0 ? std::to_string(rep.beyond) + " beyond the physical limit left out, " : "") +
                       (rep.cut_d > 0 ? std::to_string(rep.cut) + " beyond --dmin left out, " : "") +
                       "merged in Laue class " + rep.laue + " to " + std::to_string(rep.unique) +
                       " unique, " + std::to_string(rep.absences) + " systematic absences left out");
    h.push_back("resolution: d_min " + fmt("%.4f", rep.dmin) + " A, completeness " + fmt("%.1f %%", 100 * rep.completeness) +
                       (rep.completeness_estimated ? " (estimated)" : ""));
    h.push_back("amplitudes: " + rep.amplitudes);
    h.push_back("scale: " + rep.scale);
    if (!rep.phases.empty()) h.push_back("phases: " + rep.phases);
    h.push_back("grid: " + std::to_string(rep.grid[0]) + " " + std::to_string(rep.grid[1]) + " " +
                       std::to_string(rep.grid[2]) + " for a voxel edge of at most " + fmt("%.3g", o.step) + " A");
    for (const std::string& w : rep.warnings) h.push_back("warning: " + w);
    for (const std::string& n : rep.notes) h.push_back("note: " + n);

    return h;
}

}  // namespace

void run_import(const ImportOptions& o, std::ostream& out) {
    ImportReport rep;
    Inputs in = read_inputs(o, rep);
    const bool from_model = model_phases(o, in);
    const SymmetryLines lines = symmetry_lines(*in.group, in.group->group, in.cell->cell);
    const gemmi::UnitCell cell(in.cell->cell.six());
    complete_contents(o, in, cell.volume);
    const LeftOut left = limit_resolution(o, in, cell, rep);

    const ReciprocalSymmetry sym(in.group->group);
    const MergeResult merged = merge_step(in, sym, cell, out);
    const std::vector<MergedReflection>& u = merged.unique;
    std::string etext;
    const double nel = electrons_step(o, in, etext);
    const std::vector<Amplitude> amp = amplitude_step(in, u, rep, out);
    const Phasing ph = phase_and_scale(o, in, from_model, sym, u, amp, rep, out);
    const std::array<int, 3> grid = grid_step(o, in, sym, u);

    KeywordFile k = keyword_file_of(o, in, sym, lines, u, amp, ph, grid, nel, rep);
    rep.electrons = etext;
    report_step(o, in, k, merged, left, sym, cell, rep, out);
    k.header = header_of(o, in, rep);
    write_new_file(rep.written, keyword_text(k), o.force);
    print_report(out, rep);
}

}  // namespace quilmo
