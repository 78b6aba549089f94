// What the element assignment knows of an element's bonds: its covalent
// radius, whether its bonds to non-metal atoms are covalent ones of a
// molecule (their lengths are judged), whether it forms multiple bonds,
// and how many bonds it forms at most.  The contacts of the ions of the
// alkali and alkaline-earth metals are no bonds; those of the other metals
// count as bonds of their ligands but their lengths are not judged.
#pragma once

namespace quilmo {

enum class Bonding { none, ionic, metal, covalent };

struct BondingElement {
    Bonding kind = Bonding::none;
    double radius = 0;      // covalent radius, A
    bool multiple = false;  // forms double and triple bonds
    int most = 0;           // most bonds it forms (covalent elements)
};

// The bonding of element z (1..98); hydrogen and the noble gases have none
// (hydrogen is left to the refinement).
BondingElement bonding(int z);

// The range of lengths of a bond between two covalent elements: a single
// bond is the sum of the radii; a multiple one (when both form them) down
// to kMultipleBondShortening shorter.
constexpr double kMultipleBondShortening = 0.33;  // A: C-C 1.52, C#C 1.20; C-N 1.47, C#N 1.14
constexpr double kBondLengthening = 0.06;         // A: strained and long single bonds

}  // namespace quilmo
