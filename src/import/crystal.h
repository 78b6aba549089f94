// What the importer knows of a crystal: from a structure file (SHELX
// .ins/.res, a model CIF) or from the head of a reflection CIF, cell,
// symmetry, cell contents and atoms, each with the place it came from; and,
// once the files are put together, what the import's steps add.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <gemmi/small.hpp>

#include "crystal/cell.h"
#include "crystal/composition.h"
#include "crystal/group.h"

namespace quilmo {

// Where an item was read: file, line (0: no single line) and how the file
// names it ("CELL", "_cell_length_a", ...).  An empty file: not given.
struct Source {
    std::string file;
    int line = 0;
    std::string item;
    bool given() const { return !file.empty(); }
};

// The contents of the unit cell as a file states them.
struct Contents {
    Composition composition;  // elements per formula unit (per cell while Z is not known); none when only the electrons are known
    double electrons = 0;     // per cell, 0 when unknown
    Source source;            // SFAC/UNIT, _chemical_formula_sum, _exptl_crystal_F_000, atoms
};

struct Crystal {
    std::string file;                 // the file read
    std::string title;                // TITL, or the name of the CIF data block
    Cell cell;                        // a, b, c (A), alpha, beta, gamma (degrees)
    Source cell_source;
    double wavelength = 0;            // A, of a SHELX CELL; 0 when not given
    double diffrn_wavelength = 0;     // A, of a CIF (_diffrn_radiation_wavelength); 0 when not given
    Group group;                      // point operators (identity first) and centering vectors; in
                                      // the dimension of the superspace for a modulated crystal
    std::vector<std::array<double, 3>> qvectors;  // one per dimension beyond 3, on a*, b*, c*
    Source group_source;              // empty when the file gives no symmetry
    std::string symbol;               // space-group symbol as the file gives it, may be empty
    Contents contents;
    gemmi::SmallStructure model;      // atoms, U in A^2
    int atoms_line = 0;               // line of the first atom (or of the atom loop)
    std::vector<std::string> model_warnings;  // what was passed over in the atoms; it matters when they are used
    std::vector<std::string> notes;   // what the reader left out on purpose, said on the console
    bool chemical_occupancies = false;  // occupancies per chemical site (CIF), not per crystallographic one
    int hklf = 0;                     // HKLF code of a SHELX file (3 or 4), 0 when none
    double hklf_scale = 1;            // its scale of the measured values
    std::array<double, 9> hklf_matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};  // h' = M h, rows of M

    // Of the crystal put together from the files, and completed by the steps.
    Contents also_stated;             // the contents the other file states (a reflection CIF's), the lesser source
    Contents atoms;                   // those of the atoms, with crystallographic occupancies
    double measured_wavelength = 0;   // A, of the first file that gives one; 0 when none does
    std::string measured_in;          // that file
    double electrons = 0;             // per cell, as the keyword file gives them; 0 when not known
    std::string electrons_from;       // how they were found, for the report and the header
};

}  // namespace quilmo
