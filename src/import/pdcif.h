// A Rietveld refinement's CIF (pdCIF): the phase block (cell, symmetry,
// atoms, formula and Z), the pattern block (the reflection loop, the
// radiation) and the links between them by their block ids.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gemmi/unitcell.hpp>

#include "import/crystal.h"

namespace quilmo {

struct PowderReflection {
    gemmi::Miller h{};
    double f2 = 0;       // apportioned F^2 (meas), on the model's scale
    double sigma2 = 0;   // its sigma where the file gives one, else 0
    double phase = 0;    // degrees, where the file gives it
    std::string peak;    // the peak that holds it, empty when none
};

struct PowderPattern {
    Crystal crystal;                        // of the chosen phase's block
    std::string phase_name;                 // _pd_phase_name, else the block name
    std::vector<PowderReflection> refl;     // the phase's rows of the principal wavelength
    int rows = 0;                           // rows of the reflection loop, every phase and wavelength
    bool phased = false;                    // _refln_phase_calc given
    bool peaks = false;                     // rows linked to peaks (_pd_refln_peak_id)
    bool neutron = false;
    std::string probe;                      // how the probe was decided
    std::string wavelengths;                // what was taken of the wavelengths
    double wavelength = 0;                  // A, of the principal wavelength; 0 when none (time of flight)
    double r_fsqd = 0;                      // _refine_ls_R_Fsqd_factor, 0 when not given
    std::map<std::string, double> lengths;  // element -> scattering length in the file's unit
    std::map<std::string, double> in_cell;  // element -> _atom_type_number_in_cell
};

// The phase is chosen by `phase` (its number counting from 1, its
// _pd_phase_name or its block id); a file of several phases without it,
// a phase not there, no reflection loop or no cell end the import.
PowderPattern read_pdcif(const std::string& text, const std::string& file, const std::string& phase);

}  // namespace quilmo
