// The texts of the three files the peak search writes: the peak table
// (<title>.QLpeaks), the SHELX file a refinement starts from (<title>.res)
// and the model as a CIF (<title>_model.cif).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "peaks/composition.h"
#include "peaks/modulation.h"
#include "peaks/table.h"

namespace quilmo {

// What the files say besides the peaks.
struct ModelInfo {
    std::string run;               // the title the files are named after, without a folder: the SHELX TITL
    std::string title;             // the run title, else the file title
    std::string name;              // the file stem, the CIF's data block
    std::string map;               // the density file the peaks were taken from
    Cell cell;                     // a, b, c (A), alpha, beta, gamma (degrees)
    double volume = 0;             // A^3
    double wavelength = 0.71073;   // A
    std::string spacegroup;        // the spacegroup keyword, empty when not given
    Composition composition;       // no atoms when none was given
    double units = 1;              // formula units per cell
    double electrons = 0;          // per cell, for a model without a composition
    std::vector<std::string> doubts;  // why the model is doubtful, a REM line each
};

std::string peak_table_text(const Frame& f, const PeakTable& t, const ModelInfo& m);
std::string shelx_text(const Frame& f, const PeakTable& t, const ModelInfo& m);
std::string model_cif_text(const Frame& f, const PeakTable& t, const ModelInfo& m);

// The modulation table <title>.QLmod of a superspace map, and its model as
// an msCIF: the average structure with the Fourier terms of the
// displacements (fractions of the cell edges) and the crenels.
std::string modulation_table_text(const Frame& f, const PeakTable& t, const ModelInfo& m,
                                  const ModulationInfo& mod);
std::string modulated_cif_text(const PeakTable& t, const ModelInfo& m, const ModulationInfo& mod);

// Pieces of the model CIFs: the data block's name, title, creation
// (`what` the map), cell, wavelength and formula; one item with its value
// quoted; the _atom_site loop of the given peaks.
std::string cif_header(const ModelInfo& m, const std::string& what);
std::string cif_item(const std::string& name, const std::string& value);
std::string cif_atoms(const std::vector<const Peak*>& peaks);

// The symmetry code of a contact: "2_565" (operator, then 5 + the lattice
// translation along each axis).
std::string symmetry_code(const Contact& c);

}  // namespace quilmo
