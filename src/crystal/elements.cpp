#include "crystal/elements.h"

#include <cctype>
#include <initializer_list>
#include <string>

#include <gemmi/neutron92.hpp>

namespace quilmo {

namespace {

// Covalent radii of Cordero et al. (2008), hydrogen to curium (carbon's of
// sp3 carbon, those of Mn, Fe and Co between low and high spin); 0 where
// the table has none.
constexpr double kRadius[] = {
    0,    0.31, 0.28, 1.28, 0.96, 0.84, 0.76, 0.71, 0.66, 0.57, 0.58, 1.66, 1.41, 1.21, 1.11, 1.07, 1.05,
    1.02, 1.06, 2.03, 1.76, 1.70, 1.60, 1.53, 1.39, 1.50, 1.42, 1.38, 1.24, 1.32, 1.22, 1.22, 1.20, 1.19,
    1.20, 1.20, 1.16, 2.20, 1.95, 1.90, 1.75, 1.64, 1.54, 1.47, 1.46, 1.42, 1.39, 1.45, 1.44, 1.42, 1.39,
    1.39, 1.38, 1.39, 1.40, 2.44, 2.15, 2.07, 2.04, 2.03, 2.01, 1.99, 1.98, 1.98, 1.96, 1.94, 1.92, 1.92,
    1.89, 1.90, 1.87, 1.87, 1.75, 1.70, 1.62, 1.51, 1.44, 1.41, 1.36, 1.36, 1.32, 1.45, 1.46, 1.48, 1.40,
    1.50, 1.50, 2.60, 2.21, 2.15, 2.06, 2.00, 1.96, 1.90, 1.87, 1.80, 1.69};
constexpr int kRadii = static_cast<int>(sizeof kRadius / sizeof kRadius[0]);

bool alkali_or_earth(int z) {
    for (int a : {3, 4, 11, 12, 19, 20, 37, 38, 55, 56, 87, 88})
        if (z == a) return true;
    return false;
}

Bonds bonds_of(int z) {
    switch (z) {
        case 5:
            return {Bonding::covalent, 0.84, true, 4};  // B
        case 6:
            return {Bonding::covalent, 0.76, true, 4};  // C
        case 7:
            return {Bonding::covalent, 0.71, true, 4};  // N
        case 8:
            return {Bonding::covalent, 0.66, true, 2};  // O
        case 9:
            return {Bonding::covalent, 0.57, false, 1};  // F
        // The bonds of Si and Ge to O and N are as much shorter than the
        // sum of the radii as a multiple bond (Si-O 1.61 A, Ge-O 1.74 A).
        case 14:
            return {Bonding::covalent, 1.11, true, 4};  // Si
        case 15:
            return {Bonding::covalent, 1.07, true, 6};  // P
        case 16:
            return {Bonding::covalent, 1.05, true, 6};  // S
        case 17:
            return {Bonding::covalent, 1.02, false, 1};  // Cl
        case 32:
            return {Bonding::covalent, 1.20, true, 4};  // Ge
        case 33:
            return {Bonding::covalent, 1.19, true, 5};  // As
        case 34:
            return {Bonding::covalent, 1.20, true, 4};  // Se
        case 35:
            return {Bonding::covalent, 1.20, false, 1};  // Br
        case 51:
            return {Bonding::covalent, 1.39, false, 5};  // Sb
        case 52:
            return {Bonding::covalent, 1.38, true, 4};  // Te
        case 53:
            return {Bonding::covalent, 1.39, false, 1};  // I
        case 1:
        case 2:
        case 10:
        case 18:
        case 36:
        case 54:
        case 86:
            return {};
        default:
            break;
    }
    if (z < 1 || z >= kRadii || kRadius[z] == 0) return {};
    return {alkali_or_earth(z) ? Bonding::ionic : Bonding::metal, kRadius[z], false, 0};
}

// The table with the bonds of each element filled in.
std::vector<Element> with_bonds(std::vector<Element> table) {
    for (Element& e : table) e.bonds = bonds_of(e.z);
    return table;
}

// Hydrogen to oganesson and deuterium as gemmi lists them, with the bound
// coherent scattering lengths of its table (Neutron News 3 (1992) 29-37; 0
// where that has none); tritium, which gemmi does not know, from the same
// source.
std::vector<Element> make_elements() {
    std::vector<Element> all;
    for (int i = 1; i <= static_cast<int>(gemmi::El::D); ++i) {
        const auto el = static_cast<gemmi::El>(i);
        all.push_back({gemmi::element_name(el), el == gemmi::El::D ? 1 : i, gemmi::Neutron92<double>::get_(el)});
    }
    all.push_back({"T", 1, 4.792});
    return all;
}

const std::vector<Element> kElements = with_bonds(make_elements());

bool alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

const std::vector<Element>& elements() { return kElements; }

const Element* element_by_symbol(std::string_view symbol) {
    for (const Element& e : kElements)
        if (symbol == e.symbol) return &e;
    return nullptr;
}

const Element* element_of_label(std::string_view label) {
    if (label.empty() || !alpha(label[0])) return nullptr;
    if (label.size() > 1 && alpha(label[1]))
        if (const Element* e = element_by_symbol(std::string{upper(label[0]), lower(label[1])})) return e;
    return element_by_symbol(std::string(1, upper(label[0])));
}

}  // namespace quilmo
