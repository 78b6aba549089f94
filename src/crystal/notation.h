// Operators as text: the x1 x2 x3 words of the keyword file's symmetry and
// centers blocks, and the xyz triplets of CIF and SHELX files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystal/operator.h"

namespace quilmo {

// A translation numerator (over kDen) as the shortest fraction: "0", "1/2",
// "-5/6", "3/2"; fraction_text brings it into [0, 1) first.
std::string ratio_text(int numerator);
std::string fraction_text(int numerator);

// "-x1 x2+1/2 -x3": one word per row, as the symmetry block writes it.
std::string program_words(const Operator& op);

// The operator of `dim` words x1 ... x8 separated by blanks, tabs or commas
// ("-x1 x2 x3 x4+1/2", "x1-x4,x2,x3,x4+0.5"), one word per row: terms of an
// optional sign, an optional whole coefficient and x with the column's
// digit, and translations as fractions or decimals.  Nothing when the text
// is not that, or when a translation is no multiple of 1/kDen.
std::optional<Operator> parse_program_words(std::string_view text, int dim);

// "1/2 1/2 0": the translation, as the centers block writes it.
std::string program_center(const Operator& op);

// "-x,y+1/2,-z" (CIF: fractions after the axes) or "-X, 0.5+Y, -Z" (SHELX:
// decimals in front), for the three axes of space.
enum class TripletStyle { cif, shelx };
std::string triplet(const Operator& op, TripletStyle style);

}  // namespace quilmo
