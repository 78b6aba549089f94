// The small text forms of the importer's messages, report and header.
#pragma once

#include <string>

#include "import/crystal.h"

namespace quilmo {

// One number in a printf format, "%.4f".
std::string fmt(const char* format, double v);

// Columns [start, start + width) of a fixed-column line, blanks at both
// ends removed; empty where the line is shorter.
std::string field(const std::string& line, std::size_t start, std::size_t width);

// Where an item was read: "file, line 12: CELL".
std::string where(const Source& s);

}  // namespace quilmo
