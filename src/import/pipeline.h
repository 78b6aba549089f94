// quilmo-import as a pipeline.  Readers each give a crystal or a reflection
// set (a reflection CIF both); put together they make the pair that every
// step takes and returns with its own part done: the contents completed,
// the resolution limited, the reflections merged, the electrons counted,
// amplitudes, phases and scale, the grid.  The keyword file is written from
// the last pair.  Bad input ends with a stop (RunStop) in the step that
// finds it, before anything is written.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "import/crystal.h"
#include "import/options.h"
#include "import/reflections.h"
#include "import/report.h"

namespace quilmo {

struct CrystalData {
    Crystal crystal;
    ReflectionSet reflections;
    std::array<int, 3> grid{};  // voxels of the density along a, b, c, once chosen
};

// The readers: the structure file of --model or --cell-from (an empty
// crystal when none is given); the reflection file, with what a
// reflection CIF says of the crystal in `head`.
Crystal read_structure(const ImportOptions& o);
ReflectionSet read_reflections(const ImportOptions& o, const Crystal& structure, Crystal& head);

// The crystal of the import: the cell and the symmetry of the structure
// file, else those of the reflection file (the report warns where the two
// differ), the structure file's atoms and contents.  No cell or no symmetry
// ends the import.
CrystalData put_together(const ImportOptions& o, const Crystal& structure, const Crystal& head, ReflectionSet refl,
                         ImportReport& rep);

// A MEM or Fourier run writes phased structure factors.
bool needs_phases(const ImportOptions& o);

// A MEM or Fourier run needs phases: from the reflection file, else from a
// model with atoms; neither ends the import.
void check_phase_source(const ImportOptions& o, const CrystalData& d);

// The model's occupancies and what its atoms hold; contents and electrons
// that no cell of this volume holds end the import.
CrystalData complete_contents(const ImportOptions& o, CrystalData d);

// Leaves out the reflections beyond the resolution a measurement reaches
// and beyond --dmin; none left ends the import.
CrystalData limit_resolution(const ImportOptions& o, CrystalData d, ImportReport& rep);

// Merges the equivalents; none left besides the absences ends the import.
CrystalData merge_reflections(CrystalData d, std::ostream& out);

// Electrons per cell, which a run with maximum entropy cannot do without.
CrystalData count_electrons(const ImportOptions& o, CrystalData d);

// Amplitudes on the measured scale: French and Wilson's estimates from
// intensities, else the measured amplitudes.
CrystalData make_amplitudes(CrystalData d, ImportReport& rep, std::ostream& out);

// Phases (from the file or the model) and the absolute scale (from the
// model, the file, or a Wilson plot of the contents).
CrystalData phase_and_scale(const ImportOptions& o, CrystalData d, ImportReport& rep, std::ostream& out);

// The voxel grid for an edge of at most --step.
CrystalData choose_voxels(const ImportOptions& o, CrystalData d);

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
