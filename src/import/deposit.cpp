#include "import/deposit.h"

#include "import/cif.h"
#include "import/hkl.h"
#include "import/problem.h"
#include "import/shelx.h"

namespace quilmo {

namespace {

// The name a reader of an embedded file gives in its messages: the CIF and
// the item, the lines being the CIF's own.
std::string inside(const std::string& file, const char* item) { return file + " (" + item + ")"; }

}  // namespace

Crystal read_deposit_model(const ImportOptions& o) {
    const std::string text = read_text(o.cif);
    const DepositParts parts = read_deposit_parts(text, o.cif);
    Crystal c;
    c.file = o.cif;
    if (!parts.cell) return c;
    c = read_cif_crystal(text, o.cif);
    // The refinement's instruction file names the structure better than
    // the name of a data block, and its CELL holds the wavelength.
    if (parts.hkl.found && parts.res.found) {
        const Crystal shelx = read_shelx(parts.res.text, inside(o.cif, "_shelx_res_file"));
        if (!shelx.title.empty()) c.title = shelx.title;
        c.wavelength = shelx.wavelength;
    }
    return c;
}

CrystalData read_deposit_reflections(const ImportOptions& o, const Crystal& model) {
    const std::string text = read_text(o.cif);
    const DepositParts parts = read_deposit_parts(text, o.cif);
    if (!parts.hkl.found && !parts.reflection_loop)
        bad_input(o.cif, "no reflections: neither an embedded reflection file (_shelx_hkl_file) nor a reflection "
                         "loop (_refln_index_h)");
    if (!parts.hkl.found) return read_cif_reflections(text, o.cif);
    if (!model.cell_source.given() && !parts.res.found)
        bad_input(o.cif, parts.hkl.line,
                  "no cell: the CIF has no _cell_length_a, and its reflection file (_shelx_hkl_file) comes without "
                  "the instruction file (_shelx_res_file) that would give one");
    CrystalData d;
    Crystal& shelx = d.crystal;
    if (parts.res.found) shelx = read_shelx(parts.res.text, inside(o.cif, "_shelx_res_file"));
    const int hklf = o.hklf != 0 ? o.hklf : shelx.hklf != 0 ? shelx.hklf : 4;
    ReflectionSet r = read_hkl(parts.hkl.text, inside(o.cif, "_shelx_hkl_file"), hklf,
                               shelx.hklf != 0 ? shelx.hklf_scale : 1, shelx.hklf_matrix);
    // The lines are the CIF's: later messages name the CIF alone.
    r.file = o.cif;
    r.kind = "_shelx_hkl_file, " + r.kind;
    if (parts.fab.found)
        shelx.notes.push_back(place(o.cif, parts.fab.line) +
                              ": the solvent contribution (_shelx_fab_file) is not used; the map holds what the "
                              "measured reflections give");
    d.reflections = std::move(r);
    return d;
}

}  // namespace quilmo
