#include "chargeflip/restarts.h"

#include <algorithm>
#include <cmath>

#include "crystal/composition.h"
#include "peaks/composition.h"
#include "textio/text.h"

namespace quilmo {

namespace {

// An organic structure's atoms but hydrogen carry about 7 electrons each,
// and data to 0.8 A hold about 45 reflections per such atom of the cell.
constexpr double kElectronsPerAtom = 7;
constexpr double kReflectionsPerAtom = 45;

// Measured on light-atom structures of 46, 92 and 184 atoms in the cell
// (sucrose, turned copies in P1 cells of one, two and four molecules; data
// to 0.8 A; scripts/cf_restart_study.sh, eight seeds each): an attempt that
// finds the structure settles after a median 125, 323 and 969 cycles, and
// the fewest cycles to a solution come with restarts after about 200, 800
// and 1500 cycles (170, 504 and 774 cycles expected); shorter attempts
// cost far more than longer ones (after 300 cycles: 185, 561 and 2287).
// Structures with heavier atoms settle within 150 cycles at any size.  So
// an attempt runs 8 cycles per atom, and a run makes as many attempts as
// fit into kAttemptCycles cycles, within kFewestAttempts and kMostAttempts:
// at least eight, where one attempt in four or more fails.
constexpr double kCyclesPerAtom = 8;
constexpr int kFewestCycles = 200;
constexpr double kAttemptCycles = 6000;
constexpr int kFewestAttempts = 8;
constexpr int kMostAttempts = 20;

}  // namespace

RestartRule restartrule(const RunState& st) {
    RestartRule r;
    r.reflections = st.mtotalf();
    const double electrons = st.inputcharge > 0 ? st.inputcharge : st.charge;
    Composition c;
    std::string error;
    if (!blank(st.composition) && parse_composition(trim(st.composition), c, error)) {
        const double units = formula_units(c, electrons, st.nsym);
        for (const Constituent& a : c.atoms)
            if (!a.element->hydrogen()) r.atoms += a.count * units;
    } else if (electrons > 0) {
        r.atoms = electrons / kElectronsPerAtom;
    } else {
        r.atoms = r.reflections / kReflectionsPerAtom;
    }
    r.cycles = std::max(kFewestCycles, static_cast<int>(std::lround(kCyclesPerAtom * r.atoms)));
    r.attempts = st.cfattempts > 0 ? st.cfattempts
                                   : std::clamp(static_cast<int>(std::lround(kAttemptCycles / r.cycles)),
                                                kFewestAttempts, kMostAttempts);
    return r;
}

}  // namespace quilmo
