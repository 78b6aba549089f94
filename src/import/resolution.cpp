/*
 * Sets the lowest d an import accepts and filters the observations against it. resolution_limit
 * takes lambda/2 when that is above kNoMeasurementBeyond and the fixed floor otherwise, and keeps
 * a phrase in `why` that later messages quote. apply_resolution_limit computes each observation's
 * d from the cell, with q-vectors for satellites. It sorts each observation into beyond the
 * physical limit, below the user's cut, or kept. Too many beyond ends the import; a few are named
 * in a warning.
 */
#include "import/resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "import/merge.h"
#include "import/problem.h"
#include "import/words.h"

namespace quilmo {

namespace {

// Gives h k l followed by the first `satellites` entries of m; h = (1, 2, 3) with m = (-1) and one
// q-vector gives "1 2 3 -1".
std::string indices(const Observation& o, std::size_t satellites) {
    std::string t = std::to_string(o.h[0]) + " " + std::to_string(o.h[1]) + " " + std::to_string(o.h[2]);
    for (std::size_t i = 0; i < satellites; ++i) t.append(" ").append(std::to_string(o.m[i]));
    return t;
}

}  // namespace

ResolutionLimit resolution_limit(double wavelength, const std::string& source, double cut) {
    ResolutionLimit l;
    l.cut = cut;
    // For lambda 0.71073 this gives 0.3554 A. A wavelength of 0, or one below 0.2 A, keeps the
    // floor of 0.1 A, and only 0 adds the note that no file gives it.
    if (wavelength / 2 > kNoMeasurementBeyond) {
        l.physical = wavelength / 2;
        l.why = "the physical limit d = lambda/2 = " + fmt("%.4f", l.physical) + " A (lambda " +
                fmt("%g", wavelength) + " A of " + source + ")";
    } else {
        l.why = "the resolution no measurement reaches, d = " + fmt("%g", kNoMeasurementBeyond) + " A" +
                (wavelength > 0 ? "" : " (no file gives the wavelength)");
    }
    return l;
}

LeftOut apply_resolution_limit(ReflectionSet& r, const gemmi::UnitCell& cell, const ResolutionLimit& limit,
                               const std::vector<std::array<double, 3>>& qvectors) {
    // d = 1/(2 sqrt(x)) with x the value stol_sq returns for the full index, so that x = 1/64
    // gives d = 4 A.
    const auto d_of = [&](const Observation& o) { return 1 / std::sqrt(4 * stol_sq(cell, o.h, o.m, qvectors)); };
    LeftOut out;
    std::vector<Observation> kept, beyond;
    kept.reserve(r.obs.size());
    for (const Observation& o : r.obs) {
        const double d = d_of(o);
        // The physical limit is tested first, so a reflection beyond both counts as beyond, not as
        // cut. With physical 0.355 and cut 0.8, d = 0.3 is beyond, d = 0.5 is cut and d = 1.2 is
        // kept. A cut of 0 cuts nothing.
        if (d < limit.physical)
            beyond.push_back(o);
        else if (d < limit.cut)
            ++out.cut;
        else
            kept.push_back(o);
    }
    out.beyond = static_cast<int>(beyond.size());
    if (beyond.empty()) {
        r.obs.swap(kept);
        return out;
    }
    auto named = [&](const Observation& o) {
        return place(r.file, o.line) + ": " + indices(o, qvectors.size()) + " (d = " + fmt("%.4f", d_of(o)) + " A)";
    };
    // The tolerance is max(3, read/100): 1000 read allow 10 beyond, and 200 read allow 3.
    if (out.beyond > std::max(3, r.read / 100))
        bad_input(r.file, beyond.front().line,
                  std::to_string(out.beyond) + " of " + std::to_string(r.read) + " reflections lie beyond " +
                      limit.why + ", the first " + indices(beyond.front(), qvectors.size()) +
                      ": the wavelength or the columns of the file are wrong");
    out.warning = std::to_string(out.beyond) + " reflection" + (out.beyond > 1 ? "s" : "") + " beyond " + limit.why +
                  " left out: ";
    for (std::size_t k = 0; k < beyond.size(); ++k) out.warning += (k ? "; " : "") + named(beyond[k]);
    // Cut reflections are only counted; neither they nor those beyond stay in the set.
    r.obs.swap(kept);
    return out;
}

}  // namespace quilmo
