#include "import/resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "import/problem.h"

namespace quilmo {

namespace {

std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

std::string indices(const gemmi::Miller& h) {
    return std::to_string(h[0]) + " " + std::to_string(h[1]) + " " + std::to_string(h[2]);
}

}  // namespace

ResolutionLimit resolution_limit(double wavelength, const std::string& source, double cut) {
    ResolutionLimit l;
    l.cut = cut;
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

LeftOut apply_resolution_limit(ReflectionFile& r, const gemmi::UnitCell& cell, const ResolutionLimit& limit) {
    LeftOut out;
    std::vector<Observation> kept, beyond;
    kept.reserve(r.obs.size());
    for (const Observation& o : r.obs) {
        const double d = 1 / std::sqrt(cell.calculate_1_d2(o.h));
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
        return place(r.file, o.line) + ": " + indices(o.h) + " (d = " +
               fmt("%.4f", 1 / std::sqrt(cell.calculate_1_d2(o.h))) + " A)";
    };
    if (out.beyond > std::max(3, r.read / 100))
        bad_input(r.file, beyond.front().line,
                  std::to_string(out.beyond) + " of " + std::to_string(r.read) + " reflections lie beyond " +
                      limit.why + ", the first " + indices(beyond.front().h) +
                      ": the wavelength or the columns of the file are wrong");
    out.warning = std::to_string(out.beyond) + " reflection" + (out.beyond > 1 ? "s" : "") + " beyond " + limit.why +
                  " left out: ";
    for (std::size_t k = 0; k < beyond.size(); ++k) out.warning += (k ? "; " : "") + named(beyond[k]);
    r.obs.swap(kept);
    return out;
}

}  // namespace quilmo
