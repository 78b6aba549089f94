#include "crystal/elements.h"

#include <cctype>
#include <string>

#include <gemmi/neutron92.hpp>

namespace quilmo {

namespace {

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

const std::vector<Element> kElements = make_elements();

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
