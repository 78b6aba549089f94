// The files of a modulated structure as Jana keeps them: the basic data
// (.m50: cell, superspace dimension, q-vectors, superspace operators in
// x1 ... x4 words, centering, formula and Z) and the reflections (.m90,
// h k l m... I sigma(I) under a header that gives the wavelength), and the
// free-format h k l m... I sigma files of data reduction programs.
#pragma once

#include <string>

#include "import/crystal_data.h"

namespace quilmo {

// The basic section of a .m50, up to its first "end" line.
Crystal read_m50(const std::string& text, const std::string& file);

// The first data block of a .m90 with `dim` indices a reflection; the
// wavelength of its header goes into the crystal's `diffrn_wavelength`.
CrystalData read_m90(const std::string& text, const std::string& file, int dim);

// Lines "h k l m... I sigma [more]" with `dim` indices, up to a line of
// zero indices, the end of the file, or the first line that is none.
ReflectionSet read_hklm(const std::string& text, const std::string& file, int dim);

}  // namespace quilmo
