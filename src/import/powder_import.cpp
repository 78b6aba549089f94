// The import of a powder pattern: the reflections of one phase of a
// Rietveld refinement's CIF, overlapping ones as groups, lone ones as
// structure factors with their phase, on the model's absolute scale.
#include <algorithm>
#include <cmath>
#include <complex>

#include "crystal/elements.h"
#include "import/importer.h"
#include "import/keyword_writer.h"
#include "import/model.h"
#include "import/powder.h"
#include "import/problem.h"
#include "import/reciprocal.h"
#include "import/words.h"
#include "run/version.h"

namespace quilmo {

namespace {

constexpr double kDegree = 0.017453292519943295;

// sigma(F^2) where the file gives none: a fraction of F^2 with a floor of
// 1 % of the largest F^2, so that a reflection measured as zero keeps a
// finite weight.  The fraction: the user's, else the file's R(F^2) scaled
// to the sigma of normal errors (their mean absolute value is 0.80 sigma).
std::string set_sigmas(const ImportOptions& o, PowderPattern& p) {
    double largest = 0;
    int missing = 0;
    for (const PowderReflection& r : p.refl) {
        largest = std::max(largest, std::fabs(r.f2));
        missing += r.sigma2 > 0 ? 0 : 1;
    }
    if (missing == 0) return "from the file (_refln_F_squared_sigma)";
    const double rel = o.sigma_rel > 0 ? o.sigma_rel : p.r_fsqd > 0 ? 1.25 * p.r_fsqd : 0.03;
    for (PowderReflection& r : p.refl)
        if (!(r.sigma2 > 0)) r.sigma2 = rel * std::max(std::fabs(r.f2), 0.01 * largest);
    const std::string why = o.sigma_rel > 0 ? "--sigma-rel"
                            : p.r_fsqd > 0  ? "1.25 x R(F^2) " + fmt("%.5g", p.r_fsqd) + " of the file"
                                            : "the default, the file gives no R(F^2)";
    return "sigma(F^2) = " + fmt("%.4g", rel) + " x max(|F^2|, 1 % of the largest F^2) (" + why + ") for " +
           std::to_string(missing) + " of " + std::to_string(p.refl.size()) + " reflections";
}

// F(000) of a neutron pattern: the scattering lengths per cell, in the
// unit of the file's F (refinement programs write 10^-12 cm, the table
// holds fm).
std::string scattering_length(const PowderPattern& p, Crystal& c, bool& negative, double& atoms) {
    std::map<std::string, double> count = p.in_cell;
    if (count.empty())
        for (const Constituent& a : stated_contents(c).composition.atoms)
            count[a.element->symbol] += stated_contents(c).composition.per_cell(a);
    if (count.empty()) bad_input(c.file, "the cell contents are not known (_atom_type_number_in_cell or a formula and Z)");
    double unit = 1;  // fm per unit of the file
    for (const auto& [symbol, b] : p.lengths) {
        const Element* e = element_of_label(symbol);
        if (e && std::fabs(e->b) > 1 && std::fabs(b) > 0) {
            unit = std::fabs(e->b / b) > 5 ? 10 : 1;
            break;
        }
    }
    double sum = 0;
    negative = false;
    atoms = 0;
    for (const auto& [symbol, n] : count) {
        const Element* e = element_of_label(symbol);
        const auto it = p.lengths.find(symbol);
        const double b = it != p.lengths.end() ? it->second : e ? e->b / unit : 0;
        if (it == p.lengths.end() && !(e && e->b != 0))
            bad_input(c.file, "no neutron scattering length of " + symbol);
        negative = negative || b < 0;
        sum += n * b;
        atoms += n;
    }
    c.electrons = sum;
    const std::string u = unit == 10 ? "10^-12 cm" : "fm";
    return fmt("%.6g", sum) + " " + u + " per cell (the sum of the scattering lengths, " +
           (p.lengths.empty() ? "gemmi's table" : "the file's") + ", in the unit of F: F(000) and the electrons line hold it" +
           (unit == 10 ? "; " + fmt("%.6g", sum * 10) + " fm" : "") + ")";
}

// Rows of one reflection under other indices (an equivalent or the Friedel
// mate) are one reflection, not an overlap: their F^2 are averaged.
int merge_equivalents(const Group& g, std::vector<PowderReflection>& refl) {
    const ReciprocalSymmetry sym(g);
    std::map<gemmi::Miller, std::pair<std::size_t, int>> seen;  // representative -> kept row, rows
    std::vector<PowderReflection> kept;
    for (const PowderReflection& r : refl) {
        const auto [it, fresh] = seen.try_emplace(sym.representative(r.h).h, kept.size(), 0);
        const int n = ++it->second.second;
        if (fresh) {
            kept.push_back(r);
            continue;
        }
        PowderReflection& k = kept[it->second.first];
        k.f2 += (r.f2 - k.f2) / n;
        k.sigma2 = std::max(k.sigma2, r.sigma2);
    }
    const int merged = static_cast<int>(refl.size() - kept.size());
    refl = std::move(kept);
    return merged;
}

std::string median_text(std::vector<std::size_t> sizes) {
    std::sort(sizes.begin(), sizes.end());
    const std::size_t n = sizes.size();
    const double median = n % 2 ? static_cast<double>(sizes[n / 2]) : (sizes[n / 2 - 1] + sizes[n / 2]) / 2.0;
    return "members min " + std::to_string(sizes.front()) + ", median " + fmt("%g", median) + ", max " +
           std::to_string(sizes.back());
}

}  // namespace

void run_powder_import(const ImportOptions& o, std::ostream& out) {
    PowderPattern p = read_pdcif(read_text(o.pdcif), o.pdcif, o.phase);
    if (o.neutron) {
        p.neutron = true;
        p.probe = "neutron (--neutron)";
    }
    CrystalData d;
    d.crystal = p.crystal;
    if (!d.crystal.group_source.given())
        bad_input(o.pdcif, "the block " + d.crystal.title + " gives no symmetry: neither operators nor a space-group symbol");
    const SymmetryLines lines = symmetry_lines(d.crystal);
    d = complete_contents(std::move(d), o.electrons);
    Crystal& c = d.crystal;
    const int equivalents = merge_equivalents(c.group, p.refl);
    const std::string sigma_rule = set_sigmas(o, p);

    std::vector<gemmi::Miller> hkl;
    for (const PowderReflection& r : p.refl) hkl.push_back(r.h);
    std::string phases = "from the file (_refln_phase_calc)";
    if (!p.phased) {
        if (p.neutron) bad_input(o.pdcif, "the reflection loop lacks _refln_phase_calc, and phases of a neutron "
                                          "pattern are not calculated from the atoms");
        if (c.model.sites.empty()) bad_input(o.pdcif, "neither phases (_refln_phase_calc) nor atoms to calculate them");
        const std::vector<std::complex<double>> fc = model_structure_factors(c, hkl);
        for (std::size_t i = 0; i < p.refl.size(); ++i) p.refl[i].phase = std::arg(fc[i]) / kDegree;
        phases = "calculated from the atoms of the phase block (IT92 form factors)";
    }

    const std::vector<std::vector<std::size_t>> groups = overlap_groups(p.refl, c.cell, o.overlap, p.peaks);
    ReflectionSet& rs = d.reflections;
    rs.file = o.pdcif;
    const gemmi::UnitCell uc(c.cell.six());
    double dmin = 1e9, dmax = 0;
    for (const PowderReflection& r : p.refl) {
        MergedReflection m;
        m.h = r.h;
        const double dd = uc.calculate_d(r.h);
        m.stol2 = 1 / (4 * dd * dd);
        dmin = std::min(dmin, dd);
        dmax = std::max(dmax, dd);
        rs.merged.unique.push_back(m);
        rs.amplitudes.push_back({std::sqrt(std::max(r.f2, 0.0)), amplitude_sigma(r.f2, r.sigma2)});
        rs.phases.push_back(r.phase);
        rs.written.push_back(false);
    }
    std::vector<GGroup> ggroups;
    std::vector<std::size_t> sizes;
    int lone = 0;
    for (const std::vector<std::size_t>& members : groups) {
        if (members.size() == 1) {
            rs.written[members[0]] = true;
            ++lone;
            continue;
        }
        // G = sqrt(sum m F^2 / sum m), the mean the program compares it with.
        double sm = 0, smf = 0, smsig = 0;
        GGroup g;
        for (std::size_t i : members) {
            const PowderReflection& r = p.refl[i];
            const int m = powder_multiplicity(c.group, r.h);
            sm += m;
            smf += m * r.f2;
            smsig += m * m * r.sigma2 * r.sigma2;
            g.members.push_back(r.h);
            // The program expands a member by the operators only: -h of an
            // acentric phase is a member of its own.
            if (!friedel_mate_is_image(c.group, r.h)) g.members.push_back({-r.h[0], -r.h[1], -r.h[2]});
        }
        g.g = std::sqrt(std::max(smf / sm, 0.0));
        g.sigma = amplitude_sigma(smf / sm, std::sqrt(smsig) / sm);
        ggroups.push_back(g);
        sizes.push_back(members.size());
    }

    std::string electrons;
    bool negative = false;
    double atoms = 0;
    if (p.neutron) {
        electrons = scattering_length(p, c, negative, atoms);
        c.electrons_from = electrons;
    } else {
        d = count_electrons(std::move(d), o.electrons, o.run == ImportRun::mem);
        electrons = d.crystal.electrons_from;
    }
    d = choose_voxels(std::move(d), o.step);
    ImportReport rep;
    KeywordFile k = keyword_file_of(o, d, lines, rep);
    k.g = std::move(ggroups);
    k.two_channel = negative;
    // The program's default number of peaks counts electrons; a neutron
    // map lists as many peaks as the cell holds atoms, and half as many again.
    if (p.neutron) k.peaks = static_cast<int>(std::ceil(1.5 * atoms));
    k.wavelength = p.wavelength;

    std::vector<std::string> h;
    h.push_back("Written by quilmo-import " + std::string(version()) + ": " + o.run_word + " from " + o.pdcif +
                " (Rietveld CIF)");
    h.push_back("phase: " + p.phase_name + " (block " + d.crystal.title + ")");
    h.push_back("probe: " + p.probe + "; wavelengths: " + p.wavelengths);
    h.push_back("reflections: " + std::to_string(p.rows) + " rows read, " + std::to_string(p.refl.size()) +
                " used (this phase, principal wavelength" +
                (equivalents > 0 ? ", " + std::to_string(equivalents) + (equivalents > 1 ? " rows" : " row") +
                                          " of equivalent indices averaged" : "") +
                "), d " + fmt("%.4f", dmin) + " to " + fmt("%.4f", dmax) + " A");
    h.push_back("groups: " + std::to_string(sizes.size()) + " overlap groups" +
                (sizes.empty() ? std::string() : " (" + median_text(sizes) + ")") + ", " + std::to_string(lone) +
                " lone reflections; " +
                (p.peaks ? std::string("by the file's peaks (_pd_refln_peak_id)")
                         : "by relative step in d <= " + fmt("%g", o.overlap)));
    h.push_back("sigma: " + sigma_rule);
    h.push_back("phases: " + phases);
    h.push_back((p.neutron ? "scattering length: " : "electrons: ") + electrons);
    if (negative) h.push_back("two channels: the cell holds negative scattering lengths");
    for (const std::string& w : c.model_warnings) h.push_back("warning: " + w);
    h.push_back("grid: " + std::to_string(d.grid[0]) + " " + std::to_string(d.grid[1]) + " " +
                std::to_string(d.grid[2]) + " for a voxel edge of at most " + fmt("%.3g", o.step) + " A");
    k.header = h;
    const std::string written = o.title + ".Quilmo";
    write_new_file(written, keyword_text(k), o.force);
    for (std::size_t i = 1; i < h.size(); ++i) out << h[i] << '\n';
    out << "written: " << written << '\n';
}

}  // namespace quilmo
