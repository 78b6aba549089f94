#include "peaks/search.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "peaks/composition.h"
#include "peaks/peakfiles.h"
#include "peaks/superspace.h"
#include "run/console.h"
#include "textio/stop.h"
#include "textio/text.h"
#include "textio/whole_file.h"

namespace quilmo {

namespace {

// The files of a 3-D map, and of a superspace map: the peak table of its
// average structure, the modulation table and the msCIF of the model.
using Extensions = std::array<const char*, 3>;
constexpr Extensions kExtensions = {".QLpeaks", ".res", "_model.cif"};
constexpr Extensions kModulatedExtensions = {".QLpeaks", ".QLmod", "_model.cif"};

// The stem of the three files: the title when none of its files exists,
// else the first of qlpeaks00 .. qlpeaks98 of which none exists, so that
// the three files of one search keep one name and no file is overwritten
// (a refinement program writes its own <title>.res).  Empty when none is
// free.
std::string free_stem(const std::string& title, const Extensions& extensions) {
    auto free = [&](const std::string& stem) {
        for (const char* ext : extensions)
            if (file_exists(stem + ext)) return false;
        return true;
    };
    if (!title.empty() && free(title)) return title;
    for (int k = 0; k <= 98; ++k) {
        char stem[16];
        std::snprintf(stem, sizeof stem, "qlpeaks%02d", k);
        if (free(stem)) return stem;
    }
    return "";
}

// The first voxel of the map whose value is not a finite number, and their
// count; the count is 0 for a map that can be searched.
std::pair<long, long> not_finite(const double* rho, long n) {
    long first = -1, count = 0;
    for (long v = 0; v < n; ++v)
        if (!std::isfinite(rho[v])) {
            if (count++ == 0) first = v;
        }
    return {first, count};
}

void log_report(RunState& st, const std::vector<std::string>& lines) {
    const bool was_open = st.log.is_open();
    open_log(st);
    st.log.write("(A)", {""});
    for (const std::string& l : lines) st.log.write("(A)", {l});
    st.log.write("(A)", {""});
    if (!was_open) st.log.close();
}

// One line of text by a printf format.
template <class... A>
std::string format(const char* fmt, A... a) {
    char buf[300];
    std::snprintf(buf, sizeof buf, fmt, a...);
    return buf;
}

// The lowest peak listed, as a fraction of the highest: with a composition,
// low enough for its lightest atom beside its heaviest (a peak height grows
// about as Z^1.5 on the charge-flipping maps: O at 4 % of Bi in Bi4Ge3O12),
// with room to spare.
double cut_fraction(const Composition& c) {
    int light = 0, heavy = 0;
    for (const Constituent& a : c.atoms)
        if (!a.element->hydrogen()) {
            const int z = a.element->z;
            light = light == 0 ? z : std::min(light, z);
            heavy = std::max(heavy, z);
        }
    return heavy == 0 ? kCutFraction
                      : std::min(kCutFraction, 0.5 * std::pow(static_cast<double>(light) / heavy, 1.5));
}

// The peaks of a 3-D map `rho` of finite numbers on the frame's grid (a
// superspace map's average), labelled by the composition when one
// is given, and what the files say besides them; `doubt` is what
// contradicts the composition.
struct Labelled {
    PeakTable t;
    ModelInfo m;
    int limit = 0;
    std::string doubt;
};

Labelled labelled(const RunState& st, const Frame& f, const double* rho) {
    Labelled l;
    const long nvox = static_cast<long>(f.nvox[0]) * f.nvox[1] * f.nvox[2];
    // A map of charge flipping holds negative values; its positive part
    // stands for the electrons when the input gives none.
    double positive = 0;
    for (long v = 0; v < nvox; ++v) positive += rho[v] > 0 ? rho[v] : 0;
    // The cell's electrons as the input gave them: after CF+MEM, charge is
    // the F(000) of the data's scale.
    const double given = st.inputcharge > 0 ? st.inputcharge : st.charge;
    const double electrons = given > 0 ? given : positive;
    l.limit = std::min(st.npeaks > 0 ? st.npeaks : default_peak_limit(electrons),
                       max_peak_limit(st.cell(st.cellcon)));
    ModelInfo& m = l.m;
    std::string error;
    const bool composition =
        !blank(st.composition) && parse_composition(trim(st.composition), m.composition, error);
    l.t = findpeaks(f, rho, l.limit, composition ? cut_fraction(m.composition) : kCutFraction);

    m.run = std::filesystem::path(trim(st.filetitle)).filename().string();
    m.title = blank(st.title) ? m.run : trim(st.title);
    m.map = st.summary.density_files.empty() ? trim(st.outrhofile) : st.summary.density_files.back();
    for (int i = 0; i < 6; ++i) m.cell[static_cast<std::size_t>(i)] = st.cell(i + 1);
    m.volume = st.cell(st.cellcon);
    m.wavelength = st.wavelength;
    if (!same_text(st.spacegrp, "not given")) m.spacegroup = trim(st.spacegrp);
    m.electrons = electrons;
    if (composition) {
        m.units = formula_units(m.composition, given, static_cast<int>(f.ops.size()));
        findcontacts(f, l.t.peaks);  // the bonds the labels are judged by
        l.doubt = label_peaks(l.t.peaks, m.composition, m.units);
    }
    return l;
}

}  // namespace

int default_peak_limit(double electrons) {
    return std::max(1, static_cast<int>(std::ceil(1.5 * electrons / 6)));
}

int max_peak_limit(double volume) {
    return static_cast<int>(std::clamp(std::floor(kMaxPeaksPerVolume * volume), 1.0, double(INT_MAX)));
}

std::string compositiondoubt(const RunState& st) {
    if (st.sdim != 3 || st.rdim != 3 || blank(st.composition) || not_finite(st.rho.data(), st.nvoxtot).second > 0)
        return "";
    return labelled(st, frame_of(st), st.rho.data()).doubt;
}

void peaksearch(RunState& st) {
    if (st.npeaks == 0) return;
    if (st.rdim != 3) {
        log_report(st, {"Peak search: the search covers maps of three real dimensions only; none for this map."});
        return;
    }
    // Steepest ascent and the fits need numbers: a map holding infinities
    // or NaNs (a synthesis that overflowed, an iteration that diverged) has
    // no peaks to speak of.
    if (const auto [first, count] = not_finite(st.rho.data(), st.nvoxtot); count > 0) {
        const std::string line = format(
            "Peak search: the map holds %ld values that are not finite numbers "
            "(the first at voxel %ld); it is not searched.",
            count, first);
        log_report(st, {line});
        *st.con << line << '\n';
        st.summary.warnings.push_back(line);
        return;
    }
    // A superspace map is searched as its average structure, the density
    // averaged over the internal coordinates.
    const bool superspace = st.sdim > st.rdim;
    const Frame f = frame_of(st);
    const std::vector<double> average = superspace ? average_map(st) : std::vector<double>();
    Labelled l = labelled(st, f, superspace ? average.data() : st.rho.data());
    PeakTable& t = l.t;
    ModelInfo& m = l.m;
    const int limit = l.limit;
    if (!l.doubt.empty()) st.summary.doubts.push_back("The peaks contradict the composition: " + l.doubt);
    m.doubts = st.summary.doubts;
    assemble(f, t.peaks);
    findcontacts(f, t.peaks);
    ModulationInfo mod;
    if (superspace) mod = modulation_of(st, f, t);

    int copies = 0, atoms = 0;
    double listed = 0;
    for (const Peak& p : t.peaks) {
        copies += p.copies;
        listed += p.copies * p.electrons;
        atoms += p.element.empty() ? 0 : 1;
    }
    std::vector<std::string> lines = {
        "Peak search:", format("Maxima in the cell: %d, symmetry-unique: %d", t.maxima, t.unique),
        format("Listed: %d peaks, %d in the cell (at most %d in the cell, none below %.3f e/A^3)",
               static_cast<int>(t.peaks.size()), copies, limit, t.cut),
        format("Labelled atoms: %d", atoms),
        format("Map total: %.3f electrons per cell, %.3f of them in the basins of the listed peaks", t.total,
               listed)};

    // A file that cannot be written stops the run, as every run file does;
    // what was written before stays, whole, and is named in the summary.
    if (superspace)
        lines.push_back(format("Modulation functions of %d atoms from %ld sections of constant internal coordinate",
                               static_cast<int>(mod.atoms.size()), mod.internal.sections()));
    const Extensions& extensions = superspace ? kModulatedExtensions : kExtensions;
    const std::string stem = free_stem(trim(st.filetitle), extensions);
    std::vector<std::string>& written = st.summary.peak_files;
    std::string failed;
    if (stem.empty()) {
        lines.push_back("Error! No free name for the peak files (qlpeaks00 to qlpeaks98 are taken).");
        failed = trim(st.filetitle) + extensions[0] + ": no free name (qlpeaks00 to qlpeaks98 are taken)";
    } else {
        m.name = stem;
        const std::string texts[] = {
            peak_table_text(f, t, m),
            superspace ? modulation_table_text(f, t, m, mod) : shelx_text(f, t, m),
            superspace ? modulated_cif_text(t, m, mod) : model_cif_text(f, t, m)};
        const char* what[] = {"Peak table", superspace ? "Modulation table" : "SHELX file",
                              superspace ? "Modulated model CIF" : "Model CIF"};
        for (std::size_t k = 0; k < 3 && failed.empty(); ++k) {
            const std::string name = stem + extensions[k];
            const std::string reason = create_whole_file(name, texts[k]);
            if (reason.empty()) {
                written.push_back(name);
                lines.push_back(std::string(what[k]) + " written to file " + name);
            } else {
                lines.push_back(std::string("Error! Cannot write the ") + what[k] + " " + name + "!");
                failed = name + ": " + reason;
            }
        }
    }
    for (const std::string& d : st.summary.doubts) lines.push_back("Doubtful: " + d);
    log_report(st, lines);
    if (!failed.empty()) throw RunStop("Error! Cannot write the file " + failed);
    std::string say =
        "Peak search: " + std::to_string(t.peaks.size()) + (t.peaks.size() == 1 ? " peak" : " peaks");
    for (std::size_t k = 0; k < written.size(); ++k) say += (k ? ", " : " in ") + written[k];
    *st.con << say << '\n';
    for (const std::string& d : st.summary.doubts) *st.con << "Doubtful: " << d << '\n';

    std::vector<PeakRecord> records;
    for (const Peak& p : t.peaks)
        records.push_back(
            {p.label, p.element, {p.x[0], p.x[1], p.x[2]}, p.height, p.electrons, p.copies, p.site});
    st.summary.peaks = records;
    if (superspace) st.summary.modulation = modulation_records(t, mod);
}

}  // namespace quilmo
