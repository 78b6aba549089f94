/*
 * Turns the element names and formulas of refinement files into entries of the element table, and
 * the cell contents back into formula text. Any name that is not a known element with an X-ray
 * form factor, and any formula that does not parse to a plain list of elements, ends the import
 * with a message naming the file and line.
 */
#include "import/elements.h"

#include <cctype>

#include <gemmi/it92.hpp>

#include "import/problem.h"

namespace quilmo {

// Hydrogen isotopes are mapped to H before the form-factor check, so deuterium passes; the symbol
// is cut to 20 characters in messages.
const Element& element_named(std::string_view symbol, const std::string& file, int line) {
    const Element* e = element_of_label(symbol);
    if (!e) bad_input(file, line, "unknown element '" + std::string(symbol.substr(0, 20)) + "'");
    // Deuterium is hydrogen to X-rays and in the contents.
    if (e->hydrogen()) return *element_by_symbol("H");
    if (!gemmi::IT92<double>::has(gemmi_element(*e)))
        bad_input(file, line, "element '" + std::string(symbol.substr(0, 20)) + "' has no X-ray form factor");
    return *e;
}

gemmi::El gemmi_element(const Element& e) { return gemmi::find_element(e.symbol); }

Composition parse_formula(std::string_view formula, const std::string& file, int line) {
    // A character screen runs before parsing: only letters, digits, '.', and whitespace are
    // allowed, so "C12(H2O)2" fails at '('.
    for (char c : formula)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ' ' || c == '\t' || c == '\n' || c == '\r'))
            bad_input(file, line, "the formula '" + std::string(formula.substr(0, 60)) + "' is not a list of elements");
    Composition parsed;
    std::string error;
    const std::string unknown = "unknown element ";
    // When the parser names an unknown element, element_named reports it with file and line and
    // ends the import; any other error is handled below.
    if (!parse_composition(formula, parsed, error) && error.rfind(unknown, 0) == 0)
        element_named(error.substr(unknown.size()), file, line);
    // A parse that yields a Z is refused as well, so only elements and counts are accepted.
    if (!error.empty() || parsed.z > 0)
        bad_input(file, line, "the formula '" + std::string(formula.substr(0, 60)) + "' is not a list of elements" +
                                  (error.empty() ? "" : " (" + error + ")"));
    Composition out;
    // Each constituent goes through element_named again, so deuterium is counted as H.
    for (const Constituent& a : parsed.atoms)
        add_atoms(out, {&element_named(a.element->symbol, file, line), a.count});
    return out;
}

// The flag is inverted, because the second argument of formula_text asks for per-cell output.
std::string composition_text(const Contents& c, bool per_formula_unit) {
    return formula_text(c.composition, !per_formula_unit);
}

}  // namespace quilmo
