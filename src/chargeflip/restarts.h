// How long an attempt of charge flipping may run before it starts again
// from new phases, and how many attempts a run makes, by the size of the
// problem (cfrestart AUTO).
#pragma once

#include "run/state.h"

namespace quilmo {

struct RestartRule {
    int cycles = 0;       // an attempt that has not converged after so many starts again
    int attempts = 0;     // at most so many attempts
    double atoms = 0;     // non-hydrogen atoms in the cell the rule took
    int reflections = 0;  // F reflections of the expanded list
};

// The rule for this run: 8 cycles per atom of the cell, at least 200, and
// as many attempts as fit into 6000 cycles, from 8 to 20 (the attempts of
// cfattempts when given).  The atoms are those of the composition but
// hydrogen, times the formula units; without a composition the electrons
// of the cell over 7; without electrons the reflections over 45.
RestartRule restartrule(const RunState& st);

}  // namespace quilmo
