// The readers of an import and the crystal put together from them.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "import/cif.h"
#include "import/deposit.h"
#include "import/hkl.h"
#include "import/jana.h"
#include "import/pipeline.h"
#include "import/problem.h"
#include "import/shelx.h"
#include "import/words.h"

namespace quilmo {

namespace {

// The extension is lowered so that ".INS" and ".ins" compare equal.
std::string extension(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool shelx_file(const std::string& name) { return extension(name) == ".ins" || extension(name) == ".res"; }

// Cells of two files that differ by more than 0.1 % in a length or an angle.
std::string cell_difference(const Crystal& a, const Crystal& b) {
    // The six cell parameters are compared in turn, and only the first beyond 1e-3 of a's value is
    // named. For example, 10.000 and 10.015 differ by 0.015, which exceeds 0.010.
    for (std::size_t i = 0; i < 6; ++i)
        if (std::fabs(a.cell[i] - b.cell[i]) > 1e-3 * std::fabs(a.cell[i]))
            return "the cells of " + a.file + " and " + b.file + " differ by more than 0.1 % (" +
                   fmt("%.4f", a.cell[i]) + " and " + fmt("%.4f", b.cell[i]) + "); the cell of " + a.file +
                   " is used";
    return {};
}

}  // namespace

// A deposit CIF overrides all else. No structure file gives an empty Crystal. With o.jana the file
// is read as M50; otherwise the extension chooses SHELX (.ins or .res) or CIF.
Crystal read_structure(const ImportOptions& o) {
    if (!o.cif.empty()) return read_deposit_model(o);
    if (o.structure.empty()) return {};
    const std::string text = read_text(o.structure);
    if (o.jana) return read_m50(text, o.structure);
    return shelx_file(o.structure) ? read_shelx(text, o.structure) : read_cif_crystal(text, o.structure);
}

// The priority of sources is: deposit CIF, then M90, then HKLM, then the CIF reflection file named
// by o.fcf when no HKL file is given, and last the HKL file. The M90 and HKLM readers take the
// dimension from structure's group, so read_structure must run first.
CrystalData read_reflections(const ImportOptions& o, const Crystal& structure) {
    if (!o.cif.empty()) return read_deposit_reflections(o, structure);
    if (!o.m90.empty()) return read_m90(read_text(o.m90), o.m90, structure.group.dim());
    if (!o.hklm.empty()) {
        ReflectionSet r = read_hklm(read_text(o.hklm), o.hklm, structure.group.dim());
        CrystalData d;
        d.reflections = std::move(r);
        return d;
    }
    if (o.hkl.empty()) return read_cif_reflections(read_text(o.fcf), o.fcf);
    // A SHELX structure file says how to read its reflection file.
    const bool shelx = structure.hklf != 0;
    // The option wins, then the SHELX file's HKLF, then 4. For example, no option and a SHELX file
    // stating 5 gives 5. The file's scale is used only for a SHELX structure.
    const int hklf = o.hklf != 0 ? o.hklf : shelx ? structure.hklf : 4;
    // Read before the pair is made: where an initializer of an aggregate
    // throws, g++ 12 destroys the members made before it twice.
    ReflectionSet r = read_hkl(read_text(o.hkl), o.hkl, hklf, shelx ? structure.hklf_scale : 1, structure.hklf_matrix);
    CrystalData d;
    d.reflections = std::move(r);
    return d;
}

// Combines what the reflection file and the structure file each give into one crystal. The
// structure's cell and symmetry win where both files give them, and a mismatch adds a warning. A
// missing cell or symmetry, or satellites that do not match the group, go to bad_input.
CrystalData put_together(const ImportOptions& o, const Crystal& structure, CrystalData read, ImportReport& rep) {
    const Crystal& head = read.crystal;
    const ReflectionSet& refl = read.reflections;
    rep.files.push_back(refl.file + " (" + refl.kind + ")");
    for (const std::string& w : refl.warnings) rep.warnings.push_back(w);
    if (!structure.file.empty())
        rep.files.push_back(structure.file + (o.use_atoms ? " (model)" : o.jana ? " (basic data)" : " (cell)"));

    // Either file may give the cell; with neither, the import stops.
    const bool scell = structure.cell_source.given(), hcell = head.cell_source.given();
    if (!scell && !hcell) bad_input(refl.file, "no cell: give --model or --cell-from");
    const Crystal& base = scell ? structure : head;
    const Crystal& other = scell ? head : structure;
    if (scell && hcell) {
        const std::string d = cell_difference(structure, head);
        if (!d.empty()) rep.warnings.push_back(d);
    }
    const bool sgroup = structure.group_source.given(), hgroup = head.group_source.given();
    if (!sgroup && !hgroup) bad_input(base.file, "no symmetry: neither operators nor a space-group symbol");
    const Crystal& symmetry = sgroup ? structure : head;
    if (sgroup && hgroup && !structure.group.same_as(head.group))
        rep.warnings.push_back("the symmetry of " + head.file + " differs from that of " + structure.file +
                               "; that of " + structure.file + " is used");
    if (o.use_atoms)
        for (const std::string& w : structure.model_warnings) rep.warnings.push_back(w);
    for (const std::string& n : head.notes) rep.notes.push_back(n);

    Crystal c = base;
    c.group = symmetry.group;
    c.qvectors = symmetry.qvectors;
    // Satellite indices and a superspace group go together.
    const bool satellites = std::any_of(refl.obs.begin(), refl.obs.end(), [](const Observation& x) { return x.m != Satellites{}; });
    if (c.group.dim() == 3 && satellites)
        bad_input(refl.file, "reflections with satellite indices need the superspace group of a modulated crystal (--m50, or an msCIF); " +
                                 symmetry.file + " gives a space group");
    if (c.group.dim() > 3 && !o.hkl.empty())
        bad_input(o.hkl, "a SHELX reflection file has no satellite indices for the superspace group of " + symmetry.file +
                             ": give --m90 or --hklm");
    c.group_source = symmetry.group_source;
    c.symbol = symmetry.symbol;
    // The contents stated by the file that did not give the cell are kept in also_stated.
    c.also_stated = other.contents;
    // structure is looked at before head, so its wavelength is taken first. Within one file, the
    // larger of the two wavelength fields is used.
    for (const Crystal* f : {&structure, &head})
        if (c.measured_in.empty() && (f->wavelength > 0 || f->diffrn_wavelength > 0)) {
            c.measured_wavelength = std::max(f->wavelength, f->diffrn_wavelength);
            c.measured_in = f->file;
        }
    // Only the crystal is replaced; the reflections read are returned unchanged.
    read.crystal = std::move(c);
    return read;
}

}  // namespace quilmo
