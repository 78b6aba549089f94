/*
 * Small text helpers: fmt prints one double through a printf format into a 64-byte buffer, where
 * joins a source's place and item, and field cuts a fixed-width column and trims blanks and tabs.
 */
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

std::string field(const std::string& line, std::size_t start, std::size_t width) {
    if (start >= line.size()) return {};
    std::string f = line.substr(start, width);
    const std::size_t a = f.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return f.substr(a, f.find_last_not_of(" \t") - a + 1);
}

}  // namespace quilmo
