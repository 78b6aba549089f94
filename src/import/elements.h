// Elements as the files of a refinement name them ("C", "CL", "Na+",
// "O2-", atom labels such as "C12"), chemical formulas, and the cell contents
// as the importer writes them.
#pragma once

#include <string>
#include <string_view>

#include <gemmi/elem.hpp>

#include "import/crystal.h"

namespace quilmo {

// The element a symbol or label names, as X-rays see it: the hydrogen
// isotopes are hydrogen.  An unknown element, or one without an X-ray form
// factor, ends the import with a message naming file and line.
const Element& element_named(std::string_view symbol, const std::string& file, int line);

// gemmi's element of one of the table, for its form factors.
gemmi::El gemmi_element(const Element& e);

// A formula such as "C12 H22 O11" (per formula unit), elements in order,
// one entry each.
Composition parse_formula(std::string_view formula, const std::string& file, int line);

// The cell contents as a formula, "C12 H22 O11": per formula unit when
// `per_formula_unit` and Z is known, else per cell.  Empty when only the
// electron count is known.
std::string composition_text(const Contents& c, bool per_formula_unit);

}  // namespace quilmo
