#include "import/words.h"

#include <cstdio>

#include "import/problem.h"

namespace quilmo {

std::string fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::string where(const Source& s) { return place(s.file, s.line) + (s.item.empty() ? "" : ": " + s.item); }

}  // namespace quilmo
