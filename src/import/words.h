// The small text forms of the importer's messages, report and header.
#pragma once

#include <string>

#include "import/crystal.h"

namespace quilmo {

// One number in a printf format, "%.4f".
std::string fmt(const char* format, double v);

// Where an item was read: "file, line 12: CELL".
std::string where(const Source& s);

}  // namespace quilmo
