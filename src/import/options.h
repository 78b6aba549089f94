// The command line of quilmo-import.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quilmo {

enum class ImportRun { mem, cf, fourier, cfmem };

struct ImportOptions {
    ImportRun run = ImportRun::mem;
    std::string run_word;       // as given: mem, cf, fourier, cf+mem
    std::string fcf;            // reflection CIF (a SHELXL .fcf or any _refln_ loop)
    std::string hkl;            // SHELX reflection file
    std::string m90, hklm;      // Jana reflection file, free-format h k l m... I sigma file (with --m50)
    std::string cif;            // a deposit: model and reflections in one CIF
    std::string structure;      // .ins, .res or .cif: cell, symmetry, contents (and atoms)
    bool use_atoms = false;     // the structure came with --model, --cif or --pdcif: its atoms may give phases
    bool jana = false;          // the structure file came with --m50
    std::string title;          // -o: the keyword file is <title>.Quilmo
    double step = 0.2;          // voxel edge, A
    std::string format = "ccp4";
    std::string algorithm = "DUAL";
    std::string seed = "AUTO";
    bool force = false;         // overwrite an existing keyword file
    bool wilson = true;         // absolute scale by a Wilson plot when nothing else gives it
    double electrons = 0;       // per cell; 0: from the files
    double dmin = 0;            // A: reflections with a smaller d are left out; 0: none
    int hklf = 0;               // 3 or 4; 0: from the SHELX file, else 4
    bool prior = false;         // --prior model: the independent-atom density of the model as the prior
    std::string pdcif;          // a Rietveld refinement's CIF (powder pattern)
    std::string phase;          // --phase: its number, name or block id; empty: the only one
    double overlap = 0.0005;    // --overlap: largest relative step in d within an overlap group
    double sigma_rel = 0;       // --sigma-rel: sigma(F^2) as a fraction of F^2; 0: the rule of the powder reader
    bool neutron = false;       // --neutron: a neutron pattern whatever the file says
};

// --help and --version: the text goes to `out` and the program ends.
bool import_info_option(const std::vector<std::string>& args, std::ostream& out);

// The options; a wrong command line ends with a message.
ImportOptions parse_import_options(const std::vector<std::string>& args);

}  // namespace quilmo
