#include "import/importer.h"

#include "import/keyword_writer.h"
#include "import/pipeline.h"
#include "import/summary.h"

namespace quilmo {

void run_import(const ImportOptions& o, std::ostream& out) {
    ImportReport rep;
    const Crystal structure = read_structure(o);
    Crystal head;
    ReflectionSet refl = read_reflections(o, structure, head);
    CrystalData d = put_together(o, structure, head, std::move(refl), rep);
    check_phase_source(o, d);
    const SymmetryLines lines = symmetry_lines(d.crystal);

    d = complete_contents(o, std::move(d));
    d = limit_resolution(o, std::move(d), rep);
    d = merge_reflections(std::move(d), out);
    d = count_electrons(o, std::move(d));
    d = make_amplitudes(std::move(d), rep, out);
    d = phase_and_scale(o, std::move(d), rep, out);
    d = choose_voxels(o, std::move(d));

    KeywordFile k = keyword_file_of(o, d, lines, rep);
    complete_report(o, d, k, rep, out);
    k.header = header_of(o, d, rep);
    write_new_file(rep.written, keyword_text(k), o.force);
    print_report(out, rep);
}

}  // namespace quilmo
