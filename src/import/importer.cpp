#include "import/importer.h"

#include "import/keyword_writer.h"
#include "import/pipeline.h"
#include "import/prior.h"
#include "import/summary.h"

namespace quilmo {

void run_import(const ImportOptions& o, std::ostream& out) {
    if (!o.pdcif.empty()) return run_powder_import(o, out);
    ImportReport rep;
    const Crystal structure = read_structure(o);
    CrystalData d = put_together(o, structure, read_reflections(o, structure), rep);
    // What no step can mend ends the import before any of them runs.
    check_phase_source(o, d);
    const SymmetryLines lines = symmetry_lines(d.crystal);

    d = complete_contents(std::move(d), o.electrons);
    d = limit_resolution(std::move(d), o.dmin, rep);
    d = merge_reflections(std::move(d), out);
    d = count_electrons(std::move(d), o.electrons, o.run != ImportRun::cf);
    d = make_amplitudes(std::move(d), rep, out);
    d = phase_and_scale(o, std::move(d), rep, out);
    d = choose_voxels(std::move(d), o.step);

    KeywordFile k = keyword_file_of(o, d, lines, rep);
    const std::string prior = o.prior ? prior_file(o, d, k, rep, out) : std::string();
    complete_report(o, d, k, rep, out);
    k.header = header_of(o, d, rep);
    // The keyword file names the prior: neither is written unless both can be.
    if (o.prior) {
        check_new_file(rep.written, o.force);
        write_new_file(o.title + "_prior.asc", prior, o.force);
    }
    write_new_file(rep.written, keyword_text(k), o.force);
    print_report(out, rep);
}

}  // namespace quilmo
