// quilmo-import as a pipeline.  Readers each give a crystal or a reflection
// set (a reflection CIF both); put together they make the pair that every
// step takes and returns with its own part done: the contents completed,
// the resolution limited, the reflections merged, the electrons counted,
// amplitudes, phases and scale, the grid.  The keyword file is written from
// the last pair.  Bad input ends with a stop (RunStop) in the step that
// finds it, before anything is written.
#pragma once

#include <ostream>
#include <string>

#include "import/crystal_data.h"
#include "import/options.h"
#include "import/report.h"

namespace quilmo {

// The readers: the structure file of --model or --cell-from gives a crystal
// (an empty one when none is given); the reflection file gives the
// reflections, and a reflection CIF what it says of the crystal too.
Crystal read_structure(const ImportOptions& o);
CrystalData read_reflections(const ImportOptions& o, const Crystal& structure);

// The crystal of the import: the cell and the symmetry of the structure
// file, else those of the reflection file (the report warns where the two
// differ), the structure file's atoms and contents.  No cell or no symmetry
// ends the import.
CrystalData put_together(const ImportOptions& o, const Crystal& structure, CrystalData read, ImportReport& rep);

// A MEM or Fourier run writes phased structure factors.
bool needs_phases(const ImportOptions& o);

// A MEM or Fourier run needs phases: from the reflection file, else from a
// model with atoms; neither ends the import.
void check_phase_source(const ImportOptions& o, const CrystalData& d);

// The model's occupancies and what its atoms hold; contents, and the
// `electrons` per cell the user gives (0: none), that no cell of this
// volume holds end the import.
CrystalData complete_contents(CrystalData d, double electrons);

// Leaves out the reflections beyond the resolution a measurement reaches
// and those with d < `dmin` (0: no such cut); none left ends the import.
CrystalData limit_resolution(CrystalData d, double dmin, ImportReport& rep);

// Merges the equivalents; none left besides the absences ends the import.
CrystalData merge_reflections(CrystalData d, std::ostream& out);

// Electrons per cell: the `electrons` the user gives, else those of the
// contents.  When `needed` (a run with maximum entropy cannot do without
// them) their lack ends the import.
CrystalData count_electrons(CrystalData d, double electrons, bool needed);

// Amplitudes on the measured scale: French and Wilson's estimates from
// intensities, else the measured amplitudes.
CrystalData make_amplitudes(CrystalData d, ImportReport& rep, std::ostream& out);

// Phases (from the file or the model) and the absolute scale (from the
// model, the file, or a Wilson plot of the contents).
CrystalData phase_and_scale(const ImportOptions& o, CrystalData d, ImportReport& rep, std::ostream& out);

// The voxel grid for an edge of at most `step` A.
CrystalData choose_voxels(CrystalData d, double step);

// Ends the import for want of reflections ("no reflections" + what), with
// the place where the reading stopped.
[[noreturn]] void no_reflections(const ReflectionSet& r, const std::string& what);

// The file that should have said what is missing: the structure file when
// one is given, else the reflection file.
const std::string& lacking(const CrystalData& d);

// The cell contents: those a structure file or a reflection CIF states,
// else those of the atoms.
const Contents& stated_contents(const Crystal& c);

}  // namespace quilmo
