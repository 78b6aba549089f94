// The peak search step of a run: after the final density file is written,
// the peak table, the SHELX file and the model CIF of the density.
#pragma once

#include <string>

#include "run/state.h"

namespace quilmo {

// Searches the final density rho (3-D runs; other runs say so in the log,
// a map that holds values that are no finite numbers says so on the console
// too), writes the three files under names that exist nowhere yet, reports
// in the log and the run summary; says on the console, in the log and as
// REM lines of the SHELX file why the result is doubtful (run summary
// doubts, and the peaks contradicting the composition).  A file that cannot
// be written stops the run.
void peaksearch(RunState& st);

// What in the peaks of rho contradicts the composition (a peak as high as
// the atoms on more positions than any element has room for), empty when
// nothing does or no composition is given.
std::string compositiondoubt(const RunState& st);

// Peaks in the cell the list stops at by default: one per 6 electrons of
// the cell, and half as many again.
int default_peak_limit(double electrons);

// The most peaks in the cell any list holds: kMaxPeaksPerVolume per A^3 of
// the cell `volume`, at least one.
int max_peak_limit(double volume);

}  // namespace quilmo
