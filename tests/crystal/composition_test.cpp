// The element table and compositions: every symbol of the table reads as a
// composition, the hydrogen isotopes included, and the formula comes back
// as it was written.
#include <gtest/gtest.h>

#include "crystal/composition.h"

using namespace quilmo;

namespace {

TEST(Elements, TableOfSymbolsNumbersAndLabels) {
    const auto all = elements();
    ASSERT_EQ(all.size(), 120u);
    // The first 118 entries run in order of atomic number from 1. The two further entries bring
    // the total to 120.
    for (std::size_t k = 0; k < 118; ++k) EXPECT_EQ(all[k].z, static_cast<int>(k) + 1) << all[k].symbol;
    EXPECT_EQ(element_by_symbol("D")->z, 1);
    EXPECT_EQ(element_by_symbol("T")->z, 1);
    // D and H share z 1 but carry different b values, so an isotope is its own entry and not an
    // alias of H.
    EXPECT_NEAR(element_by_symbol("D")->b, 6.671, 1e-12);
    EXPECT_NEAR(element_by_symbol("H")->b, -3.739, 1e-12);
    // element_by_symbol needs the exact case, while element_of_label below reads "CL" as Cl.
    EXPECT_EQ(element_by_symbol("CL"), nullptr);
    struct Case {
        const char* label;
        const char* symbol;  // nullptr: none
    } cases[] = {{"CL", "Cl"}, {"Cl1", "Cl"}, {"C12", "C"}, {"CX", "C"}, {"Na+", "Na"}, {"O2-", "O"},
                 {"d", "D"},   {"Q1", nullptr}, {"1C", nullptr}, {"", nullptr}, {"og", "Og"}};
    for (const Case& c : cases) {
        const Element* e = element_of_label(c.label);
        // Null is mapped to "" on both sides, so an expected null compares equal to a null result.
        EXPECT_EQ(std::string(e ? e->symbol : ""), std::string(c.symbol ? c.symbol : "")) << c.label;
    }
}

TEST(Composition, EverySymbolOfTheTableReadsAsAComposition) {
    for (const Element& e : elements()) {
        Composition c;
        std::string error;
        // The electron count below is 2*z even with Z 4, so electrons() counts one formula unit.
        // formula_text also writes no Z.
        ASSERT_TRUE(parse_composition(std::string(e.symbol) + "2 Z 4", c, error)) << e.symbol << ": " << error;
        ASSERT_EQ(c.atoms.size(), 1u);
        EXPECT_EQ(c.atoms[0].element, &e);
        EXPECT_EQ(c.electrons(), 2.0 * e.z);
        EXPECT_EQ(formula_text(c), std::string(e.symbol) + "2");
    }
}

TEST(Composition, FormulasAndWhatIsWrongWithThem) {
    struct Case {
        const char* text;
        // On success this field is the formula written back; on refusal it is the expected error
        // text.
        const char* formula;  // as formula_text writes it back; the error when it is refused
        double z, electrons;
        bool ok;
    } cases[] = {
        {"C12 H22 O11", "C12 H22 O11", 0, 182, true},
        {"C12H22O11 Z 2", "C12 H22 O11", 2, 182, true},
        {"Na Cl Z=4", "Na Cl", 4, 28, true},
        {"Cl2 C1.5 Zn", "Cl2 C1.5 Zn", 0, 73, true},
        {"Cl Na D0.25", "Cl Na D0.25", 0, 28.25, true},
        {"C0.333333 H12.34567", "C0.3333 H12.35", 0, 14.345668, true},
        {"C12 Xx2", "unknown element Xx", 0, 0, false},
        {"c12", "\"c\" does not start an element symbol", 0, 0, false},
        {"C0", "the count of C must be positive", 0, 0, false},
        {"C2 Z", "Z must be followed by the number of formula units per cell", 0, 0, false},
        {"C2 Z 2 O", "nothing may follow the number of formula units", 0, 0, false},
        {"  ", "no element given", 0, 0, false},
    };
    for (const Case& c : cases) {
        Composition comp;
        std::string error;
        ASSERT_EQ(parse_composition(c.text, comp, error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(error, c.formula) << c.text;
            continue;
        }
        EXPECT_EQ(formula_text(comp), c.formula) << c.text;
        EXPECT_EQ(comp.z, c.z) << c.text;
        EXPECT_NEAR(comp.electrons(), c.electrons, 1e-9) << c.text;
    }
    Composition nacl;
    std::string error;
    ASSERT_TRUE(parse_composition("Na Cl0.5 Z 4", nacl, error));
    // With true, every count is multiplied by Z, giving Na 1*4 and Cl 0.5*4. With z set to 0 the
    // counts stay per formula unit.
    EXPECT_EQ(formula_text(nacl, true), "Na4 Cl2");
    nacl.z = 0;
    EXPECT_EQ(formula_text(nacl, true), "Na Cl0.5");
}

TEST(Composition, CountsAsTheKeywordReadsThem) {
    // A count of 1 is written as nothing. Others get four significant digits (1234.5678 becomes
    // 1235), tiny values become "0", small ones are written without an exponent, and a near-whole
    // count rounds to the whole number.
    const std::pair<double, const char*> cases[] = {{1, ""},         {12, "12"},      {0.25, "0.25"},
                                                    {1.0 / 3, "0.3333"}, {1234.5678, "1235"}, {1e-7, "0"},
                                                    {2.5e-5, "0.000025"}, {99.99999999, "100"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(count_text(n), text) << n;
}

}  // namespace
