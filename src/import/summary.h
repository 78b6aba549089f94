// The report of an import and the header of its keyword file: what each
// item is and where it came from.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "import/keyword_file.h"
#include "import/pipeline.h"

namespace quilmo {

// The report's figures of the crystal, the merge, the resolution and the
// grid, beside what the steps have put in it.
void complete_report(const ImportOptions& o, const CrystalData& d, const KeywordFile& k, ImportReport& rep,
                     std::ostream& out);

// The header of the keyword file, one comment line an item.
std::vector<std::string> header_of(const ImportOptions& o, const CrystalData& d, const ImportReport& rep);

}  // namespace quilmo
