// The elements: symbol, atomic number (the electrons of the neutral atom),
// bound coherent neutron scattering length and how the element bonds, with
// the hydrogen isotopes that structure files name (D, T).  The density
// program and the importer share this one table.
#pragma once

#include <string_view>
#include <vector>

namespace quilmo {

// How an element's atoms bond.  The contacts of the ions of the alkali and
// alkaline-earth metals are no bonds; those of the other metals are bonds of
// their ligands, of no set length; the bonds between the covalent elements
// (C, N, O, the halogens and their like) have lengths from the covalent
// radii.  Hydrogen and the noble gases: none.
enum class Bonding { none, ionic, metal, covalent };

struct Bonds {
    Bonding kind = Bonding::none;
    double radius = 0;       // covalent radius, A; 0 when not known
    bool shortened = false;  // forms bonds shorter than single ones: double and triple, or Si-O, Ge-O
    int most = 0;            // most bonds it forms (covalent elements)
};

struct Element {
    const char* symbol;  // as the periodic table writes it: "Cl"
    int z;               // atomic number; 1 for deuterium and tritium
    double b;            // bound coherent neutron scattering length, fm; 0 when not known
    Bonds bonds{};
    double electrons() const { return z; }
    bool hydrogen() const { return z == 1; }
};

// Hydrogen to oganesson in the order of the atomic numbers, then D and T.
const std::vector<Element>& elements();

// The element of a symbol written as the periodic table writes it ("Cl",
// "D"), or null.
const Element* element_by_symbol(std::string_view symbol);

// The element that a label or a symbol of a structure file starts with, in
// either case ("CL", "Cl1", "C12", "Na+", "O2-"): a second letter counts
// only when it makes a known element ("CL" is chlorine, "CX" carbon).
// Null when none.
const Element* element_of_label(std::string_view label);

}  // namespace quilmo
