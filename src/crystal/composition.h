// The contents of a crystal: elements with their counts per formula unit
// and the formula units per cell.  The keyword composition ("C12 H22 O11
// Z 4"), the importer's cell contents and the labels of the peaks all use it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crystal/elements.h"

namespace quilmo {

struct Constituent {
    const Element* element = nullptr;
    double count = 0;  // atoms per formula unit
    double f0 = 0;     // electrons of one atom where a file gives its own (a SHELX long-form SFAC); 0: the element's
    double electrons() const { return f0 > 0 ? f0 : element->electrons(); }
};

struct Composition {
    std::vector<Constituent> atoms;  // in the order given
    double z = 0;                    // formula units per cell; 0 when not known

    // Electrons of one formula unit.
    double electrons() const;
    // Atoms of an element per cell, taking an unknown Z as 1.
    double per_cell(const Constituent& c) const { return c.count * (z > 0 ? z : 1); }
};

// Reads "C12 H22 O11" (blanks between the elements optional, a missing count
// meaning 1, an element named again adding to its count), optionally ended
// by "Z 2" or "Z=2", the formula units per cell.  False with `error` saying
// why when the text is no composition.
bool parse_composition(std::string_view text, Composition& c, std::string& error);

// The formula "C12 H22 O11", counts as the composition keyword reads them
// (a count of 1 left out); per cell when `per_cell` and Z is known.
// Elements whose count prints as 0 are left out.
std::string formula_text(const Composition& c, bool per_cell = false);

// Adds `count` atoms of an element, to its entry when it has one.
void add_atoms(Composition& c, const Constituent& a);

// A count as formula_text writes it: digits and a point, no exponent, to
// four significant digits (at most six decimals); "" for 1.
std::string count_text(double n);

}  // namespace quilmo
