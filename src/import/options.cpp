/*
 * Reads the command line of quilmo-import into ImportOptions. import_info_option answers --help or
 * --version wherever they appear. parse_import_options treats both as unknown options, so the info
 * check has to come first. Parsing takes the run kind from the first argument, then reads options
 * in any order and checks each value's range as it goes. It then checks the file combinations as a
 * whole, and every problem throws RunStop through usage_error, so a returned ImportOptions has
 * passed all of these checks.
 */
#include "import/options.h"

#include <set>

#include "import/problem.h"
#include "run/version.h"
#include "textio/stop.h"

namespace quilmo {

namespace {

// The usage text that import_info_option prints for --help or -h.
constexpr const char* kUsage = R"(Usage: quilmo-import RUN (--fcf FILE | --hkl FILE) [--model FILE | --cell-from FILE] -o TITLE [options]
       quilmo-import RUN --m50 FILE (--m90 FILE | --hklm FILE) -o TITLE [options]
       quilmo-import RUN --cif FILE -o TITLE [options]
       quilmo-import mem|fourier --pdcif FILE [--phase ID] [--overlap R] [--sigma-rel S] [--neutron] -o TITLE

Writes the keyword file TITLE.Quilmo for `quilmo TITLE` from the files a
refinement leaves behind.

RUN is one of
  mem       maximum entropy (phases from the reflection CIF or the model)
  fourier   Fourier synthesis (phases as for mem)
  cf        charge flipping (amplitudes only)
  cf+mem    charge flipping followed by maximum entropy

Files:
  --fcf FILE        reflection CIF: a SHELXL .fcf (LIST 4 or 6) or any CIF
                    with _refln_F_squared_meas or _refln_F_meas and a sigma,
                    phases from _refln_phase_calc or _refln_A_calc/_B_calc
  --hkl FILE        SHELX reflection file (HKLF 4, or HKLF 3)
  --m50 FILE        Jana basic data of a modulated crystal: cell, q-vectors,
                    superspace operators, contents
  --m90 FILE        Jana reflection file (h k l m... I sigma) of the .m50
                    or of the msCIF of --cell-from
  --hklm FILE       free-format h k l m... I sigma file, the same
  --model FILE      .ins, .res or .cif: cell, symmetry, contents and atoms;
                    the atoms give the phases when the reflections have none
  --cell-from FILE  the same files for cell, symmetry and contents only
  --cif FILE        a deposited CIF: the model and the reflections in one
                    file (an embedded _shelx_hkl_file with its
                    _shelx_res_file, or a _refln_ loop)
  --pdcif FILE      a Rietveld refinement's CIF: overlapping reflections
                    become G groups, lone ones F-constraints
  -o TITLE          the keyword file is TITLE.Quilmo

Powder (--pdcif):
  --phase ID        the phase of a file of several: its number (from 1),
                    its _pd_phase_name or its block id
  --overlap R       reflections whose d differ by at most R relative to the
                    one before form one group (default 0.0005)
  --sigma-rel S     sigma(F^2) = S * max(|F^2|, 1 % of the largest F^2)
                    where the file gives none (default: 1.25 R(F^2) of the
                    file, else 0.03)
  --neutron         a neutron pattern whatever the file says

Options:
  --step A          voxel edge in A (default 0.2)
  --format F        density file format: ccp4 (default), QLascii, QLbinary,
                    jana, jana+1, xplor
  --algorithm A     maximum entropy by DUAL (default) or S-S
  --seed N          random seed of charge flipping (default AUTO: the clock)
  --electrons N     electrons per cell (before what the files give)
  --dmin D          leave out the reflections with d < D A
  --hklf 3|4        the .hkl holds F (3) or I (4); default from the HKLF
                    instruction of the SHELX file, else 4
  --prior model     start maximum entropy from the independent-atom density
                    of the model (written as TITLE_prior.asc), not a flat one
  --no-wilson       keep the measured scale of amplitudes without a model
                    (default: absolute scale by a Wilson plot)
  --force           overwrite an existing TITLE.Quilmo
  --help, -h        this text
  --version, -V     the version

Documentation: docs/import.md in the Quilmo source folder.
)";

[[noreturn]] void usage_error(const std::string& what) {
    // usage_error never returns: every call ends parsing with a RunStop whose text starts with the
    // program name and points to --help.
    throw RunStop("quilmo-import: " + what + " (see quilmo-import --help)");
}

}  // namespace

bool import_info_option(const std::vector<std::string>& args, std::ostream& out) {
    // The first --help/-h or --version/-V in the list decides, and everything else is ignored, so
    // "mem --bogus -h" still prints the usage.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return true;
        }
        if (a == "--version" || a == "-V") {
            out << "quilmo-import " << version() << '\n';
            return true;
        }
    }
    return false;
}

ImportOptions parse_import_options(const std::vector<std::string>& args) {
    ImportOptions o;
    if (args.empty()) usage_error("no run kind given");
    // args[0] must be the run kind; an option in its place, such as --fcf, is refused as an
    // unknown run kind.
    o.run_word = args[0];
    if (o.run_word == "mem")
        o.run = ImportRun::mem;
    else if (o.run_word == "cf")
        o.run = ImportRun::cf;
    else if (o.run_word == "fourier")
        o.run = ImportRun::fourier;
    else if (o.run_word == "cf+mem")
        o.run = ImportRun::cfmem;
    else
        usage_error("unknown run kind '" + o.run_word + "': mem, fourier, cf or cf+mem");
    std::string model, cell_from, m50;
    std::set<std::string> seen;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only arguments starting with '-' are refused when repeated, so the same file name may
        // appear as the value of two options.
        if (!seen.insert(a).second && a.rfind("-", 0) == 0) usage_error(a + " given twice");
        // value returns the next argument and advances i past it, so the loop never reads a value
        // as an option; an option at the end with no value ends parsing.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) usage_error(a + " needs a value");
            return args[++i];
        };
        if (a == "--fcf") o.fcf = value();
        else if (a == "--hkl") o.hkl = value();
        else if (a == "--m50") m50 = value();
        else if (a == "--m90") o.m90 = value();
        else if (a == "--hklm") o.hklm = value();
        else if (a == "--cif") o.cif = value();
        else if (a == "--model") model = value();
        else if (a == "--cell-from") cell_from = value();
        else if (a == "-o") o.title = value();
        else if (a == "--step") {
            const std::string v = value();
            o.step = real_number(v, "command line", 0, "--step");
            // The range tests are negated, so a NaN is refused as well as any value outside the
            // bounds.
            if (!(o.step >= 0.02 && o.step <= 5)) usage_error("--step must lie between 0.02 and 5 A");
        } else if (a == "--format") {
            o.format = value();
            // Format names are compared case-sensitively, so "CCP4" is refused.
            static const std::set<std::string> formats = {"ccp4", "QLascii", "QLbinary", "jana", "jana+1", "xplor"};
            if (formats.count(o.format) == 0) usage_error("unknown --format '" + o.format + "'");
        } else if (a == "--algorithm") {
            o.algorithm = value();
            if (o.algorithm != "DUAL" && o.algorithm != "S-S") usage_error("--algorithm must be DUAL or S-S");
        } else if (a == "--seed") {
            o.seed = value();
            if (o.seed != "AUTO" && !is_integer(o.seed)) usage_error("--seed must be a whole number or AUTO");
        } else if (a == "--electrons") {
            o.electrons = real_number(value(), "command line", 0, "--electrons");
            if (!(o.electrons > 0)) usage_error("--electrons must be positive");
        } else if (a == "--dmin") {
            o.dmin = real_number(value(), "command line", 0, "--dmin");
            if (!(o.dmin > 0 && o.dmin <= 100)) usage_error("--dmin must lie between 0 and 100 A");
        } else if (a == "--hklf") {
            const std::string v = value();
            if (v != "3" && v != "4") usage_error("--hklf must be 3 or 4");
            // v can only be "3" or "4" here, so its first character minus '0' gives 3 or 4.
            o.hklf = v[0] - '0';
        } else if (a == "--prior") {
            // The option takes exactly the word "model"; any other value ends parsing.
            if (value() != "model") usage_error("--prior takes one value, model");
            o.prior = true;
        } else if (a == "--pdcif") o.pdcif = value();
        else if (a == "--phase") o.phase = value();
        else if (a == "--overlap") {
            o.overlap = real_number(value(), "command line", 0, "--overlap");
            if (!(o.overlap >= 0 && o.overlap <= 0.1)) usage_error("--overlap must lie between 0 and 0.1");
        } else if (a == "--sigma-rel") {
            o.sigma_rel = real_number(value(), "command line", 0, "--sigma-rel");
            if (!(o.sigma_rel > 0 && o.sigma_rel <= 1)) usage_error("--sigma-rel must lie between 0 and 1");
        } else if (a == "--neutron") o.neutron = true;
        else if (a == "--no-wilson") o.wilson = false;
        else if (a == "--force") o.force = true;
        else usage_error("unknown option '" + a + "'");
    }
    // An --m90 or --hklm file makes this a Jana-style import, which needs a structure file
    // (checked below).
    const bool jana = !o.m90.empty() || !o.hklm.empty();
    // --pdcif allows only mem and fourier runs. Otherwise each non-empty name counts 1 in the bool
    // sum, so exactly one reflection source must be given: --fcf together with --hkl sums to 2 and
    // is refused.
    if (!o.pdcif.empty()) {
        if (!o.fcf.empty() || !o.hkl.empty() || !o.cif.empty() || jana || !model.empty() || !cell_from.empty() || !m50.empty())
            usage_error("--pdcif holds the whole refinement: give no other file");
        if (o.run != ImportRun::mem && o.run != ImportRun::fourier) usage_error("--pdcif makes a mem or fourier run");
    } else if (!o.fcf.empty() + !o.hkl.empty() + !o.cif.empty() + !o.m90.empty() + !o.hklm.empty() != 1)
        usage_error("give one reflection file, --fcf, --hkl, --m90 or --hklm, a deposit, --cif, or a Rietveld CIF, --pdcif");
    if (!o.cif.empty() && !(model + cell_from).empty()) usage_error("--cif holds the model: no --model or --cell-from");
    if (!model.empty() + !cell_from.empty() + !m50.empty() > 1) usage_error("give one of --model, --cell-from and --m50");
    // Without --m50, Jana reflections can still take their cell and symmetry from an msCIF given
    // with --cell-from.
    if (jana && m50.empty() && cell_from.empty()) usage_error("--m90 and --hklm need --m50 (or --cell-from of an msCIF)");
    if (!m50.empty() && !jana) usage_error("--m50 needs --m90 or --hklm");
    // At most one of m50, model and cell_from is set at this point; structure takes whichever it
    // is and stays empty when none is.
    o.structure = !m50.empty() ? m50 : model.empty() ? cell_from : model;
    o.jana = !m50.empty();
    // Atoms are used only from --model, --cif or --pdcif; --cell-from supplies cell, symmetry and
    // contents without atoms.
    o.use_atoms = !model.empty() || !o.cif.empty() || !o.pdcif.empty();
    if (!o.hkl.empty() && o.structure.empty()) usage_error("--hkl needs --model or --cell-from for the cell");
    // The prior density is built from atoms, so it needs both a mem run and a source of atoms.
    if (o.prior && (o.run != ImportRun::mem || !o.use_atoms))
        usage_error("--prior model is the prior of a mem run with a model (--model, --cif or --pdcif)");
    if (o.title.empty()) usage_error("no title: -o TITLE");
    const std::string ext = ".Quilmo";
    // A trailing .Quilmo is removed, so -o run.Quilmo and -o run name the same file; a title that
    // is exactly ".Quilmo" is kept, since it is not longer than the extension.
    if (o.title.size() > ext.size() && o.title.compare(o.title.size() - ext.size(), ext.size(), ext) == 0)
        o.title.resize(o.title.size() - ext.size());
    return o;
}

}  // namespace quilmo
