#include "crystal/elements.h"

#include <cctype>
#include <initializer_list>
#include <string>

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

// Neutron scattering lengths: Neutron News 3 (1992) 29-37, as tabulated by
// NIST; 0 where the table has none.
const std::vector<Element> kElements = with_bonds({
    {"H", 1, -3.739}, {"He", 2, 3.26}, {"Li", 3, -1.9}, {"Be", 4, 7.79}, {"B", 5, 5.3}, {"C", 6, 6.646},
    {"N", 7, 9.36}, {"O", 8, 5.803}, {"F", 9, 5.654}, {"Ne", 10, 4.566}, {"Na", 11, 3.63}, {"Mg", 12, 5.375},
    {"Al", 13, 3.449}, {"Si", 14, 4.1491}, {"P", 15, 5.13}, {"S", 16, 2.847}, {"Cl", 17, 9.577},
    {"Ar", 18, 1.909}, {"K", 19, 3.67}, {"Ca", 20, 4.7}, {"Sc", 21, 12.29}, {"Ti", 22, -3.438},
    {"V", 23, -0.3824}, {"Cr", 24, 3.635}, {"Mn", 25, -3.73}, {"Fe", 26, 9.45}, {"Co", 27, 2.49},
    {"Ni", 28, 10.3}, {"Cu", 29, 7.718}, {"Zn", 30, 5.68}, {"Ga", 31, 7.288}, {"Ge", 32, 8.185},
    {"As", 33, 6.58}, {"Se", 34, 7.97}, {"Br", 35, 6.795}, {"Kr", 36, 7.81}, {"Rb", 37, 7.09}, {"Sr", 38, 7.02},
    {"Y", 39, 7.75}, {"Zr", 40, 7.16}, {"Nb", 41, 7.054}, {"Mo", 42, 6.715}, {"Tc", 43, 6.8}, {"Ru", 44, 7.03},
    {"Rh", 45, 5.88}, {"Pd", 46, 5.91}, {"Ag", 47, 5.922}, {"Cd", 48, 4.87}, {"In", 49, 4.065},
    {"Sn", 50, 6.225}, {"Sb", 51, 5.57}, {"Te", 52, 5.8}, {"I", 53, 5.28}, {"Xe", 54, 4.92}, {"Cs", 55, 5.42},
    {"Ba", 56, 5.07}, {"La", 57, 8.24}, {"Ce", 58, 4.84}, {"Pr", 59, 4.58}, {"Nd", 60, 7.69}, {"Pm", 61, 12.6},
    {"Sm", 62, 0.8}, {"Eu", 63, 7.22}, {"Gd", 64, 6.5}, {"Tb", 65, 7.38}, {"Dy", 66, 16.9}, {"Ho", 67, 8.01},
    {"Er", 68, 7.79}, {"Tm", 69, 7.07}, {"Yb", 70, 12.43}, {"Lu", 71, 7.21}, {"Hf", 72, 7.7}, {"Ta", 73, 6.91},
    {"W", 74, 4.86}, {"Re", 75, 9.2}, {"Os", 76, 10.7}, {"Ir", 77, 10.6}, {"Pt", 78, 9.6}, {"Au", 79, 7.63},
    {"Hg", 80, 12.692}, {"Tl", 81, 8.776}, {"Pb", 82, 9.405}, {"Bi", 83, 8.532}, {"Po", 84, 0}, {"At", 85, 0},
    {"Rn", 86, 0}, {"Fr", 87, 0}, {"Ra", 88, 10}, {"Ac", 89, 0}, {"Th", 90, 10.31}, {"Pa", 91, 9.1},
    {"U", 92, 8.417}, {"Np", 93, 10.55}, {"Pu", 94, 0}, {"Am", 95, 8.3}, {"Cm", 96, 9.5}, {"Bk", 97, 0},
    {"Cf", 98, 0}, {"Es", 99, 0}, {"Fm", 100, 0}, {"Md", 101, 0}, {"No", 102, 0}, {"Lr", 103, 0},
    {"Rf", 104, 0}, {"Db", 105, 0}, {"Sg", 106, 0}, {"Bh", 107, 0}, {"Hs", 108, 0}, {"Mt", 109, 0},
    {"Ds", 110, 0}, {"Rg", 111, 0}, {"Cn", 112, 0}, {"Nh", 113, 0}, {"Fl", 114, 0}, {"Mc", 115, 0},
    {"Lv", 116, 0}, {"Ts", 117, 0}, {"Og", 118, 0}, {"D", 1, 6.671}, {"T", 1, 4.792},
});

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
