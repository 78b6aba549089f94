// The ranges in which the importer believes the numbers of a refinement's
// files: what a crystal and a measurement can be.  A typing error, a column
// read wrongly or a damaged file gives numbers outside them; they end the
// import with a message naming file and line, before they can travel into
// the keyword file as values the density program refuses or cannot read.
#pragma once

#include <array>
#include <string>

#include "import/crystal.h"

namespace quilmo {

// Largest measured intensity and amplitude, and the range of a sigma: no
// detector counts 1e12, and a sigma below 1e-6 is no measurement's.
inline constexpr double kMaxIntensity = 1e12;
inline constexpr double kMaxAmplitude = 1e6;
inline constexpr double kMinSigma = 1e-6;

// Indices, main and satellite, lie below this in magnitude: no measured
// reflection has more, and larger ones overflow what is built from them.
inline constexpr int kMaxIndex = 10000;

// Longest wavelength of a diffraction experiment, A (cold neutrons reach 20).
inline constexpr double kMaxWavelength = 100;

// Densest matter: no crystal holds more than one atom or 100 electrons per
// cubic angstrom (osmium holds 0.07 atoms and 5.4 electrons).
inline constexpr double kMaxAtomsPerA3 = 1;
inline constexpr double kMaxElectronsPerA3 = 100;

// A cell that a crystal can have: edges within kMinCellEdge..kMaxCellEdge,
// angles between 0 and 180 degrees that span a volume, and no lattice
// translation a +- b +- c shorter than kMinCellEdge.
void check_cell(const Cell& cell, const std::string& file, int line);

// A measured value (I, or F when `intensity` is false) and its sigma > 0.
void check_measurement(double value, double sigma, bool intensity, const std::string& file, int line);

// Z, the formula units per cell: a whole number from 1 up.
void check_formula_units(double z, const std::string& file, int line, const std::string& item);

// Cell contents that fit into the volume: no negative count, at most
// kMaxAtomsPerA3 atoms and kMaxElectronsPerA3 electrons
// per cubic angstrom; the message names the contents' source.
void check_contents(const Contents& c, double volume);

// Electrons per cell that fit into the volume; `s` is their source.
void check_electrons(double electrons, double volume, const Source& s);

}  // namespace quilmo
