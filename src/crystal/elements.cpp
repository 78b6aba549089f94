#include "crystal/elements.h"

#include <cctype>
#include <string>

namespace quilmo {

namespace {

// Neutron scattering lengths: Neutron News 3 (1992) 29-37, as tabulated by
// NIST; 0 where the table has none.
const std::vector<Element> kElements = {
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
};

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
