// The steps of an import that give the reflections their phases and the
// absolute scale.  A centric reflection takes the nearer of its two allowed
// phases: the one calculated or read may be off by rounding, and the
// program checks the F-constraints against the group.
#include <cmath>
#include <complex>

#include "import/elements.h"
#include "import/model.h"
#include "import/pipeline.h"
#include "import/problem.h"
#include "import/reciprocal.h"
#include "import/scale.h"
#include "import/words.h"

namespace quilmo {

namespace {

constexpr double kDegree = 0.017453292519943295;

bool from_model(const ImportOptions& o, const CrystalData& d) { return needs_phases(o) && !d.reflections.phased; }

// Phases calculated from the atoms, and the scale fitted to their |Fc|.
void model_phasing(const Crystal& c, ReflectionSet& r, ImportReport& rep, std::ostream& out) {
    const std::vector<MergedReflection>& u = r.merged.unique;
    std::vector<gemmi::Miller> hkl;
    for (const MergedReflection& m : u) hkl.push_back(m.h);
    std::vector<std::complex<double>> fc;
    std::vector<bool> zero;
    {
        Progress p(&out, "Structure factors of the model", hkl.size());
        fc = model_structure_factors(c, hkl, &p);
    }
    {
        Progress p(&out, "Structure factors that vanish by symmetry", hkl.size());
        zero = vanishing(c, hkl, fc, &p);
    }
    const ReciprocalSymmetry sym(c.group);
    std::vector<double> fo, fcabs;
    int vanished = 0;
    for (std::size_t k = 0; k < u.size(); ++k) {
        if (zero[k]) {
            r.written[k] = false;
            ++vanished;
            continue;
        }
        r.phases[k] = sym.allowed_phase(u[k].h, std::arg(fc[k]) / kDegree);
        fo.push_back(r.amplitudes[k].f);
        fcabs.push_back(std::abs(fc[k]));
    }
    if (fo.empty()) no_reflections(r, " whose phase the model gives (its |Fc| vanishes at every one)");
    if (vanished > 0)
        rep.notes.push_back(std::to_string(vanished) + " reflection" + (vanished > 1 ? "s" : "") +
                            " left out: the model's |Fc| vanishes there by symmetry, so it gives no phase");
    const ModelScale ms = model_scale(fo, fcabs);
    r.scale = 1 / ms.k;
    rep.scale = "fitted to the model's |Fc|: Fo = " + fmt("%.5g", ms.k) + " |Fc|, R1 = " + fmt("%.4f", ms.r1);
    rep.phases = "calculated from the atoms of " + c.file + " (IT92 form factors)";
}

// The Wilson scale from the cell contents, the factor that divides F.
double wilson_step(const ImportOptions& o, const CrystalData& d, ImportReport& rep) {
    const ReflectionSet& r = d.reflections;
    // Satellites are weaker than Wilson's statistics of the atoms expect,
    // by how much depends on the modulation: the main reflections alone
    // give the scale.
    std::vector<MergedReflection> inten;
    for (const MergedReflection& m : r.merged.unique)
        if (satellite_order(m.m) == 0) inten.push_back(m);
    if (!r.intensities)
        for (MergedReflection& m : inten) m.value = m.value * std::fabs(m.value);
    const Contents& stated = stated_contents(d.crystal);
    Contents comp = stated;
    // Electrons given on the command line are those of the whole cell:
    // the contents stand for them in proportion.
    std::string scaled;
    if (o.electrons > 0 && comp.electrons > 0 && std::fabs(o.electrons / comp.electrons - 1) > 1e-9) {
        for (Constituent& a : comp.composition.atoms) a.count *= o.electrons / comp.electrons;
        scaled = " scaled to " + fmt("%.6g", o.electrons) + " electrons";
    }
    const WilsonScale w = wilson_scale(inten, comp.composition, comp.source.given() ? comp.source.file : lacking(d));
    rep.scale = "Wilson plot from " + composition_text(stated, false) + scaled + ": K = " + fmt("%.5g", w.k) +
                (w.shells > 1 ? ", B = " + fmt("%.2f", w.b) + " A^2" : ", B not fitted") + " (" +
                std::to_string(w.shells) + " shells); F divided by sqrt(K)";
    return 1 / std::sqrt(w.k);
}

}  // namespace

bool needs_phases(const ImportOptions& o) { return o.run == ImportRun::mem || o.run == ImportRun::fourier; }

void check_phase_source(const ImportOptions& o, const CrystalData& d) {
    if (from_model(o, d) && (!o.use_atoms || d.crystal.model.sites.empty()))
        bad_input(d.reflections.file, std::string("a ") + (o.run == ImportRun::mem ? "MEM" : "Fourier") +
                                          " run needs phases: the file has none, and no model with atoms (--model) "
                                          "is given");
}

CrystalData phase_and_scale(const ImportOptions& o, CrystalData d, ImportReport& rep, std::ostream& out) {
    ReflectionSet& r = d.reflections;
    const std::vector<MergedReflection>& u = r.merged.unique;
    r.phases.assign(u.size(), 0.0);
    r.written.assign(u.size(), true);
    r.scale = 1;
    r.on_absolute_scale = true;
    if (from_model(o, d)) {
        model_phasing(d.crystal, r, rep, out);
    } else if (needs_phases(o)) {
        const ReciprocalSymmetry sym(d.crystal.group);
        for (std::size_t k = 0; k < u.size(); ++k) {
            const std::array<int, kMaxDim> index = full_index(u[k].h, u[k].m);
            r.phases[k] = sym.allowed_phase(std::span<const int>(index.data(), static_cast<std::size_t>(d.crystal.group.dim())), u[k].phase);
        }
        rep.scale = "absolute scale of " + r.file;
        rep.phases = "from " + r.file;
    } else if (r.absolute) {
        rep.scale = "absolute scale of " + r.file;
    } else if (o.wilson) {
        r.scale = wilson_step(o, d, rep);
    } else {
        rep.scale = "measured scale kept (--no-wilson)";
        r.on_absolute_scale = false;
    }
    if (!(r.scale > 0 && std::isfinite(r.scale)))
        bad_input(r.file, "the amplitudes cannot be put on a scale (" + rep.scale + ")");
    return d;
}

}  // namespace quilmo
