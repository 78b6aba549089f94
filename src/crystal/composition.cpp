/*
 * Reads and writes compositions: parse_composition scans the text left to right, handing each
 * element and count to add_atoms, which merges repeats, and stops at a closing Z clause that sets
 * the formula units. formula_text goes the other way, merging the entries of an element by the
 * element alone and printing each count through count_text.
 */
#include "crystal/composition.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quilmo {

namespace {

// A count: digits with at most one point.  Returns its length, 0 if none.
std::size_t number_at(std::string_view s, std::size_t at, double& value) {
    std::size_t e = at;
    bool point = false;
    while (e < s.size() && (std::isdigit(static_cast<unsigned char>(s[e])) || (s[e] == '.' && !point)))
        point = point || s[e] == '.', ++e;
    // A lone point is no number; on a return of 0 `value` keeps what the caller set, which is how
    // an element without a count keeps 1, and "1.2.3" reads as "1.2".
    if (e == at || (e == at + 1 && s[at] == '.')) return 0;
    value = std::strtod(std::string(s.substr(at, e - at)).c_str(), nullptr);
    return e - at;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

double Composition::electrons() const {
    double e = 0;
    for (const Constituent& c : atoms) e += c.electrons() * c.count;
    return e;
}

bool parse_composition(std::string_view s, Composition& c, std::string& error) {
    c = Composition{};
    std::size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && is_space(s[i])) ++i;
    };
    for (skip(); i < s.size(); skip()) {
        // Only a Z standing alone or before "=" opens the clause: "Zn" is zinc, and "Z4" fails as
        // the unknown element Z.
        if (s[i] == 'Z' && (i + 1 == s.size() || is_space(s[i + 1]) || s[i + 1] == '=')) {
            ++i;
            skip();
            if (i < s.size() && s[i] == '=') ++i, skip();
            const std::size_t len = number_at(s, i, c.z);
            i += len;
            // A missing number leaves z at 0 from the reset above, and "Z 0" or "Z 4x" fail here
            // too.
            if (len == 0 || !(c.z > 0) || (i < s.size() && !is_space(s[i]))) {
                error = "Z must be followed by the number of formula units per cell";
                return false;
            }
            skip();
            if (i < s.size()) {
                error = "nothing may follow the number of formula units";
                return false;
            }
            break;
        }
        if (!std::isupper(static_cast<unsigned char>(s[i]))) {
            error.assign(1, '"').append(s.substr(i, 1)).append("\" does not start an element symbol");
            return false;
        }
        std::size_t e = i + 1;
        // At most one lower-case letter joins the symbol, so "CO" is carbon and oxygen while "Co"
        // is cobalt.
        if (e < s.size() && std::islower(static_cast<unsigned char>(s[e]))) ++e;
        const std::string symbol(s.substr(i, e - i));
        const Element* element = element_by_symbol(symbol);
        if (!element) {
            error = "unknown element " + symbol;
            return false;
        }
        double count = 1;
        i = e + number_at(s, e, count);
        if (!(count > 0)) {
            error = "the count of " + symbol + " must be positive";
            return false;
        }
        add_atoms(c, {element, count});
    }
    if (c.atoms.empty()) {
        error = "no element given";
        return false;
    }
    return true;
}

void add_atoms(Composition& c, const Constituent& a) {
    for (Constituent& o : c.atoms)
        if (o.element == a.element && o.f0 == a.f0) {
            o.count += a.count;
            return;
        }
    c.atoms.push_back(a);
}

std::string count_text(double n) {
    if (std::fabs(n - 1) < 1e-9) return "";
    char buf[400];
    // This also prints 0 and counts below 1e-6 as "0", which formula_text drops.
    if (std::fabs(n - std::round(n)) < 1e-6) {
        std::snprintf(buf, sizeof buf, "%.0f", n);
        return buf;
    }
    // Four significant digits: 0.5 gets 4 decimals, "0.5000", trimmed to "0.5"; 12300.4 gets none
    // and stays "12300", as trimming needs a point.
    const int decimals = std::clamp(3 - static_cast<int>(std::floor(std::log10(std::fabs(n)))), 0, 6);
    std::snprintf(buf, sizeof buf, "%.*f", decimals, n);
    std::string t = buf;
    if (t.find('.') != std::string::npos) {
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.') t.pop_back();
    }
    return t;
}

std::string formula_text(const Composition& c, bool per_cell) {
    // An element given twice (with its own f(0) once) is written once, where
    // it first stands.
    std::vector<std::pair<const Element*, double>> counts;
    for (const Constituent& a : c.atoms) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& n) { return n.first == a.element; });
        if (it == counts.end())
            counts.emplace_back(a.element, a.count);
        else
            it->second += a.count;
    }
    std::string out;
    for (const auto& [element, count] : counts) {
        // C12 H22 O11 with Z 4 gives "C48 H88 O44" per cell.
        const double n = per_cell && c.z > 0 ? count * c.z : count;
        const std::string t = n > 0 ? count_text(n) : "0";
        if (t == "0") continue;
        if (!out.empty()) out += ' ';
        out.append(element->symbol).append(t);
    }
    return out;
}

}  // namespace quilmo
