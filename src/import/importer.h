// quilmo-import's run: the readers, the steps of the pipeline (see
// pipeline.h), the keyword file and the report on the console.
#pragma once

#include <ostream>

#include "import/options.h"

namespace quilmo {

// Bad input ends with a stop (RunStop) before anything is written.
void run_import(const ImportOptions& o, std::ostream& out);

// The same for a Rietveld refinement's CIF (--pdcif).
void run_powder_import(const ImportOptions& o, std::ostream& out);

}  // namespace quilmo
