// The keyword file the importer writes, and its safe writing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <gemmi/unitcell.hpp>

#include "crystal/cell.h"
#include "import/reflections.h"

namespace quilmo {

struct FLine {
    gemmi::Miller h{};
    double a = 0, b = 0, sigma = 0;  // electrons
    Satellites m{};
};

// Overlapping reflections that share one observed value.
struct GGroup {
    double g = 0, sigma = 0;
    std::vector<gemmi::Miller> members;
};

struct KeywordFile {
    std::vector<std::string> header;   // comment lines, without the "# "
    std::string title;
    std::string perform;               // MEM, CF, fourier, CF+MEM
    Cell cell;
    int dimension = 3;                 // of the (super)space
    std::vector<std::array<double, 3>> qvectors;  // one per dimension beyond 3
    std::array<int, kMaxDim> voxel{};
    double electrons = 0;              // 0: not known, neither electrons nor F(000) written
    std::string composition;           // cell contents per formula unit, "C12 H22 O11"; empty when not known
    double z = 0;                      // formula units per cell, 0 when not known
    double wavelength = 0;             // A, 0 when not known
    std::string spacegroup;
    std::vector<std::string> operators;  // symmetry block, identity first
    std::vector<std::string> centers;    // centers block, the zero vector left out
    bool centro = false;
    std::string outputformat;
    std::string algorithm;             // the algorithm line's value; empty: none
    std::string prior;                 // the prior density file (QLascii); empty: a flat prior
    bool flipping = false;             // delta, normalize, cfrestart, searchsymmetry, randomseed
    bool absolute = false;             // amplitudes on the absolute scale: F(000) = electrons
    std::string seed;
    std::vector<FLine> f;              // without F(000)
    std::vector<GGroup> g;             // overlap groups of a powder pattern
    int peaks = 0;                     // peaks line (the peaks to list), 0: none, the program's default
    bool two_channel = false;          // a density with negative parts (neutron scattering lengths)
};

std::string keyword_text(const KeywordFile& k);

// Writes `text` to `path` under a temporary name first, then renames it,
// so that a reader never sees half a file; an existing file is kept unless
// `force`.
void write_new_file(const std::string& path, const std::string& text, bool force);

// Ends the import when `path` exists and `force` is not given.
void check_new_file(const std::string& path, bool force);

}  // namespace quilmo
