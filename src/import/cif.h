// CIF files of a refinement, read with gemmi: the small-molecule model
// (cell, symmetry, formula, atoms) and reflection loops (a SHELXL .fcf or
// any _refln_ loop with measured values).
#pragma once

#include <string>

#include "import/crystal_data.h"

namespace quilmo {

// The first data block with a cell: cell (uncertainties in parentheses
// allowed), operators from _space_group_symop_operation_xyz or
// _symmetry_equiv_pos_as_xyz, else from the Hall or Hermann-Mauguin symbol
// or the table number; contents from _chemical_formula_sum times
// _cell_formula_units_Z, else _exptl_crystal_F_000, else the atoms; atoms
// from _atom_site_ and _atom_site_aniso_.
Crystal read_cif_crystal(const std::string& text, const std::string& file);
// The same of the data block named `block`.
Crystal read_cif_crystal(const std::string& text, const std::string& file, const std::string& block);

// The first data block with a _refln_ loop: indices, _refln_F_squared_meas
// or _refln_F_meas with its sigma, phases from _refln_phase_calc or
// _refln_A_calc and _refln_B_calc; and what the block says of the crystal
// (its cell and operators, where given: an .fcf carries them).
CrystalData read_cif_reflections(const std::string& text, const std::string& file);

// A file a CIF carries as the value of one item (a refinement's deposit
// embeds its reflection and instruction files so).  The text starts with
// as many empty lines as put each of its lines at its line number in the
// CIF, so that a reader's messages name the CIF's own lines.
struct EmbeddedText {
    bool found = false;
    int line = 0;  // of the item's name
    std::string text;
};

// What a deposited CIF holds: a cell, a reflection loop, and the SHELX
// files it embeds, each taken from the first data block with a cell where
// that block has it, else from the first block that has it.
struct DepositParts {
    bool cell = false;             // a data block with _cell_length_a
    bool reflection_loop = false;  // a data block with _refln_index_h
    EmbeddedText hkl, res, fab;    // _shelx_hkl_file, _shelx_res_file, _shelx_fab_file
};
DepositParts read_deposit_parts(const std::string& text, const std::string& file);

}  // namespace quilmo
