// The keyword file of an import, made from the last pair of the pipeline.
#pragma once

#include <string>
#include <vector>

#include "import/keyword_file.h"
#include "import/pipeline.h"

namespace quilmo {

// The symmetry lines of the keyword file, checked by the program's own
// reader and group check on a grid that the operators allow; symmetry the
// program would refuse ends the import.
struct SymmetryLines {
    std::vector<std::string> operators, centers;
};
SymmetryLines symmetry_lines(const Crystal& c);

// The keyword file without its header; a composition line too long for the
// program is left out with a warning.
KeywordFile keyword_file_of(const ImportOptions& o, const CrystalData& d, const SymmetryLines& lines,
                            ImportReport& rep);

}  // namespace quilmo
