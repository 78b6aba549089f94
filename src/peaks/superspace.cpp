/*
 * Prepares a superspace run's map for the peak search and turns it into modulation functions of
 * atoms. The helpers read the run state: internal axes with their wave vectors, the density summed
 * over the internal sections, satellite indices and operator strings. modulation_of starts one
 * string per chosen peak of the average-structure table, follows it through the sections, fits it
 * and makes it obey its site symmetry. modulation_records then reads those fits back against the
 * same table by peak index.
 */
#include "peaks/superspace.h"

#include <algorithm>

#include "crystal/notation.h"
#include "geometry/symmetry.h"

namespace quilmo {

Internal internal_of(const RunState& st) {
    Internal in;
    // The grid axes after the rdim real ones are internal, and axis j takes column j - rdim of
    // qvec: rdim 3 and sdim 4 give one axis with nvox(4) sections and q column 1.
    for (int j = st.rdim + 1; j <= st.sdim; ++j) {
        in.nvox.push_back(st.nvox(j));
        in.q.push_back({st.qvec(1, j - st.rdim), st.qvec(2, j - st.rdim), st.qvec(3, j - st.rdim)});
    }
    return in;
}

std::vector<double> average_map(const RunState& st) {
    const long n3 = static_cast<long>(st.nvox(1)) * st.nvox(2) * st.nvox(3);
    std::vector<double> avg(static_cast<std::size_t>(n3), 0.0);
    const double* rho = st.rho.data();
    // Summing rather than averaging keeps the unit at electrons per 3-D voxel, because a section's
    // values are per superspace voxel.
    for (long s = 0; s < st.nvoxtot / n3; ++s)
        for (long v = 0; v < n3; ++v) avg[static_cast<std::size_t>(v)] += rho[s * n3 + v];
    return avg;
}

std::vector<std::vector<int>> satellites_of(const RunState& st) {
    std::vector<std::vector<int>> out;
    auto add = [&](const Section& sec) {
        // A section whose start is below 1 or past its end adds nothing.
        for (int i = sec.start; i >= 1 && i <= sec.end; ++i) {
            const reftyp& r = st.memrefl(i);
            out.emplace_back(r.hklfg.begin() + st.rdim, r.hklfg.begin() + st.sdim);
        }
    };
    add(st.msec.f);
    add(st.msec.g);
    return out;
}

std::vector<std::string> superspace_operators(const RunState& st) {
    std::vector<std::string> out;
    for (const Operator& op : operators_of(st, st.sdim)) {
        std::string words = program_words(op);
        // Spaces become commas, which gives the comma-separated form the header shows.
        std::replace(words.begin(), words.end(), ' ', ',');
        out.push_back(words);
    }
    return out;
}

ModulationInfo modulation_of(const RunState& st, const Frame& f, const PeakTable& t) {
    ModulationInfo mod;
    mod.internal = internal_of(st);
    mod.harmonics = harmonics_of(satellites_of(st));
    mod.operators = superspace_operators(st);
    std::vector<int> atoms;
    for (std::size_t i = 0; i < t.peaks.size(); ++i)
        if (!t.peaks[i].element.empty()) atoms.push_back(static_cast<int>(i));
    if (atoms.empty())
        for (std::size_t i = 0; i < t.peaks.size(); ++i) atoms.push_back(static_cast<int>(i));
    std::vector<Vec3> starts;
    for (int i : atoms) starts.push_back(t.peaks[static_cast<std::size_t>(i)].x);
    std::vector<std::vector<StringPoint>> strings = follow_strings(f, mod.internal, st.rho.data(), starts);
    const std::vector<Operator> ops = operators_of(st, st.sdim);
    // atoms[k], starts[k] and strings[k] belong to one peak, because each list is built in the
    // same order.
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        mod.atoms.push_back(fit_string(f, mod.internal, mod.harmonics, starts[k], std::move(strings[k])));
        symmetrize_terms(f, ops, mod.atoms.back());
        mod.atoms.back().peak = atoms[k];
    }
    return mod;
}

std::vector<ModulationRecord> modulation_records(const PeakTable& t, const ModulationInfo& mod) {
    std::vector<ModulationRecord> out;
    for (const AtomModulation& a : mod.atoms) {
        // a.peak indexes the table that was given to modulation_of, so t must be that same table.
        const Peak& p = t.peaks[static_cast<std::size_t>(a.peak)];
        ModulationRecord r;
        r.label = p.label;
        r.element = p.element;
        r.average = a.average;
        for (const Harmonic& h : a.terms) r.terms.push_back({h.n, h.sin, h.cos, h.charge_sin, h.charge_cos});
        r.charge = a.charge;
        if (a.crenel) {
            r.crenel = true;
            r.crenel_centre = a.crenel->centre;
            r.crenel_width = a.crenel->width;
        }
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace quilmo
