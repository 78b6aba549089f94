// The reflections of an import: as a reflection file gives them, then as
// the steps of the import make them (limited, merged, amplitudes, phases,
// scale).
#pragma once

#include <array>
#include <string>
#include <vector>

#include <gemmi/unitcell.hpp>

#include "crystal/operator.h"

namespace quilmo {

// The satellite indices m_1, m_2, ... of a reflection of a modulated
// crystal, one per q-vector; all zero for a main reflection and in 3-D.
using Satellites = std::array<int, kMaxDim - 3>;

// h k l followed by the satellites: the index of the reflection in the
// superspace (entries beyond its dimension 0).
std::array<int, kMaxDim> full_index(const gemmi::Miller& h, const Satellites& m);

// The order of a satellite: the sum of |m_i|; 0 for a main reflection.
int satellite_order(const Satellites& m);

struct Observation {
    gemmi::Miller h{};   // indices as given (after an HKLF matrix)
    double value = 0;    // I or F, on the file's scale
    double sigma = 0;    // its standard uncertainty, > 0
    double phase = 0;    // calculated phase, degrees, when the file carries phases
    int line = 0;        // line of the file
    Satellites m{};      // satellite indices (superspace)
};

// A reflection after merging: the mean of its measured equivalents.
struct MergedReflection {
    gemmi::Miller h{};    // the representative of its orbit
    double value = 0;     // weighted mean of the equivalents (I or F, as measured)
    double sigma = 0;     // 1/sqrt(sum of weights)
    double phase = 0;     // degrees, at h, when the file carries phases
    int count = 0;        // equivalents merged
    bool centric = false;
    int epsilon = 1;      // multiplicity of the reflection's own mean intensity, centering included
    double stol2 = 0;     // (sin(theta)/lambda)^2, 1/A^2, of h + sum m_i q_i
    Satellites m{};       // satellite indices of the representative
};

struct MergeResult {
    std::vector<MergedReflection> unique;           // the absences left out, in index order
    std::vector<MergedReflection> strong_absences;  // absences with value > 3 sigma
    int absences = 0;                               // unique absences left out
    int multiple = 0;                               // unique reflections measured more than once
    double rint = 0;                                // sum |v - <v>| / sum v over those; 0 without any
};

struct Amplitude {
    double f = 0, sigma = 0;
};

// The reflections left out beyond a resolution limit.
struct LeftOut {
    int beyond = 0;       // beyond the physical limit
    int cut = 0;          // beyond the user's cut only
    std::string warning;  // names the lines of those beyond the physical limit; empty when none
};

struct ReflectionSet {
    std::string file;
    std::string kind;          // how the file gives the values: "HKLF 4", "_refln_F_squared_meas", ...
    bool intensities = true;   // I and sigma(I); false: F and sigma(F)
    bool phased = false;       // calculated phases given
    bool absolute = false;     // on the absolute scale of the model (a refinement's reflection CIF)
    std::vector<Observation> obs;
    int read = 0;              // reflections read (the end line not counted)
    int rejected = 0;          // left out: sigma <= 0, or a value not given
    int end_line = 0;          // where the reading stopped (0: no single line)
    std::string end;           // and why: "a 0 0 0 line", "the end of the file", ...
    std::vector<std::string> warnings;  // what the reader found amiss but could read

    // Keeps the observation, or counts it rejected when its sigma is not
    // positive, as refinement programs leave such lines out.
    void keep(const Observation& o) {
        if (o.sigma > 0)
            obs.push_back(o);
        else
            ++rejected;
    }

    // What the steps of an import make of them.
    LeftOut left;                     // left out beyond the resolution limits
    MergeResult merged;               // merged in the Laue group
    std::vector<Amplitude> amplitudes;  // one per unique reflection, on the measured scale
    std::vector<double> phases;       // degrees, one per unique reflection (0 without phases)
    std::vector<bool> written;        // false: left out, the model gives it no phase
    double scale = 1;                 // the factor that puts the amplitudes on the absolute scale
    bool on_absolute_scale = true;    // false: the measured scale kept
};

}  // namespace quilmo
