#include "peaks/superspace.h"

#include <cmath>

namespace quilmo {

Frame average_frame(const RunState& st) {
    Frame f;
    for (int i = 1; i <= 3; ++i) {
        f.nvox[static_cast<std::size_t>(i - 1)] = st.nvox(i);
        f.rlen[static_cast<std::size_t>(i - 1)] = st.rcell(i);
        for (int j = 1; j <= 3; ++j) f.g[static_cast<std::size_t>(3 * (i - 1) + (j - 1))] = st.g(i, j);
    }
    f.capvx = st.cell(st.cellcon) / (static_cast<double>(f.nvox[0]) * f.nvox[1] * f.nvox[2]);
    // Operators that differ only along the internal axes (an internal
    // translation among the centering vectors) act alike on the average
    // structure.
    for (int p = 1; p <= st.nsym; ++p) {
        SymOp op;
        for (int i = 1; i <= 3; ++i) {
            op.t[static_cast<std::size_t>(i - 1)] = st.tvec(i, p);
            op.ti[static_cast<std::size_t>(i - 1)] = st.tveci(i, p);
            for (int j = 1; j <= 3; ++j) {
                op.r[static_cast<std::size_t>(3 * (i - 1) + (j - 1))] = st.rmat(i, j, p);
                op.ri[static_cast<std::size_t>(3 * (i - 1) + (j - 1))] = st.rmati(i, j, p);
            }
        }
        bool seen = false;
        for (const SymOp& o : f.ops) seen = seen || (o.ri == op.ri && o.ti == op.ti);
        if (!seen) f.ops.push_back(op);
    }
    return f;
}

Internal internal_of(const RunState& st) {
    Internal in;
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
    for (long s = 0; s < st.nvoxtot / n3; ++s)
        for (long v = 0; v < n3; ++v) avg[static_cast<std::size_t>(v)] += rho[s * n3 + v];
    return avg;
}

std::vector<std::vector<int>> satellites_of(const RunState& st) {
    std::vector<std::vector<int>> out;
    auto add = [&](const Section& sec) {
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
    const int d = st.sdim;
    for (int p = 1; p <= st.nsym; ++p) {
        std::vector<double> r(static_cast<std::size_t>(d * d)), t(static_cast<std::size_t>(d));
        for (int i = 1; i <= d; ++i) {
            t[static_cast<std::size_t>(i - 1)] = st.tvec(i, p);
            for (int j = 1; j <= d; ++j) r[static_cast<std::size_t>(d * (i - 1) + j - 1)] = st.rmat(i, j, p);
        }
        out.push_back(algebraic(r, t, d));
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
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        mod.atoms.push_back(fit_string(f, mod.internal, mod.harmonics, starts[k], std::move(strings[k])));
        mod.atoms.back().peak = atoms[k];
    }
    return mod;
}

std::vector<ModulationRecord> modulation_records(const PeakTable& t, const ModulationInfo& mod) {
    std::vector<ModulationRecord> out;
    for (const AtomModulation& a : mod.atoms) {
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
