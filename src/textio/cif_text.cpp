/*
 * Cleans user text for the CIF files: a quoted value loses the characters a quote cannot hold, and
 * a block name gets unsafe characters replaced by underscores.
 */
#include "textio/cif_text.h"

#include <cctype>

namespace quilmo {

std::string cif_quoted(const std::string& s) {
    std::string v;
    for (char c : s)
        if (c != '\'' && c != '\n' && c != '\r') v += c;
    if (v.empty()) return "?";
    return "'" + v + "'";
}

std::string cif_block_name(const std::string& s, const std::string& fallback) {
    std::string v;
    for (char c : s)
        v += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.') ? c : '_';
    return v.empty() ? fallback : v;
}

}  // namespace quilmo
