// The structure factors of the final map as a reflection CIF,
// <title>_sf.cif, for the refinement that goes on from the map: the
// transform of the density at every F-constraint (F(000) aside), every
// G-group member and every extra reflection.
#pragma once

#include <string>

#include "run/state.h"

namespace quilmo {

// What the file's name adds to the run title, and the spare names' pattern
// (the two blanks take the number).
inline constexpr const char* kSfExtension = "_sf.cif";
inline constexpr const char* kSfSpare = "qlmap  _sf.cif";

// The text of the file: data block `block`, the cell, F(000), the
// operators and one row per reflection with |F|, its phase (degrees) and A,
// B of the records' calculated values; the G group of each row
// (_pd_refln_peak_id, "." outside the groups) when the input has groups.
// `map` names the density file.  Three real dimensions only.
std::string sf_cif_text(const RunState& st, const std::string& block, const std::string& map);

// Writes the file under the first free name: the title's, else
// qlmap00_sf.cif to qlmap98_sf.cif.  A file that cannot be written stops
// the run, as every run file does.  Maps of other than three real
// dimensions get a log line instead.
void sfwrite(RunState& st);

}  // namespace quilmo
