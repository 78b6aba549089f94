// Values and names as the CIF files the run writes need them.
#pragma once

#include <string>

namespace quilmo {

// A text value: single-quoted, with the characters a quoted value cannot
// hold (quotes, line ends) taken out; "?" when nothing is left.
std::string cif_quoted(const std::string& s);

// A data block name: letters, digits and _ - . kept, anything else as _;
// `fallback` when empty.
std::string cif_block_name(const std::string& s, const std::string& fallback);

}  // namespace quilmo
