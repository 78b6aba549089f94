// The steps of an import that concern the cell contents: what the atoms
// hold, and the electrons per cell.
#include "import/elements.h"
#include "import/model.h"
#include "import/pipeline.h"
#include "import/plausible.h"
#include "import/problem.h"
#include "import/words.h"

namespace quilmo {

// The file that a message about missing data names: the crystal's file, or the reflection file's
// when no crystal file was read.
const std::string& lacking(const CrystalData& d) {
    return d.crystal.file.empty() ? d.reflections.file : d.crystal.file;
}

// The file's own contents come before what the other file states; when neither lists elements, the
// contents of the atoms are returned, even if they are empty.
const Contents& stated_contents(const Crystal& c) {
    for (const Contents* s : {&c.contents, &c.also_stated})
        if (!s->composition.atoms.empty()) return *s;
    return c.atoms;
}

// Occupancies are made crystallographic before the atoms' contents are counted, because those
// contents are meant to use them; each source that was actually given is then checked against the
// cell volume.
CrystalData complete_contents(CrystalData d, double electrons) {
    Crystal& c = d.crystal;
    make_occupancies_crystallographic(c);
    c.atoms = atom_contents(c);
    const double volume = gemmi::UnitCell(c.cell.six()).volume;
    for (const Contents* s : {&c.contents, &c.also_stated, &c.atoms})
        if (s->source.given()) check_contents(*s, volume);
    if (electrons > 0) check_electrons(electrons, volume, {"command line", 0, "--electrons"});
    return d;
}

// A positive --electrons wins; otherwise the first source with a positive count is used, in the
// order contents, also_stated, atoms, e.g. "512 per cell (C12 H22 O11, from …)".
CrystalData count_electrons(CrystalData d, double electrons, bool needed) {
    Crystal& c = d.crystal;
    c.electrons_from = "not known";
    if (electrons > 0) {
        c.electrons = electrons;
        c.electrons_from = fmt("%.6g", electrons) + " per cell (--electrons)";
    } else {
        for (const Contents* s : {&c.contents, &c.also_stated, &c.atoms}) {
            if (!(s->electrons > 0)) continue;
            const std::string formula = composition_text(*s, false);
            c.electrons = s->electrons;
            c.electrons_from = fmt("%.6g", s->electrons) + " per cell (" + (formula.empty() ? "" : formula + ", ") +
                               "from " + (s == &c.atoms ? "the atoms of " + c.file : where(s->source)) + ")";
            break;
        }
    }
    // When the count is required and none was found, the import ends here.
    if (needed && !(c.electrons > 0))
        bad_input(lacking(d), "the electrons per cell are not known: give a structure file with SFAC/UNIT, a "
                              "formula and Z, atoms, or --electrons");
    return d;
}

}  // namespace quilmo
